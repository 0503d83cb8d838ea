"""The archiver end to end: KEEPUP runs it on a real drive, and independent readers
(Python's zipfile and unzip -t) check what it wrote. Needs the built keepup and
pkzip.exe side by side (KEEPUP_BIN, PKZIP_BIN) and unzip."""
import itertools
import os
import random
import re
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import time
import unittest
import zipfile
import zlib

KEEPUP = os.environ.get("KEEPUP_BIN", "build/bin/keepup")
PKZIP = os.environ.get("PKZIP_BIN", "build/bin/pkzip.exe")
OLD = time.mktime((1994, 6, 1, 12, 0, 0, 0, 0, -1))


class Missing(str):
    """A DOS name the archiver is to report not found."""


def dos_stamp(mtime):
    t = time.localtime(mtime)
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec // 2 * 2)


class Drive(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="pkzipdrive")
        self.env = dict(os.environ, DOSDRIVE=self.root, TZ="UTC", PATH="/usr/bin:/bin")

    def tearDown(self):
        for dirpath, dirs, _ in os.walk(self.root):
            for d in dirs:
                os.chmod(os.path.join(dirpath, d), 0o755)
        shutil.rmtree(self.root, ignore_errors=True)

    def file(self, rel, data=b"x", mtime=None):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        if mtime is not None:
            os.utime(path, (mtime, mtime))
        return path

    def run_prog(self, prog, *args, cwd=None, env=None):
        return subprocess.run([prog, *args], cwd=cwd or self.root, env=env or self.env,
                              capture_output=True, text=True, errors="replace", timeout=300)

    def pkzip(self, *args, cwd=None):
        return self.run_prog(PKZIP, *args, cwd=cwd)

    def on_terminal(self, args, answers=()):
        """Runs pkzip.exe on a pseudo-terminal, typing each answer after a prompt: a
        string as a line, bytes as they are. An answer goes only once the prompt is the
        last thing written: typed before the next prompt, its flush would discard it."""
        import pty
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(self.root)
            os.execve(PKZIP, [PKZIP, *args], self.env)
        out, answers = b"", list(answers)
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
            if answers and out.endswith(b": "):
                answer = answers.pop(0)
                os.write(fd, answer if isinstance(answer, bytes) else answer.encode() + b"\n")
        _, status = os.waitpid(pid, 0)
        os.close(fd)
        return os.waitstatus_to_exitcode(status), out

    def check_archive(self, path):
        self.assertIsNone(zipfile.ZipFile(path).testzip())
        t = subprocess.run(["unzip", "-tqq", path], capture_output=True, text=True)
        self.assertEqual(t.returncode, 0, t.stdout + t.stderr)
        return zipfile.ZipFile(path)

    def bytes_of(self, path):
        with open(path, "rb") as f:
            return f.read()

    def names(self, path):
        return sorted(zipfile.ZipFile(path).namelist())

    def leftovers(self, directory):
        return [n for n in os.listdir(directory) if n.upper().startswith("B.ZIP.")]

    def await_writing(self, p, directory):
        """Waits until p writes its temporary archive: a stop sent then meets the writer,
        however fast this machine deflates."""
        end = time.monotonic() + 60
        while not self.leftovers(directory) and p.poll() is None and time.monotonic() < end:
            time.sleep(0.002)
        self.assertIsNone(p.poll(), "the run ended before it could be stopped")


