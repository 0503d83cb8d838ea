#!/usr/bin/env bash
# scenarios.sh WINE_SH PREFIX E2E_TESTS PROGRAM_DIR STANDIN [SHARD SHARDS]: the host scenario
# table (tests/scenarios/) through the Linux build's runner (E2E_TESTS, its e2e_tests), held
# to the Windows programs of PROGRAM_DIR (keepup.exe, ...) run under Wine, with the
# Windows stand-in PKZIP. The runner freezes each run's clock with faketime, which would
# freeze Wine's server too (a frozen server never makes a prefix): the server is started
# here first, on the real clock, in a prefix of its own that this script alone uses, and
# ended at the end. SHARD of SHARDS runs one part of the table (GoogleTest's sharding).
set -euo pipefail
wine_sh=$1 prefix=$2 tests=$3 programs=$4 standin=$5
export GTEST_SHARD_INDEX=${6:-0} GTEST_TOTAL_SHARDS=${7:-1}
prefix=$prefix-$GTEST_SHARD_INDEX
bash "$wine_sh" "$prefix" cmd /c exit 0 >/dev/null 2>&1 || true
export WINEPREFIX=$prefix WINEDEBUG=-all
# The server the prefix's making left behind ends by itself soon: this one stays, and
# the prefix's services start under it on the real clock too, by a first program.
/usr/lib/wine/wineserver -k 2>/dev/null || true
/usr/lib/wine/wineserver -w
/usr/lib/wine/wineserver -p
bash "$wine_sh" "$prefix" cmd /c exit 0 >/dev/null 2>&1 || true
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
E2E_TARGET=windows E2E_LAUNCHER="$(command -v bash) $wine_sh $prefix" E2E_PROGRAM_DIR=$programs \
    E2E_PROGRAM_SUFFIX=.exe E2E_STANDIN=$standin "$tests" --gtest_filter='Scenarios/*'
