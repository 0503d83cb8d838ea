#!/usr/bin/env bash
# What the project is for, on a small sample drive made afresh in build/demo: KEEPUP
# queues the files changed today and runs the archiver beside it, which leaves a real
# BACKUP.ZIP; the archiver's own -v lists it.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/bin
drive=$PWD/build/demo
rm -rf "$drive"
mkdir -p "$drive/docs" "$drive/src/Old Stuff"
printf 'Minutes of the meeting\n' >"$drive/docs/Meeting Notes.txt"
printf 'Read me first\n' >"$drive/docs/readme.txt"
printf 'int main(void) { return 0; }\n' >"$drive/src/main.c"
printf 'old code\n' >"$drive/src/Old Stuff/legacy.c"
printf 'old notes\n' >"$drive/docs/1994.txt"
touch -d '1994-06-01 12:00' "$drive/src/Old Stuff/legacy.c" "$drive/docs/1994.txt"

cd "$drive"
echo "== keepup BACKUP /G   (drive C: is $drive; today's files only)"
DOSDRIVE=$drive "$bin/keepup" BACKUP /G
echo "== pkzip.exe -v BACKUP"
DOSDRIVE=$drive "$bin/pkzip.exe" -v BACKUP
