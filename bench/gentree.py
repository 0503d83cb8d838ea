#!/usr/bin/env python3
"""Makes the benchmark tree: FILES files spread over DIRS directories under ROOT.

The directories form a tree ten wide (directory i sits in directory (i - 1) // 10), so
the walk meets several levels. Names mix upper-case 8.3 names, lower-case 8.3 names
and long names that the host layer shows under ~N aliases; every name ending in .txt
(any case) keeps TXT as its DOS extension, so "*.TXT" in REDATER and -iname '*.txt'
in find select the same files. Stamps spread from 1985 to 2025, files are 0 to 4 KB.
The same arguments always make the same tree.

usage: gentree.py ROOT FILES DIRS
"""
import os
import random
import sys

EXTS = ["txt", "TXT", "dat", "C", "exe", "doc", "Txt"]
LONG_WORDS = ["report", "quarterly summary", "notes", "draft-version", "backup copy", "index"]


def dir_name(i, rng):
    kind = i % 3
    if kind == 0:
        return "D%05d" % i
    if kind == 1:
        return "sub%04d" % (i % 10000)
    return "Project Folder %d" % i


def file_name(i, rng):
    ext = EXTS[i % len(EXTS)]
    kind = i % 4
    if kind == 0:
        return "F%07d.%s" % (i, ext.upper())
    if kind == 1:
        return "f%06d.%s" % (i % 1000000, ext.lower())
    return "%s %d.%s" % (rng.choice(LONG_WORDS), i, ext)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    root, files, dirs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(files * 7919 + dirs)
    os.makedirs(root, exist_ok=True)
    paths = [root]
    for i in range(1, dirs):
        path = os.path.join(paths[(i - 1) // 10], dir_name(i, rng))
        os.mkdir(path)
        paths.append(path)
    first = 473385600   # 1985-01-01
    last = 1735689600   # 2025-01-01
    payload = b"0123456789abcdef" * 256
    for i in range(files):
        path = os.path.join(paths[i % dirs], file_name(i, rng))
        with open(path, "wb") as f:
            f.write(payload[: rng.randrange(0, 4096)])
        t = rng.randrange(first, last)
        os.utime(path, (t, t))


if __name__ == "__main__":
    main()
