#!/usr/bin/env bash
# Every test: installs what the tests need, builds both targets and runs the host
# suite (unit and end-to-end tests through CTest) and the DOS suite (the real .EXE
# files on FAT images under the emulator).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh build test dos
jobs=$(nproc)

echo "== host build and tests"
cmake --preset default -DBUILD_TESTING=ON >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

echo "== DOS build and tests"
cmake --preset dos >/dev/null
cmake --build --preset dos -j "$jobs"
bash tests/dos/run.sh
