#!/usr/bin/env bash
# Every configure preset generates a build that Ninja takes as well as Make (the other
# jobs build with Make), and the DOS preset builds with it: its host tools are custom
# commands, where a target named as its own output is an error to Ninja only. Each
# preset in a binary directory of its own, so that no build tree of Make's is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
presets=$(cmake --list-presets | sed -n 's/^  "\([^"]*\)".*/\1/p')
for preset in $presets; do
    cmake --preset "$preset" -G Ninja -B "$work/$preset" >/dev/null
    ninja -C "$work/$preset" -n >/dev/null  # reads every rule, runs none
done
ninja -C "$work/dos" -j "$(nproc)" >/dev/null
echo "every preset ($(echo $presets)) generates a Ninja build; the DOS preset builds with it"
