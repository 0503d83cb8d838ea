#!/bin/sh
# The DOS end-to-end suite in one command:
#   tests/dos/run.sh [BUILD-DOS] [--emulator dosbox-x|dosbox|freedos] [NAME...]
# Installs the pinned DOSBox-X with "npm ci" (nothing else), checks the executables'
# headers and the distribution archive (dist.js) and runs the scenarios under DOSBox-X,
# under Debian's DOSBox 0.74 and on FreeDOS under QEMU; --emulator picks one. Needs
# node, npm, mtools, dosfstools, dosbox, unzip, qemu-system-x86 and the FreeDOS boot
# floppy of ../shared/freedos (or the one FREEDOS_FLOPPY names; without it the FreeDOS
# target is skipped with that line).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../../build-dos
if [ $# -gt 0 ] && [ -d "$1" ]; then
    build=$1
    shift
fi
build=$(cd "$build" && pwd)
cd "$here"
npm ci --no-audit --no-fund --loglevel=error
node header.js "$build"
node dist.js "$build"
exec node e2e.js --bin "$build/bin" --jobs "${DOS_JOBS:-6}" "$@"
