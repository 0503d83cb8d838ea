#!/usr/bin/env python3
"""Measures the host programs against find(1) and touch(1) on generated trees and
prints one table. Run through bench/run.sh, which builds the programs and the trees.

usage: bench.py BIN_DIR WORK_DIR
  BIN_DIR   holds keepup, redater and pkzip.exe
  WORK_DIR  holds the trees t10k, t100k and t1m (made by gentree.py), the large
            files (large/, made by gentext.py) and scratch files

BENCH_ROUNDS (default 5) sets how many times each side of a comparison runs; the two
sides take turns, so that both see the same state of the page cache. Every host row is
measured on all the processors this process may use and again on two of them (both
sides under taskset).
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

BOUND_DOS, BOUND_HOST = "/D01/01/90", "1990-01-01"
# The goals, on all the processors allowed and on two of them: KEEPUP's walk at most
# this part of find's time, REDATER's of find and touch.
KEEPUP_GOAL = {"": 0.35, ", 2 cores": 0.55}
REDATER_GOAL = {"": 0.7, ", 2 cores": 0.7}


def core_modes():
    """(label, command prefix) for each processor set: all allowed, then the first two
    of them, where taskset and two processors are there."""
    allowed = sorted(os.sched_getaffinity(0))
    modes = [("", [])]
    if shutil.which("taskset") is not None and len(allowed) >= 2:
        modes.append((", 2 cores", ["taskset", "-c", "%d,%d" % tuple(allowed[:2])]))
    return modes
STAMP_DOS, STAMP_HOST = ["/D01/02/03", "/T12:00"], "2003-01-02 12:00"


def run(cmd, cwd=None, env=None, out=os.devnull):
    with open(out, "wb") as f:
        started = time.perf_counter()
        rc = subprocess.call(cmd, cwd=cwd, env=env, stdout=f, stderr=subprocess.DEVNULL)
        took = time.perf_counter() - started
    if rc != 0:
        sys.exit("%s ended with %d" % (" ".join(cmd), rc))
    return took


class Tree:
    def __init__(self, root, bins, work):
        # A tree may be a link to one made elsewhere: find(1) does not follow a link it
        # is given as the place to start.
        root = os.path.realpath(root)
        self.root, self.work = root, work
        self.env = dict(os.environ, DOSDRIVE=root)
        self.keepup = [os.path.join(bins, "keepup"), "/L", "/G", BOUND_DOS]
        self.redater = [os.path.join(bins, "redater"), "*.TXT", "/G"] + STAMP_DOS
        self.find = ["find", root, "-newermt", BOUND_HOST, "-type", "f",
                     "-printf", "%p %TD %TH:%TM %s\n"]
        self.touch = ["find", root, "-iname", "*.txt", "-type", "f",
                      "-exec", "touch", "-d", STAMP_HOST, "{}", "+"]
        self.files = sum(len(f) for _, _, f in os.walk(root))
        self.dirs = sum(1 for _ in os.walk(root))
        self.prefix = []

    def scratch(self, name):
        return os.path.join(self.work, name)

    def ours(self, cmd, **kw):
        return run(cmd, cwd=self.root, env=self.env, **kw)

    def pinned(self, prefix):
        """The same tree with every command run under prefix (taskset, or nothing)."""
        other = Tree.__new__(Tree)
        other.__dict__.update(self.__dict__)
        for name in ("keepup", "redater", "find", "touch"):
            setattr(other, name, prefix + getattr(self, name))
        other.prefix = prefix
        return other


def remove(*paths):
    for path in paths:
        if os.path.exists(path):
            os.remove(path)


def versus(tree, ours, theirs, rounds, theirs_cwd=None, fresh=lambda: None):
    """Median times of both sides, taking turns, theirs run in theirs_cwd and fresh()
    before each turn; one unmeasured turn first, so that neither side's first round pays
    for the other's cold caches or its own."""
    a, b = [], []
    for turn in range(rounds + 1):
        fresh()
        took_a = tree.ours(ours, out=tree.scratch("ours.out"))
        took_b = run(theirs, cwd=theirs_cwd, out=tree.scratch("theirs.out"))
        if turn > 0:
            a.append(took_a)
            b.append(took_b)
    return statistics.median(a), statistics.median(b)