class KeepupArchives(Drive):
    def sample(self):
        self.file("docs/readme.txt", b"read me\n" * 100)
        self.file("docs/Meeting Notes 2026.txt", b"notes\n" * 50)
        self.file("src/main.c", b"int main(void) { return 0; }\n")
        self.file("src/old.c", b"/* old */\n", OLD)
        os.chmod(self.file("notes.txt", "caf\u00e9 au lait\n".encode()), 0o464)  # its group may write
        self.file("Caf\u00e9.txt", b"non-ASCII name\n")
        ro = self.file("docs/fixed.txt", b"read-only\n")
        os.chmod(ro, 0o444)

    def test_selection_equals_the_entries_and_their_stamps(self):
        self.sample()
        r = self.run_prog(KEEPUP, "BACKUP", "/G", "/D=01/01/95")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        queued = re.findall(r"QUEUE: \S+\s+D:(\d\d)/(\d\d)/(\d+)  T:(\d\d):(\d\d)  S:\s*(\d+)", r.stdout)
        z = self.check_archive(os.path.join(self.root, "BACKUP.ZIP"))
        infos = {i.filename: i for i in z.infolist()}
        self.assertEqual(set(infos), {"readme.txt", "Meeting Notes 2026.txt", "main.c", "notes.txt",
                                      "Caf\u00e9.txt", "fixed.txt"})
        self.assertTrue(infos["Caf\u00e9.txt"].flag_bits & 0x800, "UTF-8 flag on a non-ASCII name")
        # Each QUEUE line's stamp and size is one entry's.
        shown = sorted(tuple(int(v) for v in q) for q in queued)
        stored = sorted((i.date_time[1], i.date_time[2], i.date_time[0] - 1900, i.date_time[3],
                         i.date_time[4], i.file_size) for i in infos.values())
        self.assertEqual(shown, stored)
        for name, info in infos.items():
            host = [os.path.join(dp, n) for dp, _, ns in os.walk(self.root) for n in ns if n == name][0]
            self.assertEqual(info.date_time, dos_stamp(os.stat(host).st_mtime), name)
            self.assertIn(b"UT\x05\x00\x01", info.extra, "extended timestamp")
            self.assertEqual(bool(info.external_attr & 1), name == "fixed.txt", "read-only attribute")
        self.assertFalse(os.path.exists(os.path.join(self.root, "KEEPUP.DAT")))

    def test_paths_as_given_and_maximal(self):
        self.sample()
        r = self.run_prog(KEEPUP, "BACKUP", "/G", "/D=01/01/95", '"-ex -P"')
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        z = self.check_archive(os.path.join(self.root, "BACKUP.ZIP"))
        self.assertIn("docs/Meeting Notes 2026.txt", z.namelist())
        self.assertEqual(z.read("docs/readme.txt"), b"read me\n" * 100)
        self.assertNotIn("src/old.c", z.namelist())

    def test_each_name_of_a_hard_linked_file_is_stored(self):
        # One file under three names (hard links): each name KEEPUP lists is an entry of
        # its own, as zip stores it, so that a restore brings every name back; the same
        # name given again is still taken once.
        a = self.file("a.txt", b"linked\n")
        os.link(a, os.path.join(self.root, "b.txt"))
        os.makedirs(os.path.join(self.root, "sub"))
        os.link(a, os.path.join(self.root, "sub", "c.txt"))
        r = self.run_prog(KEEPUP, "BACKUP", "/G", '"-P"')
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        z = self.check_archive(os.path.join(self.root, "BACKUP.ZIP"))
        self.assertEqual(sorted(z.namelist()), ["a.txt", "b.txt", "sub/c.txt"])
        for name in z.namelist():
            self.assertEqual(z.read(name), b"linked\n", name)
        r = self.pkzip("-P", "TWICE", "A.TXT", "\\A.TXT", "*.TXT", "B.TXT")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(self.names(os.path.join(self.root, "TWICE.ZIP")), ["a.txt", "b.txt"])

    def test_a_tree_deeper_than_dos_is_archived_as_deep_as_a_text_holds(self):
        # 60 levels, each tenth a long name (LONGNA~1): the bottom file's DOS path is 175
        # characters, past DOS's 79 and within the 255 of KEEPUP.DAT's lines. A chain
        # of 30 aliased levels (9 characters each) goes past 255 and is reported.
        fits = "/".join("Long Name %d" % i if i % 10 == 0 else "d" for i in range(1, 61))
        self.file(fits + "/bottom file.txt", b"bottom\n")
        self.file("/".join("Long Name %d" % i for i in range(30)) + "/lost.txt")
        r = self.run_prog(KEEPUP, "BACKUP", "/G", "/D=01/01/95", '"-P"')
        self.assertEqual(r.returncode, 11, r.stdout + r.stderr)
        z = self.check_archive(os.path.join(self.root, "BACKUP.ZIP"))
        self.assertEqual(z.read(fits + "/bottom file.txt"), b"bottom\n")
        self.assertEqual([n for n in z.namelist() if n.endswith("lost.txt")], [])
        self.assertEqual(len(re.findall(r"^KEEPUP: Passed over \\LONGNA~1\\\S+, path too long!$", r.stdout, re.M)), 1)
        self.assertIn("KEEPUP: Passed over 1 directories or files!", r.stdout)

    def test_next_run_does_not_add_the_archive_to_itself(self):
        self.sample()
        self.run_prog(KEEPUP, "BACKUP", "/G", "/D=01/01/95")
        r = self.run_prog(KEEPUP, "BACKUP", "/G", "/D=01/01/95")
        self.assertRegex(r.stdout, r"QUEUE: \S*BACKUP.ZIP")
        self.assertNotIn("BACKUP.ZIP", self.names(os.path.join(self.root, "BACKUP.ZIP")))

    def test_a_second_backup_run_with_large_new_files_completes(self):
        # Five new files of 7 MB before the changed SUB\OLD.TXT in KEEPUP's list: more
        # than the workers read ahead, while OLD.TXT's entry comes first in the archive.
        self.file("a.txt", b"a")
        old = self.file("sub/old.txt", b"old\n")
        r = self.run_prog(KEEPUP, "BACKUP", "/G")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        data = [os.urandom(7 << 20) for _ in range(5)]
        for i, d in enumerate(data):
            self.file("new%d.bin" % i, d)
        self.file("sub/old.txt", b"changed\n", os.stat(old).st_mtime + 60)
        p = subprocess.Popen([KEEPUP, "BACKUP", "/G"], cwd=self.root, env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = p.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            subprocess.run(["pkill", "-KILL", "-P", str(p.pid)])
            p.kill()
            p.communicate()
            self.fail("the second run did not end")
        self.assertEqual(p.returncode, 0, out + err)
        z = self.check_archive(os.path.join(self.root, "BACKUP.ZIP"))
        self.assertEqual(z.read("old.txt"), b"changed\n")
        for i, d in enumerate(data):
            self.assertEqual(z.read("new%d.bin" % i), d)

    def test_two_files_of_one_stored_name_are_refused_whole(self):
        self.file("a/x.txt", b"first")
        self.file("b/x.txt", b"second")
        zpath = os.path.join(self.root, "BK.ZIP")
        for before in (None, "an archive already there"):
            with self.subTest(before or "no archive yet"):
                if before:
                    self.file("old.dat", b"old")
                    self.assertEqual(self.pkzip("BK", "OLD.DAT").returncode, 0)
                    os.remove(os.path.join(self.root, "old.dat"))
                old = self.bytes_of(zpath) if before else None
                r = self.run_prog(KEEPUP, "BK", "/G", "/D=01/01/95")
                self.assertIn("\\A\\X.TXT and \\B\\X.TXT", r.stderr)
                self.assertIn("give -P", r.stderr)
                self.assertEqual(self.bytes_of(zpath) if before else os.path.exists(zpath), old or False)
                self.assertEqual([n for n in os.listdir(self.root) if n.upper().startswith("BK.ZIP.")], [],
                                 "no temporary file")
                self.assertEqual(self.pkzip("BK", "A\\X.TXT", "B\\X.TXT").returncode, 16)
        r = self.run_prog(KEEPUP, "BK", "/G", "/D=01/01/95", '"-P"')
        self.assertEqual(r.returncode, 0, r.stderr)
        z = self.check_archive(zpath)
        self.assertEqual((z.read("a/x.txt"), z.read("b/x.txt")), (b"first", b"second"))

    def test_names_that_differ_only_in_case_are_kept_with_a_warning(self):
        self.file("a/notes.txt", b"lower")
        self.file("b/NOTES.txt", b"upper")
        r = self.pkzip("BK", "A\\NOTES.TXT", "B\\NOTES.TXT")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertRegex(r.stderr, r"warning: A\\NOTES.TXT and B\\NOTES.TXT .*one name")
        z = self.check_archive(os.path.join(self.root, "BK.ZIP"))
        self.assertEqual((z.read("notes.txt"), z.read("NOTES.txt")), (b"lower", b"upper"))

    def test_a_listed_name_reaches_the_listed_file_whatever_is_made_before_archiving(self):
        # A PKZIP.EXE on PATH changes the directory of a listed file before the archiver
        # reads KEEPUP's list: fresh, the directory would give that file's DOS name to
        # another host file, or to none. A listed file or directory renamed away leaves
        # its name to nothing: PKZIP does not find it, whatever host name is made.
        # (what, host files before and their data, what changes in docs, the name listed
        # or, when it is not found, the DOS name reported)
        notes = "Meeting Notes 2026.txt"
        cases = [
            ("a long name sorting before", {notes: b"2026"}, "echo 2025 >'Meeting Notes 2025.txt'", notes),
            ("a sibling sorting before removed", {"Meeting Notes 2025.txt": None, notes: b"2026"},
             "rm 'Meeting Notes 2025.txt'", notes),
            ("its upper-case form made", {"readme.txt": b"read me"}, "echo upper >README.TXT", "readme.txt"),
            ("its alias made as a host name", {notes: b"2026"}, "echo alias >MEETIN~1.TXT", notes),
            ("renamed away, a name sorting after made", {notes: b"2026"},
             "mv '%s' 'zz renamed.txt' && echo IMPOSTOR >'Meeting Notes 2027.txt'" % notes,
             Missing("MEETIN~1.TXT")),
            ("its directory renamed away, another made", {"Long Dir Name/a.txt": b"a"},
             "mv 'Long Dir Name' 'zz moved' && mkdir 'Long Dir Name2' && echo IMPOSTOR >'Long Dir Name2/a.txt'",
             Missing("LONGDI~1")),
        ]
        tools = tempfile.mkdtemp(prefix="tools")
        try:
            wrapper = os.path.join(tools, "PKZIP.EXE")
            env = dict(self.env, PATH=tools)
            # Unlisted directories walked after docs, or as many as take its names out of memory.
            for (what, before, change, listed), others in itertools.product(cases, (0, 300)):
                with self.subTest(what, others=others):
                    shutil.rmtree(self.root)
                    for name, data in before.items():
                        self.file("docs/" + name, data or b"old", None if data else OLD)
                    for i, j in itertools.product(range(others), range(8)):
                        self.file("zz/d%d/Long name %d" % (i, j), b"old", OLD)
                    with open(wrapper, "w") as f:
                        f.write("#!/bin/sh\n(cd \"$DOSDRIVE/docs\" && PATH=/usr/bin:/bin && %s)\nexec %s \"$@\"\n"
                                % (change, os.path.abspath(PKZIP)))
                    os.chmod(wrapper, 0o755)
                    r = self.run_prog(KEEPUP, "BACKUP", "/G", "/D=01/01/95", env=env)
                    if isinstance(listed, Missing):
                        self.assertEqual(r.returncode, 8, r.stdout + r.stderr)
                        self.assertIn(listed, r.stdout + r.stderr)
                        self.assertFalse(os.path.exists(os.path.join(self.root, "BACKUP.ZIP")))
                        continue
                    self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                    z = self.check_archive(os.path.join(self.root, "BACKUP.ZIP"))
                    self.assertEqual(z.namelist(), [listed])
                    self.assertEqual(z.read(listed), before[listed])
        finally:
            shutil.rmtree(tools)

    def test_error_9_without_any_pkzip(self):
        alone = tempfile.mkdtemp(prefix="lonekeepup")
        try:
            shutil.copy(KEEPUP, alone)
            self.file("a.txt")
            env = dict(self.env, PATH="/nonexistent")
            r = self.run_prog(os.path.join(alone, "keepup"), "BACKUP", "/D=01/01/80", env=env)
            self.assertEqual(r.returncode, 9)
            self.assertIn("PKZIP.EXE not found", r.stdout)
        finally:
            shutil.rmtree(alone)

    def test_a_pkzip_on_path_wins_over_the_one_beside_keepup(self):
        tools = tempfile.mkdtemp(prefix="tools")
        try:
            mine = os.path.join(tools, "PKZIP.EXE")
            with open(mine, "w") as f:
                f.write("#!/bin/sh\necho mine >\"$DOSDRIVE/RAN\"\n")
            os.chmod(mine, 0o755)
            self.file("a.txt")
            env = dict(self.env, PATH=tools)
            r = self.run_prog(KEEPUP, "BACKUP", "/D=01/01/80", env=env)
            self.assertEqual(r.returncode, 0, r.stdout)
            self.assertTrue(os.path.exists(os.path.join(self.root, "RAN")))
            self.assertFalse(os.path.exists(os.path.join(self.root, "BACKUP.ZIP")))
        finally:
            shutil.rmtree(tools)


    def test_the_private_directory_comes_last_on_path(self):
        # As installed: keepup in bin, the archiver in libexec/keepup-redater. A PKZIP.EXE
        # beside keepup comes before the private one; either is found with no PATH entry.
        prefix = tempfile.mkdtemp(prefix="prefix")
        try:
            bindir, private = os.path.join(prefix, "bin"), os.path.join(prefix, "libexec", "keepup-redater")
            os.makedirs(bindir)
            os.makedirs(private)
            shutil.copy(KEEPUP, bindir)
            for where, mark in ((private, "PRIVATE"), (bindir, "BESIDE")):
                with open(os.path.join(where, "pkzip.exe"), "w") as f:
                    f.write("#!/bin/sh\necho ran >\"$DOSDRIVE/%s\"\n" % mark)
                os.chmod(os.path.join(where, "pkzip.exe"), 0o755)
            self.file("a.txt")
            env = dict(self.env, PATH="/nonexistent")
            for ran in ("BESIDE", "PRIVATE"):
                with self.subTest(ran):
                    r = self.run_prog(os.path.join(bindir, "keepup"), "BACKUP", "/D=01/01/80", env=env)
                    self.assertEqual(r.returncode, 0, r.stdout)
                    self.assertEqual(sorted(n for n in os.listdir(self.root) if n.isupper()), [ran])
                    os.unlink(os.path.join(self.root, ran))
                if ran == "BESIDE":
                    os.unlink(os.path.join(bindir, "pkzip.exe"))
        finally:
            shutil.rmtree(prefix)


class Commands(Drive):
    def test_update_freshen_move_delete(self):
        a = self.file("a.txt", b"one", OLD)
        self.file("b.txt", b"two", OLD)
        self.assertEqual(self.pkzip("B", "A.TXT", "B.TXT").returncode, 0)
        zpath = os.path.join(self.root, "B.ZIP")
        os.chmod(zpath, 0o600)  # not what the umask gives
        # Nothing newer: update and freshen have nothing to do, the archive stays.
        before = self.bytes_of(zpath)
        self.assertEqual(self.pkzip("-u", "B", "*.TXT").returncode, 12)
        self.assertEqual(self.pkzip("-f", "B", "*.TXT").returncode, 12)
        self.assertEqual(self.bytes_of(zpath), before)
        # One second later is the same 2-second stamp; two seconds later is newer.
        os.utime(a, (OLD + 1, OLD + 1))
        self.assertEqual(self.pkzip("-u", "B", "A.TXT").returncode, 12)
        with open(a, "wb") as f:
            f.write(b"one, changed")
        os.utime(a, (OLD + 2, OLD + 2))
        self.file("c.txt", b"three")
        self.assertEqual(self.pkzip("-f", "B", "*.TXT").returncode, 0)
        z = self.check_archive(zpath)
        self.assertEqual(sorted(z.namelist()), ["a.txt", "b.txt"], "freshen adds no new file")
        self.assertEqual(z.read("a.txt"), b"one, changed")
        self.assertEqual(self.pkzip("-u", "B", "*.TXT").returncode, 0)
        self.assertEqual(self.names(zpath), ["a.txt", "b.txt", "c.txt"])
        # Move: the originals go once the archive is safe.
        self.file("d.txt", b"four")
        self.assertEqual(self.pkzip("-m", "B", "D.TXT").returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(self.root, "d.txt")))
        self.assertEqual(self.check_archive(zpath).read("d.txt"), b"four")
        # Delete by name and by wildcard.
        self.assertEqual(self.pkzip("-d", "B", "A.TXT").returncode, 0)
        self.assertEqual(self.names(zpath), ["b.txt", "c.txt", "d.txt"])
        self.assertEqual(self.pkzip("-d", "B", "NOSUCH.TXT").returncode, 12)
        self.assertEqual(self.pkzip("-v", "B").returncode, 0)
        self.assertEqual(stat.S_IMODE(os.stat(zpath).st_mode), 0o600, "each rewrite keeps the mode")

    def test_a_wildcard_in_delete_matches_the_stored_path(self):
        for name in ("src/a.c", "src/lib/l.c", "src/a.h", "top.c"):
            self.file(name, name.encode())
        self.assertEqual(self.pkzip("-rP", "B", "*.*").returncode, 0)
        zpath = os.path.join(self.root, "B.ZIP")
        self.assertEqual(self.pkzip("-d", "B", "*.c").returncode, 0)
        self.assertEqual(self.names(zpath), ["src/a.h"])

    def test_deleting_every_entry_removes_the_archive(self):
        self.file("a.txt", b"a")
        self.file("sub/b.txt", b"b")
        self.assertEqual(self.pkzip("-rP", "B", "*.*").returncode, 0)
        r = self.pkzip("-d", "B", "*")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.root)), ["a.txt", "sub"], "no archive and no temporary file")

    def test_store_recursion_dates_and_encryption(self):
        self.file("top.txt", b"t" * 1000)
        self.file("sub/deep/low.txt", b"l" * 1000, OLD)
        zpath = os.path.join(self.root, "B.ZIP")
        self.assertEqual(self.pkzip("-e0", "-rp", "B", "*.*").returncode, 0)
        z = self.check_archive(zpath)
        self.assertEqual(sorted(z.namelist()), ["sub/deep/low.txt", "top.txt"])
        self.assertTrue(all(i.compress_type == zipfile.ZIP_STORED for i in z.infolist()))
        os.remove(zpath)
        # (bound, the names it selects); low.txt is of 1 June 1994: -t takes files on
        # or after the day, -T those before it.
        for bound, selected in [("-t010195", ["top.txt"]), ("-T010195", ["low.txt"]),
                                ("-t060194", ["low.txt", "top.txt"]), ("-T060194", [])]:
            with self.subTest(bound):
                r = self.pkzip("-r", bound, "B", "*.*")
                self.assertEqual(r.returncode, 0 if selected else 12, r.stderr)
                if selected:
                    self.assertEqual(self.names(zpath), selected)
                    os.remove(zpath)
        self.assertEqual(self.pkzip("-sSecret", "B", "TOP.TXT").returncode, 0)
        t = subprocess.run(["unzip", "-tqq", "-P", "Secret", zpath], capture_output=True)
        self.assertEqual(t.returncode, 0)
        self.assertEqual(zipfile.ZipFile(zpath).read("top.txt", pwd=b"Secret"), b"t" * 1000)

    def test_an_encrypted_entry_replaced_without_s_is_written_plain(self):
        # As zip: a run without -s writes plain entries, over encrypted ones too.
        zpath = os.path.join(self.root, "E.ZIP")
        for maker, act in [("-spw", None), ("-spw", "-u"), ("-spw", "-f"), ("zip", "-u")]:
            with self.subTest(maker=maker, act=act):
                self.file("a.txt", b"old " * 500, OLD)
                if maker == "zip":
                    self.assertEqual(self.zip_reference("-P", "pw", "E.ZIP", "a.txt", cwd=self.root).returncode, 0)
                else:
                    self.assertEqual(self.pkzip(maker, "E", "A.TXT").returncode, 0)
                self.assertTrue(zipfile.ZipFile(zpath).getinfo("a.txt").flag_bits & 1)
                self.file("a.txt", b"new " * 500)
                r = self.pkzip(*[w for w in (act, "E", "A.TXT") if w])
                self.assertEqual(r.returncode, 0, r.stderr)
                z = self.check_archive(zpath)
                self.assertEqual(z.getinfo("a.txt").flag_bits & 1, 0, "not encrypted")
                self.assertEqual(z.read("a.txt"), b"new " * 500)
                os.remove(zpath)

    def test_no_encryption_without_a_typed_password(self):
        self.file("top.txt", b"t" * 1000)
        self.assertEqual(self.pkzip("B", "TOP.TXT").returncode, 0)
        zpath = os.path.join(self.root, "B.ZIP")
        before = self.bytes_of(zpath)
        with open(os.devnull) as none:
            r = subprocess.run([PKZIP, "-s", "B", "TOP.TXT"], cwd=self.root, env=self.env, stdin=none,
                               capture_output=True, text=True)
        self.assertEqual(r.returncode, 16, r.stderr)
        self.assertIn("terminal", r.stderr)
        # (what, the answers typed, exit code)
        cases = [
            ("an empty password", [""], 16),
            ("two passwords that differ", ["one", "two"], 16),
            ("Ctrl-C at the prompt", [b"Sec\x03"], 255),
            ("Ctrl-C at the second prompt", ["Secret", b"\x03"], 255),
            ("the same password twice", ["Secret", "Secret"], 0),
        ]
        for what, answers, code in cases:
            with self.subTest(what):
                got, out = self.on_terminal(["-s", "B", "TOP.TXT"], answers)
                out = out.decode(errors="replace")
                self.assertEqual(got, code, out)
                if code:
                    self.assertEqual(self.bytes_of(zpath), before, "the archive stays as it was")
        self.assertEqual(zipfile.ZipFile(zpath).read("top.txt", pwd=b"Secret"), b"t" * 1000)

    def test_version(self):
        r = self.pkzip("--version")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertRegex(r.stdout, r"^keepzip \d+\.\d+\.\d+\n$")

    def unzip_names(self, zpath):
        r = subprocess.run(["unzip", "-Z1", zpath], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        return sorted(r.stdout.split())

    def test_names_and_lists_left_out(self):
        for rel in ("a.txt", "old.bak", "src/a.c", "src/a.o", "src/lib/l.o", "src/lib/l.c"):
            self.file(rel)
        self.file("SKIP.LST", b"; objects\r\nsrc\\*.o\r\nSKIP.LST\r\n")
        zpath = os.path.join(self.root, "B.ZIP")
        r = self.pkzip("-rp", "B", "*.*", "-x*.BAK", "-x@SKIP.LST")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.unzip_names(zpath), ["a.txt", "src/a.c", "src/lib/l.c"])
        # -d with -x: every entry but those left out.
        r = self.pkzip("-d", "B", "*.*", "-x*.c")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.unzip_names(zpath), ["src/a.c", "src/lib/l.c"])
        r = self.pkzip("B", "A.TXT", "-x@NOLIST.LST")
        self.assertEqual(r.returncode, 13, r.stderr)

    def test_hidden_files_only_with_wH(self):
        for rel in ("a.txt", ".profile", ".cache/data.txt", "sub/.hidden"):
            self.file(rel)
        zpath = os.path.join(self.root, "B.ZIP")
        for args, names in ((["-rp"], ["a.txt"]),
                            (["-rp", "-wH"], [".cache/data.txt", ".profile", "a.txt", "sub/.hidden"])):
            with self.subTest(args[-1]):
                if os.path.exists(zpath):
                    os.unlink(zpath)
                r = self.pkzip(*args, "B", "*.*")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.unzip_names(zpath), names)

    @unittest.skipUnless(os.path.isdir("/dev/shm") and os.stat("/dev").st_dev != os.stat("/dev/shm").st_dev,
                         "needs /dev/shm mounted below /dev")
    def test_other_file_systems_only_with_wS(self):
        # /dev/shm, a mount point, is a system directory on the drive /dev.
        work = tempfile.mkdtemp(prefix="pkzipws", dir="/dev/shm")
        try:
            with open(os.path.join(work, "mounted.jw7"), "wb") as f:
                f.write(b"on tmpfs")
            env = dict(self.env, DOSDRIVE="/dev")
            for args, code in ((["-r"], 12), (["-r", "-wS"], 0)):
                with self.subTest(args[-1]):
                    r = self.run_prog(PKZIP, *args, "B", "C:\\*.JW7", cwd=work, env=env)
                    self.assertEqual(r.returncode, code, r.stderr)
            self.assertEqual(self.unzip_names(os.path.join(work, "B.ZIP")), ["mounted.jw7"])
        finally:
            shutil.rmtree(work)

    def test_archive_comment_from_standard_input(self):
        self.file("a.txt", b"a" * 100)
        zpath = os.path.join(self.root, "B.ZIP")

        def comment_run(data, *args):
            return subprocess.run([PKZIP, "-z", *args], cwd=self.root, env=self.env, input=data,
                                  capture_output=True)

        r = comment_run(b"no archive yet\n", "B")
        self.assertEqual(r.returncode, 12, r.stderr)
        self.assertFalse(os.path.exists(zpath))
        r = comment_run(b"First line\n\nthird\n.\nafter the dot\n", "B", "A.TXT")
        self.assertEqual(r.returncode, 0, r.stderr)
        # As zip stores it: CR LF between the lines, none after the last; unzip -z
        # shows the lines.
        self.assertEqual(zipfile.ZipFile(zpath).comment, b"First line\r\n\r\nthird")
        shown = subprocess.run(["unzip", "-z", zpath], capture_output=True, text=True).stdout
        self.assertEqual(shown.splitlines()[1:], ["First line", "", "third"])
        self.assertIn("\nComment:\nFirst line\n\nthird\n", self.pkzip("-v", "B").stdout)
        # A comment alone changes the comment only; empty input removes it.
        entries = self.bytes_of(zpath)[:zipfile.ZipFile(zpath).start_dir]
        self.assertEqual(comment_run(b"second\r\n", "B").returncode, 0)
        self.assertEqual(zipfile.ZipFile(zpath).comment, b"second")
        self.assertEqual(self.bytes_of(zpath)[:len(entries)], entries)
        self.assertEqual(comment_run(b"", "B").returncode, 0)
        self.assertEqual(zipfile.ZipFile(zpath).comment, b"")
        self.assertEqual(comment_run(b"x" * 65536, "B").returncode, 16)
        # Typed on a terminal after the prompt; Ctrl-C there leaves the archive.
        got, out = self.on_terminal(["-z", "B"], [b"typed\n.\n"])
        self.assertEqual(got, 0, out)
        self.assertIn(b"Comment for B.ZIP", out)
        self.assertEqual(self.check_archive(zpath).comment, b"typed")
        before = self.bytes_of(zpath)
        got, out = self.on_terminal(["-z", "B"], [b"half\x03"])
        self.assertEqual(got, 255, out)
        self.assertEqual(self.bytes_of(zpath), before)

    def test_each_level_in_the_flags_and_the_listing(self):
        self.file("text.txt", b"some words, some more words\n" * 500)
        self.file("big.bin", bytes(9 << 20))  # streamed through libzip's own compressor
        # (option, general-purpose bits 1-2, what -v shows)
        cases = [("-ex", 2, "DeflX"), ("-en", 0, "DeflN"), ("-ef", 4, "DeflF"), ("-es", 6, "DeflS"),
                 ("-e0", 0, "Stored")]
        for option, bits, shown in cases:
            with self.subTest(option):
                zpath = os.path.join(self.root, "B.ZIP")
                if os.path.exists(zpath):
                    os.remove(zpath)
                self.assertEqual(self.pkzip(option, "B", "TEXT.TXT", "BIG.BIN").returncode, 0)
                z = self.check_archive(zpath)
                self.assertEqual([i.flag_bits & 6 for i in z.infolist()], [bits, bits])
                with open(zpath, "rb") as f:
                    local = f.read(8)
                self.assertEqual(local[6] & 6, bits, "the local header too")
                listed = self.pkzip("-v", "B").stdout
                self.assertEqual(len(re.findall(r"\s%s\s" % shown, listed)), 2, listed)

    def test_listing_columns_stay_under_their_headings(self):
        # (what, file sizes, the width of the length and size columns)
        cases = [("7 digits or fewer", [3, 999999], 7), ("8 digits", [3, 12000000], 8),
                 ("a total of 8 digits", [5000000, 5000000], 8)]
        for what, sizes, width in cases:
            with self.subTest(what):
                zpath = os.path.join(self.root, "B.ZIP")
                if os.path.exists(zpath):
                    os.remove(zpath)
                names = ["f%d.bin" % k for k in range(len(sizes))]
                for name, size in zip(names, sizes):
                    self.file(name, bytes(size))
                self.assertEqual(self.pkzip("-e0", "B", *names).returncode, 0)
                lines = self.pkzip("-v", "B").stdout.splitlines()
                pad = " " * (width - 7)
                self.assertEqual(lines[0], pad + " Length  Method   " + pad + "Size  Ratio   Date    Time    CRC-32  Attr  Name")
                rows = lines[2:2 + len(names)]
                for row in rows:
                    self.assertEqual(row.index("Stored"), lines[0].index("Method"), row)
                    self.assertEqual(row.index("%"), rows[0].index("%"), row)
                    self.assertEqual(row.rindex(" ") + 1, rows[0].rindex(" ") + 1, row)
                total = lines[3 + len(names)]
                self.assertEqual(total.split()[0], str(sum(sizes)))
                self.assertEqual(total.index("%"), rows[0].index("%"), total)

    def test_stored_where_deflate_gains_nothing(self):
        words, noise = b"some words, some more words\n" * 500, os.urandom(50000)
        # (file, its data, then its new data, the method of each)
        cases = [
            ("short.txt", b"Meeting notes, short.\n", words, zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED),
            ("noise.bin", noise, b"", zipfile.ZIP_STORED, zipfile.ZIP_STORED),
            ("words.txt", words, noise, zipfile.ZIP_DEFLATED, zipfile.ZIP_STORED),
        ]
        zpath = os.path.join(self.root, "B.ZIP")
        for step, options in enumerate((["-ex"], ["-en", "-sSecret"])):
            for name, *datas, _, _ in cases:
                self.file(name, datas[step], OLD + 2 * step)
            self.assertEqual(self.pkzip(*options, "B", "*.*").returncode, 0)
            z = self.check_archive(zpath) if step == 0 else zipfile.ZipFile(zpath)
            for name, *datas, first, then in cases:
                with self.subTest(name, step=step):
                    info = z.getinfo(name)
                    self.assertEqual(info.compress_type, (first, then)[step])
                    self.assertEqual(z.read(name, pwd=b"Secret"), datas[step])
                    if info.compress_type == zipfile.ZIP_STORED:
                        self.assertEqual(info.flag_bits & 6, 0, "no level on a stored entry")
        t = subprocess.run(["unzip", "-tqq", "-P", "Secret", zpath], capture_output=True, text=True)
        self.assertEqual(t.returncode, 0, t.stdout)

    def test_the_level_of_the_run_decides_a_replaced_entry_of_a_large_file(self):
        large = b"line of text\n" * 700000  # over what is read ahead: libzip streams it
        # (what, options of the first run, options of the second, the method written)
        cases = [
            ("stored over stored", "-e0", "-e0", zipfile.ZIP_STORED),
            ("stored over deflated", "-en", "-e0", zipfile.ZIP_STORED),
            ("deflated over stored", "-e0", "-en", zipfile.ZIP_DEFLATED),
        ]
        zpath = os.path.join(self.root, "B.ZIP")
        for what, first, then, method in cases:
            with self.subTest(what):
                if os.path.exists(zpath):
                    os.remove(zpath)
                self.file("big.txt", b"some words, some more words\n" * 50, OLD)
                self.assertEqual(self.pkzip(first, "B", "BIG.TXT").returncode, 0)
                self.file("big.txt", large, OLD + 2)
                r = self.pkzip(then, "B", "BIG.TXT")
                self.assertEqual(r.returncode, 0, r.stderr)
                z = self.check_archive(zpath)
                self.assertEqual(z.getinfo("big.txt").compress_type, method)
                self.assertEqual(z.read("big.txt"), large)

    def test_archive_dates(self):
        self.file("a.txt", b"a", OLD)
        zpath = os.path.join(self.root, "B.ZIP")
        self.assertEqual(self.pkzip("-o", "B", "A.TXT").returncode, 0)
        self.assertEqual(int(os.stat(zpath).st_mtime), int(OLD))
        os.utime(zpath, (OLD - 500, OLD - 100))
        self.file("b.txt", b"b")
        self.assertEqual(self.pkzip("-k", "B", "B.TXT").returncode, 0)
        st = os.stat(zpath)
        self.assertEqual((int(st.st_atime), int(st.st_mtime)), (int(OLD - 500), int(OLD - 100)))


    def test_o_alone_dates_the_archive_by_its_newest_entry(self):
        # As zip -o: the archive takes its newest entry's date, its bytes unchanged.
        if shutil.which("zip") is None:
            self.skipTest("needs Info-ZIP's zip")
        self.file("a.txt", b"a", OLD)
        self.file("b.txt", b"b", OLD + 3600)
        self.assertEqual(self.pkzip("B", "A.TXT", "B.TXT").returncode, 0)
        zpath, ref = os.path.join(self.root, "B.ZIP"), os.path.join(self.root, "REF.ZIP")
        shutil.copy(zpath, ref)
        before = self.bytes_of(zpath)
        for path in (zpath, ref):
            os.utime(path, (OLD - 100, OLD - 100))
        r = self.pkzip("-o", "B")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(self.bytes_of(zpath), before)
        self.assertEqual(int(os.stat(zpath).st_mtime), int(OLD + 3600))
        z = subprocess.run(["zip", "-q", "-o", "REF.ZIP"], cwd=self.root, env=self.env, capture_output=True)
        self.assertEqual(z.returncode, 0, z.stderr)
        self.assertEqual(int(os.stat(ref).st_mtime), int(OLD + 3600), "zip's date")
        # No archive, or none with an entry, has no date to take; the empty one keeps its own.
        self.assertEqual(self.pkzip("-o", "NONE").returncode, 13)
        empty = self.file("EMPTY.ZIP", b"", OLD)
        self.assertEqual(self.pkzip("-o", "EMPTY").returncode, 12)
        self.assertEqual(int(os.stat(empty).st_mtime), int(OLD))

    def test_update_sees_a_change_within_the_dos_seconds_of_a_zip_entry(self):
        # zip stores 10:00:01 as the DOS time 10:00:02 (an odd second rounded up) with the
        # exact time in its extended-time field; the file written at 10:00:03 has the same
        # DOS stamp, and only the exact times show that it is newer.
        odd = time.mktime((2020, 1, 1, 10, 0, 1, 0, 0, -1))
        for act in ("-u", "-f"):
            with self.subTest(act):
                zpath = os.path.join(self.root, "Z.zip")
                if os.path.exists(zpath):
                    os.unlink(zpath)
                self.file("f.txt", b"old\n", odd)
                self.assertEqual(self.zip_reference("Z.zip", "f.txt", cwd=self.root).returncode, 0)
                self.file("f.txt", b"new\n", odd + 2)
                r = self.pkzip(act, "Z.zip")
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertEqual(zipfile.ZipFile(zpath).read("f.txt"), b"new\n")
                # Unchanged since, it is not replaced again.
                self.assertEqual(self.pkzip(act, "Z.zip").returncode, 12)

    def zip_reference(self, *args, cwd, stdin=None):
        """Info-ZIP's zip, the reference for host names and for selection."""
        if shutil.which("zip") is None:
            self.skipTest("needs Info-ZIP's zip")
        return subprocess.run(["zip", "-q", *args], cwd=cwd, input=stdin, capture_output=True, text=True)

    def outside(self):
        """A host directory off the drive."""
        d = tempfile.mkdtemp(prefix="pkzipoutside")
        self.addCleanup(shutil.rmtree, d)
        return d

    def test_host_names_as_the_shell_gives_them(self):
        # Names a shell hands over: blanks, a ";", case twins, a Japanese name, one past
        # DOS's lengths, together longer than a DOS command tail.
        names = ["my file.txt", "Foo.txt", "foo.TXT", "foo.txt", "\u65e5\u672c\u8a9e.txt", "a;b.txt",
                 " lead.txt", "x" * 120 + ".txt"]
        for n in names:
            self.file(n, n.encode())
        script = os.path.join(self.outside(), "script.sh")
        with open(script, "wb") as f:
            f.write(b"#!/bin/sh\n")
        self.file("src/lib/l.c", b"l")
        r = self.pkzip("L1", *names, script)
        self.assertEqual(r.returncode, 0, r.stderr)
        z = self.check_archive(os.path.join(self.root, "L1.ZIP"))
        self.assertEqual(sorted(z.namelist()), sorted(names + ["script.sh"]))
        for n in names:
            self.assertEqual(z.read(n), n.encode())
        # A name that is not UTF-8 is its own bytes, on the command line and in the archive.
        odd = os.fsdecode(b"caf\xe9.txt")
        self.file(odd, b"odd")
        self.assertEqual(self.pkzip("L6", odd).returncode, 0)
        self.assertEqual([i.filename.encode("cp437") for i in zipfile.ZipFile(os.path.join(self.root, "L6.ZIP")).infolist()],
                         [b"caf\xe9.txt"])
        # -P stores the paths as zip does by default: relative ones below the working
        # directory, absolute ones without the leading "/"; a list from find on
        # standard input (-@) is taken as zip -@ takes it.
        listing = subprocess.run(["find", ".", "-name", "*.c", "-o", "-name", "my*"], cwd=self.root,
                                 capture_output=True, text=True).stdout + script + "\n"
        cases = [
            ("the command line", ["./src/lib/l.c", "my file.txt", script], None),
            ("names on standard input", ["-@"], listing),
        ]
        for what, args, stdin in cases:
            with self.subTest(what):
                for n in ("L2.ZIP", "REF.zip"):
                    if os.path.exists(os.path.join(self.root, n)):
                        os.remove(os.path.join(self.root, n))
                r = subprocess.run([PKZIP, "-P", "L2", *args], cwd=self.root, env=self.env, input=stdin,
                                   capture_output=True, text=True)
                self.assertEqual(r.returncode, 0, r.stderr)
                ref = self.zip_reference("REF.zip", *args, cwd=self.root, stdin=stdin)
                self.assertEqual(ref.returncode, 0, ref.stderr)
                self.assertEqual(self.names(os.path.join(self.root, "L2.ZIP")),
                                 self.names(os.path.join(self.root, "REF.zip")))
                self.assertIn(script.lstrip("/"), self.names(os.path.join(self.root, "L2.ZIP")))
        # A directory named with -r gives its files, as zip -r does (zip adds entries
        # of the directories too).
        self.file("src/top.c", b"t")
        r = self.pkzip("-rP", "L5", "src", "my file.txt")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.zip_reference("-r", "REF5.zip", "src", "my file.txt", cwd=self.root).returncode, 0)
        self.assertEqual(self.names(os.path.join(self.root, "L5.ZIP")),
                         [n for n in self.names(os.path.join(self.root, "REF5.zip")) if not n.endswith("/")])
        # KEEPUP's DOS lines still go through the drive view.
        with open(os.path.join(self.root, "KEEPUP.DAT"), "w") as f:
            f.write("C:\\SRC\\LIB\\L.C\r\n\\MY*.TXT\r\n")
        r = self.pkzip("-P", "L4", "@KEEPUP.DAT")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.names(os.path.join(self.root, "L4.ZIP")), ["my file.txt", "src/lib/l.c"])

    def test_a_host_file_named_as_a_dos_path_is_that_file_after_many_lines(self):
        lines = []
        for k in range(300):
            self.file("d/f%03d.txt" % k, b"%d" % k)
            lines.append("C:\\D\\F%03d.TXT" % k)
        for first in ("FIRST", "LAST"):  # before many names were looked up, and after
            self.file(first.lower() + ".txt", b"on the drive")
            self.file("C:\\%s.TXT" % first, b"the host file")
        with open(os.path.join(self.root, "KEEPUP.DAT"), "w") as f:
            f.write("\r\n".join(["C:\\FIRST.TXT"] + lines + ["C:\\LAST.TXT"]) + "\r\n")
        r = self.pkzip("B", "@KEEPUP.DAT")
        self.assertEqual(r.returncode, 0, r.stderr)
        z = zipfile.ZipFile(os.path.join(self.root, "B.ZIP"))
        self.assertEqual(len(z.namelist()), 302)
        for first in ("FIRST", "LAST"):
            self.assertEqual(z.read("C:\\%s.TXT" % first), b"the host file")
        self.assertNotIn("last.txt", z.namelist())

    def test_the_archive_name_as_typed(self):
        self.file("f", b"f")
        away = self.outside()
        # (name typed, file written, whether zip names it alike)
        cases = [
            ("backup-2026-12-25.zip", "backup-2026-12-25.zip", True),
            ("backup-2026-12-26", "backup-2026-12-26.zip", True),
            ("my backup", "my backup.zip", True),
            ("Dots.v2.1", "Dots.v2.1", True),
            ("BACKUP", "BACKUP.ZIP", False),
            (os.path.join(away, "Off The Drive"), os.path.join(away, "Off The Drive.zip"), True),
        ]
        for typed, written, as_zip in cases:
            with self.subTest(typed):
                where = os.path.dirname(written) or self.root
                before = set(os.listdir(where))
                r = self.pkzip(typed, "f")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(set(os.listdir(where)) - before, {os.path.basename(written)})
                self.assertIn("PKZIP: %s: 1 added" % written, r.stdout)
                listed = self.pkzip("-v", typed)
                self.assertEqual(listed.returncode, 0, listed.stderr)
                self.assertEqual(self.names(os.path.join(self.root, written)), ["f"])
                if as_zip and not os.path.isabs(typed):
                    ref = self.outside()
                    shutil.copy(os.path.join(self.root, "f"), ref)
                    self.assertEqual(self.zip_reference(typed, "f", cwd=ref).returncode, 0)
                    self.assertIn(written, os.listdir(ref))
        # A DOS name still finds the host file the drive view shows under it, and the
        # summary names that file where its name is not the one typed.
        self.assertEqual(self.pkzip("old", "f").returncode, 0)
        r = self.pkzip("-v", "OLD")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("OLD.ZIP", os.listdir(self.root))
        self.assertIn("PKZIP: OLD.ZIP (old.zip): 0 added, 1 replaced", self.pkzip("OLD", "f").stdout)
        self.assertEqual(self.pkzip("UP", "f").returncode, 0)
        self.assertIn("PKZIP: up.zip (UP.ZIP): 0 added, 1 replaced", self.pkzip("up", "f").stdout)
        self.assertNotIn("up.zip", os.listdir(self.root))

    def test_an_archive_that_is_a_link_stays_one(self):
        # As zip: the file the link points to is rewritten, with its own mode, and the
        # link stays a link; each tool in a directory of its own.
        for tool in ("pkzip", "zip"):
            with self.subTest(tool):
                where = os.path.join(self.root, tool)
                store = os.path.join(where, "store")
                os.makedirs(store)
                for name in ("a.txt", "b.txt"):
                    self.file(os.path.join(tool, name), name.encode())
                real = os.path.join(store, "real.zip")
                self.assertEqual(self.zip_reference(real, "a.txt", cwd=where).returncode, 0)
                os.chmod(real, 0o640)
                link = os.path.join(where, "link.zip")
                os.symlink("store/real.zip", link)
                r = (self.pkzip("link.zip", "b.txt", cwd=where) if tool == "pkzip"
                     else self.zip_reference("link.zip", "b.txt", cwd=where))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(os.readlink(link), "store/real.zip")
                self.assertEqual(self.names(real), ["a.txt", "b.txt"])
                self.assertEqual(stat.S_IMODE(os.stat(real).st_mode), 0o640)
                self.assertEqual(os.listdir(store), ["real.zip"], "no temporary file")
        # A link to no file yet gets a new archive where it points; one into a missing
        # directory and a loop of links are not found; the links stay as they were.
        self.file("a.txt", b"a")
        os.mkdir(os.path.join(self.root, "store"))
        links = {"new.zip": "store/new.zip", "bad.zip": "nodir/x.zip", "loop.zip": "loop.zip"}
        for link, to in links.items():
            os.symlink(to, os.path.join(self.root, link))
        for link, code in [("new.zip", 0), ("bad.zip", 13), ("loop.zip", 13)]:
            r = self.pkzip(link, "A.TXT")
            self.assertEqual(r.returncode, code, link + ": " + r.stderr)
        self.assertEqual(self.names(os.path.join(self.root, "store/new.zip")), ["a.txt"])
        # Deleting every entry removes the file the link points to.
        self.assertEqual(self.pkzip("-d", "new.zip", "*").returncode, 0)
        self.assertEqual(os.listdir(os.path.join(self.root, "store")), [])
        self.assertEqual({n: os.readlink(os.path.join(self.root, n)) for n in links}, links)

    def test_selection_as_zip_selects(self):
        for n in ("src/a.c", "src/lib/l.c", "m.c", "src/b.h", "keep.txt"):
            self.file(n, n.encode(), OLD)
        zpath, ref = os.path.join(self.root, "N.ZIP"), os.path.join(self.root, "REF.zip")
        self.assertEqual(self.pkzip("-P", "N", "src/a.c", "src/lib/l.c", "m.c", "src/b.h", "keep.txt").returncode, 0)

        def both(pkzip_args, zip_args, code):
            shutil.copy(zpath, ref)
            r = self.pkzip(*pkzip_args)
            self.assertEqual(r.returncode, code, r.stderr)
            self.assertEqual(self.zip_reference(*zip_args, cwd=self.root).returncode, code)
            z, y = zipfile.ZipFile(zpath), zipfile.ZipFile(ref)
            self.assertEqual(sorted(z.namelist()), sorted(y.namelist()))
            for n in z.namelist():
                self.assertEqual(z.read(n), y.read(n), n)
            return sorted(z.namelist())

        # A wildcard matches the whole stored path, as zip -d matches it.
        self.assertEqual(both(["-d", "N", "*.c"], ["-d", "REF.zip", "*.c"], 0), ["keep.txt", "src/b.h"])
        # -f and -u without names take every entry whose file is newer, and add none.
        self.file("keep.txt", b"kept, changed", OLD + 10)
        self.file("new.txt", b"new")
        self.assertEqual(both(["-f", "N"], ["-f", "REF.zip"], 0), ["keep.txt", "src/b.h"])
        self.assertEqual(zipfile.ZipFile(zpath).read("keep.txt"), b"kept, changed")
        self.assertEqual(both(["-u", "N"], ["-u", "REF.zip"], 12), ["keep.txt", "src/b.h"])
        self.file("src/b.h", b"changed too", OLD + 10)
        self.assertEqual(both(["-u", "N"], ["-u", "REF.zip"], 0), ["keep.txt", "src/b.h"])
        # Deleting every entry removes the archive (zip would leave an empty one).
        self.assertEqual(self.pkzip("-P", "C", "src/a.c", "src/lib/l.c").returncode, 0)
        r = self.pkzip("-d", "C", "*.c")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("removed", r.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.root, "C.ZIP")))


    def test_a_directory_off_the_drive_is_recursed_by_its_host_names(self):
        off = tempfile.mkdtemp(prefix="pkzipoff")
        self.addCleanup(shutil.rmtree, off)
        docs = os.path.join(off, "docs")
        for rel in ("a.txt", "sub/b.txt", ".dot", ".hidden/c.txt"):
            os.makedirs(os.path.dirname(os.path.join(docs, rel)), exist_ok=True)
            with open(os.path.join(docs, rel), "w") as f:
                f.write(rel)
        os.symlink("a.txt", os.path.join(docs, "link.txt"))  # links are never archived
        full = docs.lstrip("/")
        # (options, the stored names)
        cases = [
            ([], ["a.txt", "b.txt"]),
            (["-p"], ["docs/a.txt", "docs/sub/b.txt"]),
            (["-P"], [full + "/a.txt", full + "/sub/b.txt"]),
            (["-wH"], [".dot", "a.txt", "b.txt", "c.txt"]),
            (["-x*.txt", "-wH"], [".dot"]),
        ]
        zpath = os.path.join(self.root, "B.ZIP")
        for options, stored in cases:
            with self.subTest(" ".join(options)):
                if os.path.exists(zpath):
                    os.remove(zpath)
                r = self.pkzip(*options, "-r", "B", docs)
                self.assertEqual(r.returncode, 0, r.stderr)
                z = self.check_archive(zpath)
                self.assertEqual(sorted(z.namelist()), stored)
                self.assertEqual(z.read(stored[-1]).decode(), {"b.txt": "sub/b.txt", "c.txt": ".hidden/c.txt",
                                                               ".dot": ".dot"}.get(stored[-1].split("/")[-1]))

    def test_r_on_the_drive_reaches_every_file_and_stores_host_paths_as_given(self):
        # Below 45 node_modules levels, and 27 aliased levels (DIRNUM~1) whose file
        # would be the 256th character: paths the drive view cannot name.
        modules = "deep/" + "/".join("node_modules/pkg%d" % i for i in range(45)) + "/index.js"
        aliased = "deep2/" + "dirnumbr0/" * 27 + "longer file name here.txt"
        files = (modules, aliased, "deep/odd/README")  # each holding its own path
        for rel in files:
            self.file(rel, rel.encode())
        at = self.root.lstrip("/") + "/"
        # (what, the working directory below the drive's root, the words, the stored names)
        cases = [
            ("a directory by its name", "", ["-rp", "deep"], [modules, "deep/odd/README"]),
            ("every file", "", ["-rp", "*.*"], [modules, aliased, "deep/odd/README"]),
            ("an absolute path on the drive", "", ["-rp", self.root + "/deep2"], [aliased]),
            ("-P, an absolute path", "deep", ["-rP", self.root + "/deep/odd"], [at + "deep/odd/README"]),
            ("-P, an absolute path below the depth", "", ["-rP", self.root + "/deep2"], [at + aliased]),
            ("-P, a relative path", "deep", ["-rP", "../deep2"], [aliased]),
            # The working directory itself, as zip -r . stores it: no name of its own.
            ("the working directory", "deep", ["-rp", "."], [modules[5:], "odd/README"]),
            ("a path back to the working directory", "deep", ["-rp", "odd/.."], [modules[5:], "odd/README"]),
        ]
        zpath = os.path.join(self.root, "X.ZIP")
        for what, cwd, words, stored in cases:
            with self.subTest(what):
                r = self.pkzip(words[0], zpath, *words[1:], cwd=os.path.join(self.root, cwd))
                self.assertEqual(r.returncode, 0, r.stderr)
                z = self.check_archive(zpath)
                self.assertEqual(sorted(z.namelist()), sorted(stored))
                for n in stored:
                    rel = n[len(at):] if n.startswith(at) else n
                    self.assertEqual(z.read(n), next(f for f in files if f.endswith(rel)).encode())
                os.remove(zpath)


