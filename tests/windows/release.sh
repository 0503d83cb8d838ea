#!/usr/bin/env bash
# release.sh MKZIP ZIP STAMP MANIFEST [WINE_SH PREFIX]: the Windows release archive as built is the one
# mkzip writes again from the same manifest in another time zone and umask; Linux's
# unzip tests it and finds the manifest's entries in its order, each stamped with the
# release moment and without extra fields, every program's PE header dated so too,
# and every text in CR LF. Given Wine, KEEPUP.EXE unpacked from it backs up a tree
# through the PKZIP.EXE beside it, with no PATH or configuration to find it by.
set -euo pipefail
mkzip=$1 zip=$2 stamp=$3 manifest=$4 wine_sh=${5:-} prefix=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "release.sh: $*" >&2; exit 1; }

(umask 077 && TZ=Pacific/Kiritimati "$mkzip" "$work/again.zip" "$stamp" "$manifest")
cmp "$zip" "$work/again.zip" || fail "a second build gives other bytes"
unzip -tq "$zip" || fail "unzip finds the archive damaged"

names=$(cut -d' ' -f1 "$manifest")
[ "$(unzip -Z1 "$zip")" = "$names" ] || fail "entries $(unzip -Z1 "$zip" | tr '\n' ' '), expected $(echo $names)"
want=$(echo "$stamp" | tr -d ':-' | tr ' ' '.')
unzip -ZT "$zip" | awk -v w="$want" 'NF > 7 && $0 !~ /^Archive|^Zip file|^[0-9]+ files/ && $7 != w { bad = 1; print "stamped " $7 ", expected " w ": " $NF }
                                       END { exit bad }' >&2 || fail "an entry is not stamped with the release moment"
if unzip -Zv "$zip" | grep -E 'length of extra field: +[1-9]' >&2; then
    fail "an entry has extra fields"
fi
# A program's PE header carries the release moment, not the time it was linked or
# stripped (which would differ from build to build).
while read -r name kind source; do
    [ "$kind" = binary ] || continue
    unzip -p "$zip" "$name" > "$work/program"
    stamp_of=$(TZ=UTC x86_64-w64-mingw32-objdump -p "$work/program" | sed -n 's/^Time\/Date[[:space:]]*//p')
    [ "$(date -u -d "$stamp_of UTC" '+%Y-%m-%d %H:%M:%S')" = "$stamp" ] ||
        fail "$name is dated $stamp_of, not by the release moment $stamp"
done < "$manifest"
while read -r name kind source; do
    [ "$kind" = text ] || continue
    unzip -p "$zip" "$name" > "$work/text"
    [ -s "$work/text" ] || fail "$name is empty"
    if tr -d '\r' < "$work/text" | cmp -s - "$source"; then :; else fail "$name is not $source"; fi
    if LC_ALL=C grep -q $'[^\r]$' "$work/text"; then fail "$name has a line without CR LF"; fi
done < "$manifest"
if [ -n "$wine_sh" ] && grep -q '^KEEPUP.EXE ' "$manifest" && grep -q '^PKZIP.EXE ' "$manifest"; then
    unzip -q "$zip" -d "$work/app"
    mkdir -p "$work/tree/docs"
    echo note > "$work/tree/docs/note.txt"
    echo top > "$work/tree/top.txt"
    (cd "$work/tree" && bash "$wine_sh" "$prefix" "$work/app/KEEPUP.EXE" BK /G /D01/01/80 > "$work/run.txt") ||
        fail "KEEPUP.EXE of the release ended with $?: $(tail -3 "$work/run.txt")"
    unzip -tq "$work/tree/BK.ZIP" >/dev/null || fail "the backup KEEPUP.EXE made is damaged"
    [ "$(unzip -Z1 "$work/tree/BK.ZIP" | sort | tr '\n' ' ')" = "note.txt top.txt " ] ||
        fail "the backup holds $(unzip -Z1 "$work/tree/BK.ZIP" | tr '\n' ' ')"
fi
echo "release archive $(basename "$zip"): $(echo $names)"