def count_lines(path, prefix):
    with open(path, "rb") as f:
        return sum(1 for line in f if line.startswith(prefix))


def syscalls(tree, cmd, ours):
    """Calls by name of one run under strace -c -f."""
    log = tree.scratch("strace.txt")
    full = ["strace", "-c", "-f", "-o", log] + cmd
    if ours:
        tree.ours(full, out=tree.scratch("ours.out"))
    else:
        run(full, out=tree.scratch("theirs.out"))
    calls = {}
    with open(log) as f:
        for line in f:
            m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$", line)
            if m:
                calls[m.group(2)] = int(m.group(1))
    return calls


def max_rss_kb(tree, cmd):
    log = tree.scratch("rss.txt")
    tree.ours(["/usr/bin/time", "-f", "%M", "-o", log] + cmd, out=tree.scratch("ours.out"))
    with open(log) as f:
        return int(f.read().split()[-1])


DIR_CALLS = ("openat", "getdents64", "close", "fcntl", "dup", "fstat")
META_CALLS = ("newfstatat", "statx", "lstat", "stat")


def profile(calls, tree):
    entries = tree.files + tree.dirs
    total = sum(calls.values())
    meta = sum(calls.get(c, 0) for c in META_CALLS)
    dirs = sum(calls.get(c, 0) for c in DIR_CALLS)
    return ("%.2f total/entry: %.2f stat, %.2f write per entry; %.1f dir calls (open, read, close) per dir"
            % (total / entries, meta / entries, calls.get("write", 0) / entries, dirs / tree.dirs))


def archiver_rows(tree, bins, rounds, cores=""):
    """pkzip.exe against zip -@ on the same files at the same level, taking turns, each
    into a new archive; then its peak memory against the size of the files."""
    pkzip = os.path.join(bins, "pkzip.exe")
    if shutil.which("zip") is None:
        return [("pkzip.exe vs zip -@%s" % cores, "skipped: needs zip", "")]
    listed = tree.scratch("queued.txt")
    tree.ours(tree.keepup, out=listed)
    with open(listed, "rb") as f:
        dos = [m.group(1).decode() for m in re.finditer(rb"QUEUE: (\S+)\s+D:", f.read())]
    # The archiver takes DOS paths: its list and archive lie at the root of the drive.
    dos_list = os.path.join(tree.root, "BENCH.LST")
    with open(dos_list, "w") as f:
        f.write("\r\n".join(dos) + "\r\n")
    ours_zip, theirs_zip = os.path.join(tree.root, "BENCH.ZIP"), tree.scratch("theirs.zip")
    # zip -@ gets the host names of the same files: the names pkzip -P stored.
    remove(ours_zip)
    tree.ours([pkzip, "-P", "-e0", "C:\\BENCH.ZIP", "@C:\\BENCH.LST"])
    import zipfile
    host_list = tree.scratch("host.lst")
    with zipfile.ZipFile(ours_zip) as z, open(host_list, "w") as f:
        f.write("".join(n + "\n" for n in z.namelist()))
    rows = []
    for label, ours_level, zip_level in (("normal", "-en", "-6"), ("store", "-e0", "-0")):
        ours_cmd = tree.prefix + [pkzip, "-P", ours_level, "C:\\BENCH.ZIP", "@C:\\BENCH.LST"]
        theirs_cmd = tree.prefix + ["sh", "-c", "zip -q %s -@ '%s' < '%s'" % (zip_level, theirs_zip, host_list)]
        # Each turn writes a new archive on both sides.
        ta, tb = versus(tree, ours_cmd, theirs_cmd, rounds, tree.root, lambda: remove(ours_zip, theirs_zip))
        rows.append(("pkzip.exe %s vs zip %s -@, %d files%s" % (ours_level, zip_level, len(dos), cores),
                     "%.3f s vs %.3f s: ratio %.2f; archives %d vs %d bytes"
                     % (ta, tb, ta / tb, os.path.getsize(ours_zip), os.path.getsize(theirs_zip)),
                     "met" if ta <= tb else "MISSED"))
        if label == "normal":
            # Peak memory of the same runs (goal: at most twice zip's), medians of 3.
            def peak(cmd):
                kb = []
                for _ in range(3):
                    remove(ours_zip, theirs_zip)
                    kb.append(max_rss_kb(tree, cmd))
                return statistics.median(kb)
            ra, rb = peak(ours_cmd), peak(theirs_cmd)
            rows.append(("  max RSS pkzip.exe %s vs zip %s -@%s" % (ours_level, zip_level, cores),
                         "%d KB vs %d KB: ratio %.2f (goal 2.00)" % (ra, rb, ra / rb),
                         "met" if ra <= 2 * rb else "MISSED"))
    # Peak memory: one file of 16 MB against one of 256 MB.
    rss = {}
    block = os.urandom(1 << 20)
    for mb in (16, 256):
        name = "BIG%d.BIN" % mb
        path = os.path.join(tree.root, name.lower())
        with open(path, "wb") as f:
            for _ in range(mb):
                f.write(block)
        remove(ours_zip)
        rss[mb] = max_rss_kb(tree, tree.prefix + [pkzip, "-ef", "C:\\BENCH.ZIP", name])
        os.remove(path)
    rows.append(("max RSS pkzip.exe, one file of 16 MB vs 256 MB%s" % cores,
                 "%d KB vs %d KB" % (rss[16], rss[256]), "met" if rss[256] <= rss[16] * 1.05 + 256 else "MISSED"))
    remove(ours_zip, theirs_zip, dos_list)
    return rows


