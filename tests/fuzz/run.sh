#!/usr/bin/env bash
# Runs every fuzzer for a short time over a copy of its seed corpus, all side by side,
# and fails when one of them meets a crash, a sanitizer report or a broken invariant.
# The failing input is kept in build-fuzz/crashes/. Build first:
#   cmake --preset fuzz && cmake --build --preset fuzz
# FUZZ_SECONDS sets the time of each fuzzer (default 30).
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build-fuzz/bin
seconds=${FUZZ_SECONDS:-30}
crashes=build-fuzz/crashes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$crashes"

# Longest useful input: a 126-character tail, two 255-character variables, a directory
# and the machine bytes; a mask word and a path; one text.
declare -A max_len=([keepup]=800 [redater]=800 [mask]=520 [text]=260)
targets=(keepup redater mask text)
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$work/$t"
    cp tests/fuzz/corpus/"$t"/* "$work/$t/"
    "$bin/fuzz_$t" "$work/$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" \
        -timeout=10 -dict=tests/fuzz/tokens.dict -artifact_prefix="$crashes/$t-" \
        -print_final_stats=1 >"$work/$t.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
        echo "fuzz_$t: ${runs:-?} runs, no failure"
    else
        status=1
        echo "fuzz_$t FAILED:"
        grep -v -E '^#[0-9]+' "$work/$t.log" | tail -60
    fi
done
exit $status
