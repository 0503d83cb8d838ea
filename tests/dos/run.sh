#!/bin/sh
# The DOS end-to-end suite in one command:  tests/dos/run.sh [BUILD-DOS] [NAME...]
# Installs the pinned emulator with "npm ci" (nothing else), checks the executables'
# headers and runs the scenarios under DOSBox-X. Needs node, npm, mtools, dosfstools.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build-dos}" && pwd)
[ $# -gt 0 ] && shift
cd "$here"
npm ci --no-audit --no-fund --loglevel=error
node header.js "$build"
exec node e2e.js --bin "$build/bin" --jobs "${DOS_JOBS:-6}" "$@"