def large_file_rows(tree, bins, rounds, cores="", prefix=()):
    """pkzip.exe against zip on the large files (above the size that is read ahead whole,
    so deflated in chunks on every processor), at normal and at store, each into a new
    archive; pigz -6 on the same files beside zip -6. prefix (taskset) runs all three
    sides on fewer processors; the goal at normal is 0.45 of zip's time on all of them,
    0.7 on two."""
    if shutil.which("zip") is None:
        return [("pkzip.exe vs zip, large files", "skipped: needs zip", "")]
    pkzip, prefix = os.path.join(bins, "pkzip.exe"), list(prefix)
    names = sorted(n for n in os.listdir(tree.root) if n.endswith(".txt"))
    mb = sum(os.path.getsize(os.path.join(tree.root, n)) for n in names) >> 20
    ours_zip, theirs_zip = os.path.join(tree.root, "LARGE.ZIP"), tree.scratch("large.zip")
    fresh = lambda: remove(ours_zip, theirs_zip)
    rows = []
    for label, ours_level, zip_level, goal in (("normal", "-en", "-6", 0.7 if prefix else 0.45),
                                               ("store", "-e0", "-0", 0.6)):
        ours_cmd = prefix + [pkzip, ours_level, "C:\\LARGE.ZIP", "*.TXT"]
        theirs_cmd = prefix + ["zip", "-q", zip_level, theirs_zip] + names
        ta, tb = versus(tree, ours_cmd, theirs_cmd, rounds, tree.root, fresh)
        rows.append(("pkzip.exe %s vs zip %s, %d files, %d MB%s" % (ours_level, zip_level, len(names), mb, cores),
                     "%.3f s vs %.3f s: ratio %.2f (goal %.2f); archives %d vs %d bytes"
                     % (ta, tb, ta / tb, goal, os.path.getsize(ours_zip), os.path.getsize(theirs_zip)),
                     "met" if ta <= tb * goal else "MISSED"))
    if shutil.which("pigz") is None:
        rows.append(("  pigz -6 vs zip -6, large files", "skipped: needs pigz", ""))
    else:
        pigz_cmd = prefix + ["sh", "-c", "pigz -6 -c %s > '%s'" % (" ".join(names), theirs_zip + ".gz")]
        zip_cmd = prefix + ["zip", "-q", "-6", theirs_zip] + names
        tp, tz = versus(tree, pigz_cmd, zip_cmd, rounds, tree.root, fresh)
        rows.append(("  pigz -6 vs zip -6, same files%s" % cores,
                     "%.3f s vs %.3f s: ratio %.2f; output %d bytes"
                     % (tp, tz, tp / tz, os.path.getsize(theirs_zip + ".gz")), ""))
        remove(theirs_zip + ".gz")
    fresh()
    return rows


