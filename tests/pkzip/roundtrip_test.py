"""A backup and its restore on a real tree: KEEPUP with the real archiver pkzip.exe
beside it, /D<date> /G -P, the archive extracted by Info-ZIP's unzip into an empty
directory. Every file stamped on or after the date comes back byte for byte, and
nothing else does. Needs the built keepup with pkzip.exe beside it (KEEPUP_BIN) and
unzip."""
import calendar
import os
import random
import re
import shutil
import subprocess
import tempfile
import unittest

KEEPUP = os.environ.get("KEEPUP_BIN", "build/bin/keepup")
BOUND = "/D06/01/24"                                   # June 1st, 2024, 00:00
BOUND_TIME = calendar.timegm((2024, 6, 1, 0, 0, 0))
OLDEST = calendar.timegm((2019, 1, 1, 0, 0, 0))
NEWEST = calendar.timegm((2026, 6, 30, 0, 0, 0))

# What a home directory holds: blanks, mixed case, long names, several dots, characters
# DOS forbids, a name beyond ASCII, and many 8.3 names that repeat across directories.
DIRS = ["src", "Docs", "Project Files", "old stuff (2019)", "build.out", "Photos 2023",
        "a_rather_long_directory_name", "NOTES", "lib", "Test Data", "mixedCase", "tmp"]
FILES = ["README.TXT", "readme.md", "Makefile", "main.c", "util.h", "Meeting Notes.txt",
         "report 2024 final.docx", "data.tar.gz", "CamelCaseName.Java", "x", "a+b [draft].txt",
         "index.html", "config.ini", "photo_0001.JPG", "Caf\u00e9 menu.txt", "notes.TXT",
         "a very long file name that DOS would never allow.txt", "LOG.001", "setup.py",
         "Q1 figures (draft 2).xlsx", "todo", "CHANGES", "empty.dat"]


def stamp(path, when):
    os.utime(path, (when, when))


class RoundTrip(unittest.TestCase):
    def setUp(self):
        self.base = tempfile.mkdtemp(prefix="roundtrip")
        self.root = os.path.join(self.base, "drive")
        self.out = os.path.join(self.base, "restored")
        os.makedirs(self.root)
        os.makedirs(self.out)
        self.rng = random.Random(19)
        self.newer = {}  # relative path -> bytes: what must come back

    def tearDown(self):
        shutil.rmtree(self.base, ignore_errors=True)

    def put(self, rel, data, newer):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        lo, hi = (BOUND_TIME, NEWEST) if newer else (OLDEST, BOUND_TIME - 2)
        stamp(path, self.rng.randrange(lo, hi))
        if newer:
            self.newer[rel] = data

    def content(self, name):
        if name == "empty.dat":
            return b""
        if self.rng.random() < 0.5:
            words = [self.rng.choice(FILES).encode() for _ in range(self.rng.randrange(1, 3000))]
            return b" ".join(words) + b"\n"
        return self.rng.randbytes(self.rng.randrange(1, 40000))

    def realistic_tree(self, levels=5, spread=3):
        """Directories down to levels deep, spread subdirectories each, every one with
        a handful of files; about a third of the files stamped on or after the bound."""
        todo = [""]
        while todo:
            here = todo.pop(0)
            for name in self.rng.sample(FILES, self.rng.randrange(3, 12)):
                self.put(os.path.join(here, name), self.content(name), self.rng.random() < 0.35)
            if here.count("/") + 1 < levels:
                for d in self.rng.sample(DIRS, spread):
                    todo.append(os.path.join(here, d))
        # The edges of the bound: its first moment is in, the last even second before it is not.
        self.put("Docs/at the bound.txt", b"in", True)
        stamp(os.path.join(self.root, "Docs/at the bound.txt"), BOUND_TIME)
        self.put("Docs/just before.txt", b"out", False)
        stamp(os.path.join(self.root, "Docs/just before.txt"), BOUND_TIME - 2)

    def keepup(self, *args):
        env = dict(os.environ, DOSDRIVE=self.root, TZ="UTC", PATH="/usr/bin:/bin")
        return subprocess.run([KEEPUP, "BK", BOUND, "/G", *args], cwd=self.root, env=env,
                              capture_output=True, text=True, errors="replace", timeout=300)

    def back_up_and_restore(self):
        r = self.keepup("-P")
        self.assertEqual(r.returncode, 0, r.stderr)
        queued = re.findall(r"^QUEUE: ", r.stdout, re.M)
        self.assertEqual(len(queued), len(self.newer), r.stdout[-2000:] + r.stderr)
        u = subprocess.run(["unzip", "-q", os.path.join(self.root, "BK.ZIP"), "-d", self.out],
                           env=dict(os.environ, LC_ALL="C.UTF-8"), capture_output=True, text=True)
        self.assertEqual(u.returncode, 0, u.stdout + u.stderr)
        restored = {}
        for dirpath, _, names in os.walk(self.out):
            for n in names:
                path = os.path.join(dirpath, n)
                with open(path, "rb") as f:
                    restored[os.path.relpath(path, self.out)] = f.read()
        self.assertEqual(sorted(restored), sorted(self.newer))
        for rel, data in self.newer.items():
            self.assertEqual(restored[rel], data, rel)

    def test_a_realistic_tree(self):
        self.realistic_tree()
        self.assertGreater(len(self.newer), 100)
        self.back_up_and_restore()

    def test_a_tree_more_than_40_levels_deep(self):
        self.realistic_tree(levels=2)
        here = "Deep Tree"
        for level in range(1, 42):
            here = os.path.join(here, "L%d" % level)
            if level % 10 == 0:
                self.put(os.path.join(here, "level %d.txt" % level), b"level %d\n" % level, level % 20 == 0)
        self.put(os.path.join(here, "The Bottom File.txt"), b"at the bottom\n", True)
        self.back_up_and_restore()

    def test_two_files_of_one_name_in_different_directories(self):
        self.realistic_tree(levels=2)
        self.put("a/x.txt", b"first\n", True)
        self.put("b/x.txt", b"second\n", True)
        # Without the paths the archive could keep only one of them: nothing is written.
        r = self.keepup()
        self.assertEqual(r.returncode, 8, r.stdout[-2000:] + r.stderr)
        self.assertIn("KEEPUP: PKZIP ended with exit code 16!", r.stdout)
        self.assertRegex(r.stderr, r"PKZIP: \S+X\.TXT and \S+X\.TXT would both be stored as x\.txt")
        self.assertIn("give -P", r.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, "BK.ZIP")))
        self.assertEqual([n for n in os.listdir(self.root) if n.upper().startswith("BK.ZIP")], [])
        self.back_up_and_restore()


if __name__ == "__main__":
    unittest.main()
