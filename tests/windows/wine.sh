#!/usr/bin/env bash
# wine.sh PREFIX PROGRAM.exe ARGS...: runs a Windows console program under Wine's 64-bit
# loader, headless (no display, no debug output, no Mono or Gecko installer), in the
# Wine prefix PREFIX of the build tree. The first run makes the prefix (wineboot, some
# seconds), once, under a lock that parallel tests share; later runs start at once.
# The program's exit code is this script's.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
loader=/usr/lib/wine/wine64
if [ ! -e "$prefix/system.reg" ]; then
    mkdir -p "$(dirname "$prefix")"
    {
        flock 9
        if [ ! -e "$prefix/system.reg" ]; then
            "$loader" wineboot --init >/dev/null 2>&1 || true
            /usr/lib/wine/wineserver -w  # the prefix is written once its server has ended
            [ -e "$prefix/system.reg" ] || { echo "wine.sh: wineboot made no prefix in $prefix" >&2; exit 125; }
        fi
    } 9>"$prefix.lock"
fi
exec "$loader" "$@"
