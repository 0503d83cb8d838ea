#!/usr/bin/env bash
# The benchmarks: builds the host programs, makes the trees once in build-bench/ and
# prints the table of bench/bench.py (with the DOS rows: build-dos/ under DOSBox-X).
# Not part of the tests: its figures are timings.
#   BENCH_ROUNDS=N   runs per side of each comparison (default 5)
#   BENCH_FRESH=1    makes the trees again
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build-bench

cmake --preset default >/dev/null
cmake --build build -j "$(nproc)" --target keepup redater pkzip >/dev/null

# The DOS rows run under DOSBox-X (tests/dos's npm package); bench.py skips them, and
# says why, when node, mtools, the emulator or a fresh DOS build are missing.
export BENCH_DOS_SKIP=""
if ! command -v node >/dev/null || ! command -v npm >/dev/null || ! command -v mcopy >/dev/null; then
    BENCH_DOS_SKIP="needs node, npm and mtools"
elif ! { cmake --preset dos && cmake --build build-dos -j "$(nproc)"; } >/dev/null 2>&1; then
    BENCH_DOS_SKIP="the DOS build failed (cmake --preset dos)"
elif [[ ! -d tests/dos/node_modules/emulators ]] &&
     ! (cd tests/dos && npm ci --no-audit --no-fund --loglevel=error); then
    BENCH_DOS_SKIP="DOSBox-X could not be installed (npm ci in tests/dos)"
fi

mkdir -p "$work"
make_tree() {  # name files dirs
    if [[ -n "${BENCH_FRESH:-}" || ! -f "$work/$1.done" ]]; then
        rm -rf "${work:?}/$1" "$work/$1.done"
        echo "making $1: $2 files in $3 directories" >&2
        python3 bench/gentree.py "$work/$1" "$2" "$3"
        touch "$work/$1.done"
    fi
}
make_tree t10k 10000 5000
make_tree t100k 100000 5000
make_tree t1m 1000000 5000
# The archiver's large files: six text files of 48 MB.
if [[ -n "${BENCH_FRESH:-}" || ! -f "$work/large.done" ]]; then
    rm -rf "${work:?}/large" "$work/large.done"
    echo "making large: 6 text files of 48 MB" >&2
    python3 bench/gentext.py "$work/large" 6 48
    touch "$work/large.done"
fi

# Both sides convert stamps to local time; with TZ unset glibc checks /etc/localtime at
# every conversion in find(1), which would measure that instead of the walk.
export TZ=${TZ:-UTC}
python3 bench/bench.py "$root/build/bin" "$work"