class ExitCodes(Drive):
    def test_each_code(self):
        self.file("a.txt", b"a")
        zpath = os.path.join(self.root, "B.ZIP")
        cases = [
            ("bad parameters", ["-q", "B", "A.TXT"], 16),
            ("no archive named", ["-ex"], 16),
            ("freshen without an archive", ["-f", "B", "A.TXT"], 13),
            ("delete without an archive", ["-d", "B", "A.TXT"], 13),
            ("list file not found", ["B", "@NOLIST.LST"], 13),
            ("nothing matches", ["B", "*.DOC"], 12),
            ("a listed file is missing", ["B", "A.TXT", "GONE.TXT"], 18),
        ]
        for what, args, code in cases:
            with self.subTest(what):
                r = self.pkzip(*args)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertTrue(r.stderr.strip(), "a message")
        self.assertEqual(self.names(zpath), ["a.txt"], "the readable file is archived all the same")

    def test_each_missing_file_named_once(self):
        self.file("a.txt", b"a")
        for args in (["GONE.TXT", "NO.TXT"], ["A.TXT", "GONE.TXT", "NO.TXT"]):
            with self.subTest(args[0]):
                r = self.pkzip("B", *args)
                self.assertEqual(r.returncode, 18, r.stderr)
                self.assertEqual(r.stderr.count("GONE.TXT"), 1, r.stderr)
                self.assertEqual(r.stderr.count("NO.TXT"), 1, r.stderr)
                self.assertIn("2 files", r.stderr)

    def as_user(self):
        """Runs pkzip.exe as a user that mode 000 shuts out: nobody when run as root."""
        if os.geteuid() != 0:
            return [PKZIP]
        if shutil.which("setpriv") is None:
            self.skipTest("needs setpriv to run as another user")
        # The build tree may be closed to nobody: a copy of the program it can run.
        tools = tempfile.mkdtemp(prefix="pkzipbin")
        self.addCleanup(shutil.rmtree, tools)
        os.chmod(tools, 0o755)
        shutil.copy(PKZIP, tools)
        for dirpath, dirs, files in os.walk(self.root):
            for n in dirs + files:
                os.lchown(os.path.join(dirpath, n), 65534, 65534)
        os.chown(self.root, 65534, 65534)
        return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                os.path.join(tools, os.path.basename(PKZIP))]

    def test_one_bad_file_leaves_the_others_archived(self):
        # (what, host name of the odd file, its size, its mode, exit code, stored names)
        cases = [
            ("a file no one may read", "secret.txt", 3, 0o000, 18, [b"plain.txt"]),
            # Read by libzip as it writes, not by the workers.
            ("a large file no one may read", "secret.txt", 9 << 20, 0o000, 18, [b"plain.txt"]),
            ("a host name that is not UTF-8", b"bad\xffname.txt", 3, 0o644, 0, [b"bad\xffname.txt", b"plain.txt"]),
        ]
        for what, odd, size, mode, code, stored in cases:
            with self.subTest(what):
                for n in os.listdir(self.root):
                    os.remove(os.path.join(self.root, n))
                self.file("plain.txt", b"plain")
                oddpath = os.path.join(os.fsencode(self.root), os.fsencode(odd))
                with open(oddpath, "wb") as f:
                    f.write(b"o" * size)
                os.chmod(oddpath, mode)
                # The second run finds the entries the first one made and replaces them.
                for run in ("made", "replaced"):
                    r = subprocess.run(self.as_user() + ["B", "*.TXT"], cwd=self.root, env=self.env,
                                       capture_output=True, text=True, errors="replace", timeout=60)
                    self.assertEqual(r.returncode, code, run + ": " + r.stderr)
                    z = self.check_archive(os.path.join(self.root, "B.ZIP"))
                    # A name without the UTF-8 flag is its own bytes, read as code page 437.
                    names = sorted(i.filename.encode("utf-8" if i.flag_bits & 0x800 else "cp437")
                                   for i in z.infolist())
                    self.assertEqual(names, stored, run)
                    if code:
                        self.assertEqual(r.stderr.count("SECRET.TXT"), 1, r.stderr)

    def test_r_names_each_directory_it_cannot_read(self):
        # A directory shut (000) and one readable but not searchable (444), on the drive
        # and off it: each named, exit 18, the rest archived.
        off = tempfile.mkdtemp(prefix="pkzipoff")
        self.addCleanup(shutil.rmtree, off)
        for top in (os.path.join(self.root, "top"), os.path.join(off, "top")):
            for sub, mode in (("ok", 0o755), ("closed", 0o000), ("rx", 0o444)):
                path = os.path.join(top, sub)
                os.makedirs(path)
                with open(os.path.join(path, sub + ".txt"), "w") as f:
                    f.write(sub)
                os.chmod(path, mode)
        self.addCleanup(lambda: [os.chmod(os.path.join(off, "top", d), 0o755) for d in ("closed", "rx")])
        prog = self.as_user()
        os.chmod(off, 0o755)
        for dirpath, dirs, files in os.walk(off):
            for n in [dirpath] + [os.path.join(dirpath, m) for m in dirs + files]:
                if os.geteuid() == 0:
                    os.lchown(n, 65534, 65534)
        # (what, the names)
        cases = [("a directory on the drive", ["top"]), ("every file", ["*.*"]),
                 ("a directory off the drive", [os.path.join(off, "top")])]
        zpath = os.path.join(self.root, "B.ZIP")
        for what, names in cases:
            with self.subTest(what):
                r = subprocess.run(prog + ["-rp", "B", *names], cwd=self.root, env=self.env,
                                   capture_output=True, text=True, errors="replace", timeout=60)
                self.assertEqual(r.returncode, 18, r.stderr)
                for sub in ("closed", "rx"):
                    self.assertEqual(r.stderr.lower().count("top/%s" % sub) + r.stderr.lower().count("top\\%s" % sub),
                                     1, r.stderr)
                self.assertEqual(self.names(zpath), ["top/ok/ok.txt"])
                os.remove(zpath)

    def test_help_asked_for(self):
        for words in (["--help"], ["-h"], ["/?"]):
            with self.subTest(words[0]):
                r = self.pkzip(*words)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("Usage: PKZIP", r.stdout)

    def test_messages_name_the_program_as_it_was_run(self):
        # (the name run by, the one its messages give)
        cases = [("keepzip", "keepzip"), ("PKZIP.EXE", "PKZIP"), ("pkzip.exe", "PKZIP"), ("myzip", "myzip")]
        tools = tempfile.mkdtemp(prefix="pkzipnames")
        self.addCleanup(shutil.rmtree, tools)
        for run_as, shown in cases:
            with self.subTest(run_as):
                prog = os.path.join(tools, run_as)
                os.symlink(os.path.abspath(PKZIP), prog)
                r = self.run_prog(prog, "-v", "NONE")
                self.assertEqual(r.returncode, 13)
                self.assertTrue(r.stderr.startswith(shown + ": "), r.stderr)
                self.assertIn("Usage: %s [options]" % shown, self.run_prog(prog, "--help").stdout)
                os.remove(prog)

    def test_file_removed_after_keepup_listed_it(self):
        self.file("a.txt", b"a")
        self.file("b.txt", b"b")
        with open(os.path.join(self.root, "KEEPUP.DAT"), "w") as f:
            f.write("C:\\A.TXT\r\nC:\\B.TXT\r\n")
        os.remove(os.path.join(self.root, "b.txt"))
        r = self.pkzip("B", "@KEEPUP.DAT")
        self.assertEqual(r.returncode, 18)
        self.assertIn("B.TXT", r.stderr)
        self.assertEqual(self.names(os.path.join(self.root, "B.ZIP")), ["a.txt"])

    def left_out_and_the_rest_archived(self, r, odd, zpath):
        """A file that read other than listed is named and left out, exit 18; the other
        file is archived all the same: A.TXT, changed since the archive was made."""
        self.assertEqual(r.returncode, 18, r.stderr)
        self.assertIn(odd, r.stderr)
        z = self.check_archive(zpath)
        self.assertEqual(z.namelist(), ["a.txt"])
        self.assertEqual(z.read("a.txt"), b"changed")
        self.assertEqual(self.leftovers(self.root), [], "no temporary file stays")

    def test_a_file_longer_than_listed_is_left_out(self):
        # A kernel file lists as 0 bytes and reads as more, as a file that grew would.
        grown = "/proc/sys/kernel/ostype"
        if not os.path.isfile(grown) or os.stat(grown).st_size != 0:
            self.skipTest("needs " + grown + " listed as empty")
        self.file("a.txt", b"a")
        self.assertEqual(self.pkzip("B", "A.TXT").returncode, 0)
        zpath = os.path.join(self.root, "B.ZIP")
        before = self.bytes_of(zpath)
        env = dict(self.env, DOSDRIVE="/")  # the whole host as drive C:, the archive in C:\TMP\...
        for level in ("-e0", "-en"):
            with self.subTest(level):
                with open(zpath, "wb") as f:
                    f.write(before)
                self.file("a.txt", b"changed", mtime=time.time() + 10)
                r = self.run_prog(PKZIP, level, "B", "A.TXT", "C:\\PROC\\SYS\\KERNEL\\OSTYPE", env=env)
                self.left_out_and_the_rest_archived(r, "OSTYPE", zpath)

    def under_strace(self, paths, read):
        """The words that run a program with strace making read of paths what read says,
        and the environment for it."""
        if shutil.which("strace") is None:
            self.skipTest("needs strace to cut a read short")
        under = ["strace", "-f", "-qq", "-o", "/dev/null"]
        for path in paths:
            under += ["-P", path]
        under += ["-e", "trace=read", "-e", "inject=read:%s" % read]
        # LeakSanitizer cannot work under ptrace; ASan's other checks can.
        asan = self.env.get("ASAN_OPTIONS")
        return under, dict(self.env, ASAN_OPTIONS=(asan + ":" if asan else "") + "detect_leaks=0")

    def test_each_failure_in_a_rewrite_is_left_out_too(self):
        # The first large file fails on its third read, the second on every read after:
        # written once more without the first, the archive fails on the second, and is
        # written again without both. Each is named once; A.TXT is archived.
        first = self.file("big1.bin", os.urandom(1 << 16) * 144)
        second = self.file("big2.bin", os.urandom(1 << 16) * 144)
        self.file("a.txt", b"a")
        self.assertEqual(self.pkzip("B", "A.TXT").returncode, 0)
        zpath = os.path.join(self.root, "B.ZIP")
        before = self.bytes_of(zpath)
        for level in ("-e0", "-en"):
            with self.subTest(level):
                with open(zpath, "wb") as f:
                    f.write(before)
                self.file("a.txt", b"changed", mtime=time.time() + 10)
                under, env = self.under_strace([first, second], "error=EIO:when=3+")
                r = self.run_prog(*under, PKZIP, level, "B", "A.TXT", first, second, env=env)
                if "PTRACE" in r.stderr:
                    self.skipTest("strace cannot trace here: " + r.stderr.strip())
                self.left_out_and_the_rest_archived(r, "big1.bin", zpath)
                self.assertEqual([r.stderr.count(n) for n in ("big1.bin", "big2.bin")], [1, 1], r.stderr)
                self.assertIn("2 files or directories left out", r.stderr)

    def test_an_archive_that_cannot_be_written_after_a_rewrite_stays_as_it_was(self):
        # As above, and the pass without both large files cannot write the archive: a
        # file limit of 1 MB (SIGXFSZ ignored) stops it in a 2 MB file the others leave.
        first = self.file("big1.bin", os.urandom(1 << 16) * 144)
        second = self.file("big2.bin", os.urandom(1 << 16) * 144)
        third = self.file("c.bin", os.urandom(1 << 21))
        self.file("a.txt", b"a")
        self.assertEqual(self.pkzip("B", "A.TXT").returncode, 0)
        zpath = os.path.join(self.root, "B.ZIP")
        before = self.bytes_of(zpath)
        self.file("a.txt", b"changed", mtime=time.time() + 10)
        limited = ["bash", "-c", 'trap "" XFSZ; ulimit -f 1024; exec "$@"', "limited"]
        for level in ("-e0", "-en"):
            with self.subTest(level):
                under, env = self.under_strace([first, second], "error=EIO:when=3+")
                r = self.run_prog(*limited, *under, PKZIP, level, "B", "A.TXT", first, second, third, env=env)
                if "PTRACE" in r.stderr:
                    self.skipTest("strace cannot trace here: " + r.stderr.strip())
                self.assertNotIn(r.returncode, (0, 18), r.stderr)
                for name in ("big1.bin", "big2.bin"):
                    self.assertIn(name, r.stderr)
                self.assertEqual(self.bytes_of(zpath), before)
                self.assertEqual(self.leftovers(self.root), [], "no temporary file stays")

    def test_a_file_shorter_than_listed_is_left_out(self):
        # Read ahead: a kernel attribute lists as 4096 bytes and reads fewer, as a file
        # that shrank would. Streamed (a file above 8 MB): strace makes the third read
        # of the file find its end early, or fail; or the twentieth, once more of the
        # file has been written than is read ahead.
        shrunk = "/sys/kernel/mm/transparent_hugepage/enabled"
        big = self.file("big.bin", os.urandom(1 << 16) * 144)
        lists_longer = os.path.isfile(shrunk) and os.stat(shrunk).st_size == 4096 \
            and 0 < len(self.bytes_of(shrunk)) < 4096
        # (what, the file, what strace makes of one of its reads)
        cases = [("read ahead", shrunk, None), ("streamed", big, "retval=0:when=3"),
                 ("streamed, a read failing", big, "error=EIO:when=3"),
                 ("streamed, a read failing late", big, "error=EIO:when=20")]
        self.file("a.txt", b"a")
        self.assertEqual(self.pkzip("B", "A.TXT").returncode, 0)
        zpath = os.path.join(self.root, "B.ZIP")
        before = self.bytes_of(zpath)
        for what, path, read in cases:
            for level in ("-e0", "-en"):
                with self.subTest(what, level=level):
                    if path == shrunk and not lists_longer:
                        self.skipTest("needs " + shrunk + " listed longer than it reads")
                    under, env = self.under_strace([path], read) if read else ([], self.env)
                    with open(zpath, "wb") as f:
                        f.write(before)
                    self.file("a.txt", b"changed", mtime=time.time() + 10)
                    r = self.run_prog(*under, PKZIP, level, "B", "A.TXT", path, env=env)
                    if under and "PTRACE" in r.stderr:
                        self.skipTest("strace cannot trace here: " + r.stderr.strip())
                    self.left_out_and_the_rest_archived(r, os.path.basename(path), zpath)

    def test_read_only_and_damaged_archives_stay_as_they_are(self):
        self.file("a.txt", b"a")
        self.assertEqual(self.pkzip("B", "A.TXT").returncode, 0)
        zpath = os.path.join(self.root, "B.ZIP")
        os.chmod(zpath, 0o444)
        before = self.bytes_of(zpath)
        self.assertEqual(self.pkzip("B", "A.TXT").returncode, 15)
        self.assertEqual(self.bytes_of(zpath), before)
        os.chmod(zpath, 0o644)
        damaged = self.file("BAD.ZIP", b"PK\x03\x04 this is no archive" * 10)
        before = self.bytes_of(damaged)
        r = self.pkzip("BAD", "A.TXT")
        self.assertEqual(r.returncode, 3)
        self.assertIn("damaged", r.stderr)
        self.assertEqual(self.bytes_of(damaged), before)
        # An empty file is an archive without entries yet.
        empty = self.file("EMPTY.ZIP", b"")
        listed = self.pkzip("-v", "EMPTY")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stdout.split()[-1], "0", "no entries")
        self.assertEqual(self.pkzip("-v", "BAD").returncode, 3)
        self.assertEqual(self.pkzip("EMPTY", "A.TXT").returncode, 0)
        self.assertEqual(self.names(empty), ["a.txt"])
        self.assertEqual([n for n in os.listdir(self.root) if ".ZIP." in n.upper()], [])

    def test_an_archive_that_cannot_be_written_is_said_to_be_what_it_is(self):
        self.file("a.txt", b"a")
        os.makedirs(os.path.join(self.root, "D.ZIP"))
        ro = os.path.join(self.root, "ro")
        os.makedirs(ro)
        shutil.copy(self.file("old.zip", b"PK\x05\x06" + bytes(18)), os.path.join(ro, "old.zip"))
        self.file("ro.zip", b"PK\x05\x06" + bytes(18))
        prog = self.as_user()
        os.chmod(ro, 0o555)
        os.chmod(os.path.join(self.root, "ro.zip"), 0o444)
        # (what, the words, exit code, the message)
        cases = [
            ("a directory named as the archive", ["D.ZIP", "a.txt"], 3, "D.ZIP is a directory, not an archive"),
            ("a directory listed as the archive", ["-v", "D.ZIP"], 3, "D.ZIP is a directory, not an archive"),
            ("a new archive in a read-only directory", ["ro/new.zip", "a.txt"], 15, "cannot write in ro: "),
            ("an archive in a read-only directory", ["ro/old.zip", "a.txt"], 15, "cannot write in ro: "),
            ("a read-only archive", ["ro.zip", "a.txt"], 15, "the archive is read-only: ro.zip"),
        ]
        for what, words, code, said in cases:
            with self.subTest(what):
                r = subprocess.run(prog + words, cwd=self.root, env=self.env, capture_output=True, text=True,
                                   timeout=60)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertIn(said, r.stderr)
                self.assertNotIn("read-only" if code == 3 or "cannot" in said else "cannot", r.stderr)
        self.assertEqual(sorted(os.listdir(ro)), ["old.zip"])

    def test_ctrl_c_leaves_the_old_archive(self):
        self.file("a.txt", b"a")
        self.assertEqual(self.pkzip("B", "A.TXT").returncode, 0)
        zpath = os.path.join(self.root, "B.ZIP")
        before = self.bytes_of(zpath)
        with open(os.path.join(self.root, "big.bin"), "wb") as f:
            for _ in range(48):
                f.write(os.urandom(1 << 20))
        p = subprocess.Popen([PKZIP, "-ex", "B", "BIG.BIN"], cwd=self.root, env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.await_writing(p, self.root)
        p.send_signal(signal.SIGINT)
        _, err = p.communicate(timeout=120)
        self.assertEqual(p.returncode, 255, err)
        self.assertEqual(self.bytes_of(zpath), before)
        self.assertEqual(self.leftovers(self.root), [], "no temporary file stays")

    def test_a_stop_ends_the_run_at_once(self):
        # The archive's first entry is replaced by the last file named, after more than
        # the workers read ahead, and a streamed file keeps the writer busy: a stop while
        # it writes, one at the password and at the comment prompt, and one while -@
        # waits for names on a pipe left open, each by SIGINT and by SIGTERM.
        self.file("old.txt", b"old")
        self.assertEqual(self.pkzip("B", "OLD.TXT").returncode, 0)
        zpath = os.path.join(self.root, "B.ZIP")
        before = self.bytes_of(zpath)
        for i in range(5):
            self.file("new%d.bin" % i, os.urandom(7 << 20))
        with open(os.path.join(self.root, "big.bin"), "wb") as f:
            for _ in range(160):
                f.write(os.urandom(1 << 20))
        self.file("old.txt", b"changed", time.time() + 60)
        names = ["NEW%d.BIN" % i for i in range(5)] + ["BIG.BIN", "OLD.TXT"]
        for sig in (signal.SIGINT, signal.SIGTERM):
            prompts = {"at the password prompt": (["-s", "B", "OLD.TXT"], b"Password: "),
                       "at the comment prompt": (["-z", "B"], b'holding only ".": ')}
            for where in ("writing", "reading names", *prompts):
                with self.subTest(signal=sig.name, where=where):
                    if where in prompts:
                        import pty
                        args, prompt = prompts[where]
                        pid, fd = pty.fork()
                        if pid == 0:
                            os.chdir(self.root)
                            os.execve(PKZIP, [PKZIP, *args], self.env)
                        out = b""
                        while not out.endswith(prompt):
                            out += os.read(fd, 100)
                    else:
                        args = ["-ex", "B", *names] if where == "writing" else ["-@", "B"]
                        p = subprocess.Popen([PKZIP, *args], cwd=self.root, env=self.env, stdin=subprocess.PIPE,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                        if where == "reading names":
                            p.stdin.write(b"OLD.TXT\n")
                            p.stdin.flush()
                            time.sleep(0.5)
                        else:
                            self.await_writing(p, self.root)
                        pid = p.pid
                        p.returncode = 0  # reaped below, by its pid
                    os.kill(pid, sig)
                    sent = time.monotonic()
                    ended = None
                    while time.monotonic() - sent < 60 and ended is None:
                        done, status = os.waitpid(pid, os.WNOHANG)
                        ended = os.waitstatus_to_exitcode(status) if done == pid else None
                        time.sleep(0.02)
                    took = time.monotonic() - sent
                    if ended is None:
                        os.kill(pid, signal.SIGKILL)
                        os.waitpid(pid, 0)
                    if where in prompts:
                        os.close(fd)
                    else:
                        p.stdin.close()
                    self.assertEqual(ended, 255)
                    self.assertLess(took, 3, "ended within a second or two of the stop")
                    self.assertEqual(self.bytes_of(zpath), before)
                    self.assertEqual(self.leftovers(self.root), [], "no temporary file stays")

    def test_full_disk_leaves_the_old_archive(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("needs root and unshare for a small filesystem")
        script = (
            'set -e; mount -t tmpfs -o size=1m tmpfs "$1"; cd "$1"; '
            'echo a > a.txt; "$2" B A.TXT >/dev/null; cp B.ZIP old.zip; '
            'head -c 3000000 /dev/urandom > big.bin 2>/dev/null || true; '
            'set +e; "$2" -e0 B BIG.BIN 2>err; echo "rc=$?"; cmp B.ZIP old.zip && echo same; '
            'ls -a; cat err'
        )
        mnt = tempfile.mkdtemp(prefix="pkzipfull")
        try:
            env = dict(self.env, DOSDRIVE=mnt)
            r = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", mnt, os.path.abspath(PKZIP)],
                               env=env, capture_output=True, text=True, timeout=120)
            if "rc=" not in r.stdout:
                self.skipTest("no tmpfs here: " + r.stderr.strip())
            self.assertIn("rc=14", r.stdout, r.stdout + r.stderr)
            self.assertIn("same", r.stdout)
            self.assertNotRegex(r.stdout, r"B\.ZIP\.\w+", "no temporary file stays")
        finally:
            os.rmdir(mnt)


class Large(Drive):
    def test_more_than_65535_entries_use_zip64(self):
        count = 66000
        for d in range(66):
            base = os.path.join(self.root, "D%02d" % d)
            os.makedirs(base)
            for i in range(1000):
                with open(os.path.join(base, "F%04d.TXT" % i), "wb") as f:
                    f.write(b"%d" % i)
        r = self.pkzip("-rp", "B", "*.*")
        self.assertEqual(r.returncode, 0, r.stderr)
        z = self.check_archive(os.path.join(self.root, "B.ZIP"))
        self.assertEqual(len(z.infolist()), count)
        self.assertEqual(z.read("D65/F0999.TXT"), b"999")

    def test_an_archive_past_4_gb_is_listed(self):
        # One stored entry of 4.5 GB of zeros, its data a hole in a sparse file: zip64
        # sizes, and a central directory past 4 GB.
        size = 72 << 26
        if shutil.disk_usage(self.root).free < size + (1 << 30):
            self.skipTest("needs room for 4.5 GB should the filesystem not keep holes")
        zeros, crc = bytes(1 << 26), 0
        for _ in range(size >> 26):
            crc = zlib.crc32(zeros, crc)
        name, (time_, date) = b"huge.bin", (0, (14 << 9) | (6 << 5) | 1)
        sizes = struct.pack("<HHQQ", 1, 16, size, size)
        local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, time_, date, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                            len(name), len(sizes)) + name + sizes
        central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 0, time_, date, crc, 0xFFFFFFFF,
                              0xFFFFFFFF, len(name), len(sizes), 0, 0, 0, 0, 0) + name + sizes
        at = len(local) + size
        end64 = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 1, 1, len(central), at)
        locator = struct.pack("<IIQI", 0x07064B50, 0, at + len(central), 1)
        end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), 0xFFFFFFFF, 0)
        zpath = os.path.join(self.root, "BIG.ZIP")
        with open(zpath, "wb") as f:
            f.write(local)
            f.seek(at)
            f.write(central + end64 + locator + end)
        if os.stat(zpath).st_blocks * 512 > 1 << 30:
            self.skipTest("the filesystem keeps no holes")
        self.assertEqual(zipfile.ZipFile(zpath).getinfo("huge.bin").file_size, size, "a sound zip64 archive")
        r = self.pkzip("-v", "BIG.ZIP")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertRegex(r.stdout, r"\b%d  Stored +%d .* huge\.bin" % (size, size))


    def test_large_files_read_back_byte_for_byte(self):
        # Files above 8 MB are deflated in chunks of 256 KB: text on a chunk's edge and a
        # byte over it, and random bytes, at each level and encrypted, read back by
        # zipfile, unzip and 7z.
        chunk, streamed = 256 << 10, 8 << 20
        rng = random.Random(23)
        words = [bytes(rng.choices(b"abcdefghijklmnopqrstuvwxyz", k=rng.randint(2, 10))) for _ in range(3000)]
        text = b" ".join(rng.choices(words, k=(streamed + 6 * chunk) // 5))
        files = {"edge.txt": text[:streamed + 4 * chunk], "over.txt": text[:streamed + 4 * chunk + 1],
                 "random.bin": os.urandom(streamed + 3 * chunk + 77)}
        for name, data in files.items():
            self.file(name, data)
        zpath = os.path.join(self.root, "B.ZIP")
        seven = shutil.which("7z")
        # (option, the method of every entry, the password)
        for option, method, password in [("-e0", zipfile.ZIP_STORED, None), ("-es", zipfile.ZIP_DEFLATED, None),
                                         ("-en", zipfile.ZIP_DEFLATED, None), ("-ex", zipfile.ZIP_DEFLATED, None),
                                         ("-sSecret", zipfile.ZIP_DEFLATED, "Secret")]:
            with self.subTest(option):
                r = self.pkzip(option, "B", *[n.upper() for n in files])
                self.assertEqual(r.returncode, 0, r.stderr)
                pw = ["-P", password] if password else []
                t = subprocess.run(["unzip", "-tqq", *pw, zpath], capture_output=True, text=True)
                self.assertEqual(t.returncode, 0, t.stdout + t.stderr)
                if seven:
                    t = subprocess.run([seven, "t", "-p" + (password or ""), zpath], capture_output=True, text=True)
                    self.assertEqual(t.returncode, 0, t.stdout)
                z = zipfile.ZipFile(zpath)
                for name, data in files.items():
                    info = z.getinfo(name)
                    self.assertEqual(info.compress_type, method, name)
                    self.assertEqual(z.read(name, pwd=password and password.encode()), data, name)
                    out = subprocess.run(["unzip", "-p", *pw, zpath, name], capture_output=True).stdout
                    self.assertEqual(out, data, name + " from unzip")
                    if name.endswith(".txt") and method == zipfile.ZIP_DEFLATED:
                        self.assertLess(info.compress_size, info.file_size * 0.7, name)
                os.remove(zpath)

    def test_a_file_past_4_gb_is_deflated_with_zip64(self):
        # 4.5 GB and a byte of zeros, a hole in a sparse file, deflated at the fastest.
        size = (9 << 29) + 1
        if shutil.disk_usage(self.root).free < 1 << 30:
            self.skipTest("needs room for the archive")
        path = os.path.join(self.root, "huge.bin")
        with open(path, "wb") as f:
            f.truncate(size)
        if os.stat(path).st_blocks * 512 > 1 << 20:
            self.skipTest("the filesystem keeps no holes")
        r = self.pkzip("-es", "B", "HUGE.BIN")
        self.assertEqual(r.returncode, 0, r.stderr)
        zpath = os.path.join(self.root, "B.ZIP")
        t = subprocess.run(["unzip", "-tqq", zpath], capture_output=True, text=True)
        self.assertEqual(t.returncode, 0, t.stdout + t.stderr)
        zeros, crc = bytes(1 << 26), 0
        for _ in range(size >> 26):
            crc = zlib.crc32(zeros, crc)
        crc = zlib.crc32(bytes(size & ((1 << 26) - 1)), crc)
        info = zipfile.ZipFile(zpath).getinfo("huge.bin")
        self.assertEqual((info.file_size, info.CRC, info.compress_type), (size, crc, zipfile.ZIP_DEFLATED))


class Progress(Drive):
    def test_progress_line_only_on_a_terminal(self):
        self.file("a.txt", b"a" * 100000)
        r = self.pkzip("B", "A.TXT")
        self.assertNotIn("\r", r.stdout)
        for i in range(3000):
            self.file("many/f%04d.txt" % i, os.urandom(i % 300 * 37))
        code, out = self.on_terminal(["C", "A.TXT", "MANY\\*.*"])
        self.assertEqual(code, 0, out)
        self.assertIn(b"\r", out)
        # The line's last state before the summary is the totals.
        last = [part for part in out.split(b"\r") if b" files, " in part][-1]
        total_kb = (100000 + sum(i % 300 * 37 for i in range(3000))) >> 10
        self.assertIn(b"3001 of 3001 files, %d of %d KB" % (total_kb, total_kb), last)

    def test_a_large_file_counts_up_as_it_is_written(self):
        # 200 small files, then 320 MB that take a second or more to deflate at its most,
        # on eight processors too: the line moves within the large file, not only from
        # one file to the next.
        for i in range(200):
            self.file("small/f%03d.txt" % i, b"s" * 1024)
        with open(os.path.join(self.root, "big.bin"), "wb") as f:
            for _ in range(320):
                f.write(os.urandom(1 << 20))
        code, out = self.on_terminal(["-ex", "B", "SMALL\\*.*", "BIG.BIN"])
        self.assertEqual(code, 0, out)
        total = 200 + 320 * 1024
        within = set(int(kb) for kb in re.findall(rb"\r  200 of 201 files, (\d+) of %d KB" % total, out))
        self.assertGreaterEqual(len([kb for kb in within if 200 < kb < total]), 2, out[-300:])
        self.assertIn(b"201 of 201 files, %d of %d KB" % (total, total), out)

if __name__ == "__main__":
    unittest.main()