def dos_measure(root):
    """The figures of bench/dos.js under DOSBox-X, or the reason they are missing
    (BENCH_DOS_SKIP: one that run.sh found)."""
    if os.environ.get("BENCH_DOS_SKIP"):
        return None, "skipped: %s" % os.environ["BENCH_DOS_SKIP"]
    missing = [t for t in ("node", "mcopy", "mkfs.fat") if shutil.which(t) is None]
    if missing:
        return None, "skipped: needs %s" % ", ".join(missing)
    if not os.path.isdir(os.path.join(root, "tests", "dos", "node_modules", "emulators")):
        return None, "skipped: DOSBox-X not installed (npm ci in tests/dos)"
    bins = os.path.join(root, "build-dos", "bin")
    if not all(os.path.exists(os.path.join(bins, f)) for f in ("KEEPUP.EXE", "RUN.EXE", "PKZIP.EXE")):
        return None, "skipped: build-dos/ not built (cmake --preset dos)"
    done = subprocess.run(["node", os.path.join(root, "bench", "dos.js"), bins],
                          capture_output=True, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        return None, "FAILED: %s" % (done.stderr.strip().splitlines() or ["no output"])[0]
    return json.loads(done.stdout), None


def dos_rows(root):
    rows = []
    bins = os.path.join(root, "build-dos", "bin")
    for exe in ("KEEPUP.EXE", "REDATER.EXE"):
        path = os.path.join(bins, exe)
        size = "%d bytes" % os.path.getsize(path) if os.path.exists(path) else "not built (cmake --preset dos)"
        rows.append(("DOS: %s size" % exe, size, ""))
    got, why = dos_measure(root)
    if got is None:
        rows.append(("DOS: KEEPUP resident during PKZIP", why, ""))
        rows.append(("DOS: directories queued in 640 KB vs ideal", why, ""))
        return rows

    mem = got["memory"]
    free = mem["largest"] * 16
    rows.append(("DOS: KEEPUP resident during PKZIP",
                 "%d vs %d paragraphs load block (image + minimum); PKZIP got %d paragraphs = %d bytes free"
                 % (mem["kept"], mem["block"], mem["largest"], free),
                 "met" if mem["kept"] <= mem["block"] else "MISSED"))

    # Measured at small heaps; a capacity of exactly floor(heap / node) at each one
    # means no per-node overhead and no fixed cost, so it scales to any heap.
    node = got["nodeBytes"]
    points = got["capacity"]
    linear = all(p["queued"] == p["heap"] // node for p in points)
    if linear:
        extrapolated = free // node
    else:  # the measured bytes per node between the smallest and the largest heap
        a, b = points[0], points[-1]
        per_node = (b["heap"] - a["heap"]) / (b["queued"] - a["queued"])
        extrapolated = int(b["queued"] + (free - b["heap"]) / per_node)
    rows.append(("DOS: directories queued in 640 KB vs ideal",
                 "%d vs %d ideal (%d free bytes / %d-byte nodes; extrapolated from the measured linear capacity)"
                 % (extrapolated, free // node, free, node),
                 "met" if extrapolated == free // node else "MISSED"))
    for p in points:
        rows.append(("  queued in a %d-byte heap" % p["heap"],
                     "%d vs %d ideal (measured)" % (p["queued"], p["heap"] // node),
                     "" if p["queued"] == p["heap"] // node else "DIFFER"))
    return rows


def walk_rows(big, rounds, cores):
    """KEEPUP and REDATER against find and find+touch on the large tree."""
    rows = []
    wanted = int(subprocess.check_output(
        "find '%s' -iname '*.txt' -type f | wc -l" % big.root, shell=True))
    k, f = versus(big, big.keepup, big.find, rounds)
    queued, found = count_lines(big.scratch("ours.out"), b"QUEUE: "), count_lines(big.scratch("theirs.out"), b"/")
    rows.append(("KEEPUP /L /G vs find -newermt -printf%s" % cores,
                 "%.3f s vs %.3f s: ratio %.2f (goal %.2f)" % (k, f, k / f, KEEPUP_GOAL[cores]),
                 "met" if k <= f * KEEPUP_GOAL[cores] else "MISSED"))
    if queued != found:
        rows.append(("  files listed", "%d vs %d" % (queued, found), "DIFFER"))

    r, t = versus(big, big.redater, big.touch, rounds)
    touched = count_lines(big.scratch("ours.out"), b"TOUCHED: ")
    rows.append(("REDATER *.TXT /G vs find -iname -exec touch%s" % cores,
                 "%.3f s vs %.3f s: ratio %.2f (goal %.2f)" % (r, t, r / t, REDATER_GOAL[cores]),
                 "met" if r <= t * REDATER_GOAL[cores] else "MISSED"))
    if touched != wanted:
        rows.append(("  files stamped", "%d vs %d" % (touched, wanted), "DIFFER"))
    return rows, wanted


def syscall_rows(big, wanted, cores):
    rows = []
    for name, ours, theirs in (("KEEPUP", big.keepup, big.find), ("REDATER", big.redater, big.touch)):
        mine = syscalls(big, ours, True)
        other = syscalls(big, theirs, False)
        stats = sum(mine.get(c, 0) for c in META_CALLS)
        # A few more at start-up (the drive's path, the loader).
        if name == "KEEPUP":
            # One per entry: each file and directory in its parent, and ".." in each
            # directory; "." and the directory itself share one fstat.
            limit, per = big.files + big.dirs * 3 + 50, "entry"
            mine_per = stats / (big.files + big.dirs)
        else:
            # One per stamped file (the search's, which its stamp then relies on) and one per
            # directory (in its parent: a mount point?).
            limit, per = wanted + big.dirs + 50, "stamped file + dir"
            mine_per = stats / (wanted + big.dirs)
        rows.append(("syscalls %s%s" % (name, cores), profile(mine, big), ""))
        rows.append(("  metadata calls %s" % name,
                     "%d = %.2f per %s (goal at most %d)" % (stats, mine_per, per, limit),
                     "met" if stats <= limit else "MISSED"))
        rows.append(("  same tree, %s" % ("find" if name == "KEEPUP" else "find+touch"),
                     profile(other, big), ""))
    return rows


def memory_rows(trees, cores):
    """Peak memory of each program on every tree: flat from the smallest to the largest."""
    rows = []
    for name, which in (("KEEPUP", "keepup"), ("REDATER", "redater")):
        rss = [max_rss_kb(t, getattr(t, which)) for t in trees]
        rows.append(("max RSS %s, %s files%s" % (name, " / ".join("{:,}".format(t.files) for t in trees), cores),
                     " / ".join("%d KB" % kb for kb in rss),
                     "met" if max(rss) <= min(rss) * 1.05 + 256 else "MISSED"))
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    bins, work = sys.argv[1], sys.argv[2]
    rounds = int(os.environ.get("BENCH_ROUNDS", "5"))
    trees = [Tree(os.path.join(work, name), bins, work) for name in ("t10k", "t100k", "t1m")]
    small, big = trees[0], trees[1]
    large = Tree(os.path.join(work, "large"), bins, work)
    rows = []

    modes = core_modes()
    if len(modes) == 1:
        rows.append(("rows on 2 cores", "skipped: needs taskset and 2 processors", ""))
    for cores, prefix in modes:
        pinned = [t.pinned(prefix) for t in trees]
        walked, wanted = walk_rows(pinned[1], rounds, cores)
        rows += walked
        rows += syscall_rows(pinned[1], wanted, cores)
        rows += memory_rows(pinned, cores)
        rows += archiver_rows(pinned[0], bins, rounds, cores)
        rows += large_file_rows(large, bins, rounds, cores, prefix)

    rows += dos_rows(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

    print("tree: %d files in %d directories (%s); %d rounds, medians; TZ=%s; processors %s"
          % (big.files, big.dirs, big.root, rounds, os.environ.get("TZ", ""),
             ",".join(str(c) for c in sorted(os.sched_getaffinity(0)))))
    width = max(len(r[0]) for r in rows)
    for what, figure, goal in rows:
        print("%-*s  %-80s %s" % (width, what, figure, goal))


if __name__ == "__main__":
    main()
