#!/usr/bin/env bash
# Every test: installs what the tests need, builds both targets and runs the host
# suite (unit and end-to-end tests through CTest), the Windows build's tests under Wine
# with its release archive, the same suite under ASan and UBSan,
# the fuzzers for a short time, and the DOS suite (the real .EXE files on FAT images
# under the emulator); every preset is generated for Ninja too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh build test fuzz dos
# The DOS suite's emulator runs under Node.js; a machine without it gets Debian's.
command -v npm >/dev/null || bash scripts/install-packages.sh node
# A peer's test data: the archives of libzip's regression suite.
bash scripts/fetch-peer-archives.sh
jobs=$(nproc)

echo "== host build and tests"
cmake --preset default -DBUILD_TESTING=ON >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs" --timeout 300

# The Windows programs' tests run under Wine, some through the host build's scenario
# runner (so after it); the Wine tests run in parallel, a few minutes in all.
echo "== Windows build and tests under Wine"
bash scripts/install-packages.sh windows
bash scripts/build-libzip-mingw.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs" --timeout 300

echo "== host tests under ASan and UBSan"
cmake --preset asan -DBUILD_TESTING=ON >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" --timeout 300

echo "== fuzzers"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
bash tests/fuzz/run.sh

echo "== DOS build and tests"
cmake --preset dos -DBUILD_TESTING=ON >/dev/null
cmake --build --preset dos -j "$jobs"
bash tests/dos/run.sh

echo "== every preset with Ninja"
bash scripts/check-ninja.sh

echo "== the main job without Node.js"
bash scripts/check-main-job.sh
