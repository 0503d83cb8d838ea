#!/usr/bin/env bash
# programs.sh CHECK WINE_SH PREFIX BIN CHILD: one Win32 behaviour of the Windows programs
# (BIN/keepup.exe, BIN/redater.exe) under Wine, on a tree made on the Linux side:
#   links     a link to a directory (a reparse point to Windows) is a system entry,
#             never walked; Linux's own link to a file Wine shows as the file itself
#   devices   CON, NUL.TXT and AUX in a tree are files: listed, NUL.TXT stamped by REDATER
#   deep      a file whose host path is past MAX_PATH (260) is listed and stamped
#   stamps    REDATER sets the local time Linux shows, summer and winter, and a time the
#             spring change skips as Linux sets it (02:30 is 03:30 summer time)
#   child     PKZIP (CHILD, the test child) ends with 3: KEEPUP ends with 8; with 0, 0;
#             DOSEXECLOG records each run in an LF line
#   childbreak  a Ctrl-C on the console while PKZIP runs is PKZIP's (the child sends
#             it, notes it and ends with 77): KEEPUP ends with 8, not 255 at its next call
#   refuse    a host user's keepup.dat is neither replaced nor truncated: KEEPUP ends with
#             7 and names the host file as Windows writes it
#   errtext   that line naming a directory past ASCII ("käse"): redirected, the UTF-8
#             bytes; on a console (a pseudo-terminal), the same characters, where the
#             raw bytes in its code page 437 would show others ("k├ñse")
#   tail      a command line past the 126 characters of a DOS tail is refused (3)
#   output    redirected output holds the programs' CR LF lines as they are
#   twins     a directory Wine lists with one name for two files (Linux names that are
#             not UTF-8) is passed over by name, exit 11; its neighbours are listed
set -euo pipefail
check=$1 wine=$2 prefix=$3 bin=$4 child=$5
export TZ=Europe/Berlin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/drive" "$work/tools"
cd "$work/drive"
run() { "$wine" "$prefix" "$bin/$1.exe" "${@:2}"; }
fail() { echo "programs.sh $check: $*" >&2; exit 1; }
out=$work/out  # outside the drive
has() { grep -qF -- "$1" "$out" || fail "no line with '$1' in: $(tr -d '\r' < "$out")"; }
lacks() { ! grep -qF -- "$1" "$out" || fail "a line with '$1' in: $(tr -d '\r' < "$out")"; }
stamp() { date -r "$1" '+%F %T'; }
case $check in
links)
    mkdir sub && echo a > sub/a.txt && ln -s sub link && ln -s sub/a.txt flink
    run keepup /L /G > "$out"
    has 'QUEUE: \SUB\A.TXT'
    has 'QUEUE: \FLINK'
    lacks 'LINK\'
    lacks '<<< DIR >>>  \LINK'
    ;;
devices)
    for name in CON NUL.TXT aux; do echo "$name" > "$name"; done
    run keepup /L > "$out"
    has 'QUEUE: C:\CON '
    has 'QUEUE: C:\NUL.TXT '
    has 'QUEUE: C:\AUX '
    # REDATER leaves the names of DOS's devices alone, as on Linux; NUL.TXT is stamped.
    run redater '*.*' /D=07/15/24 /T=13:31 > "$out"
    [ "$(stamp NUL.TXT)" = "2024-07-15 13:31:00" ] || fail "NUL.TXT stamped $(stamp NUL.TXT)"
    for name in CON NUL.TXT aux; do
        [ "$(cat "$name")" = "$name" ] || fail "$name changed"
    done
    ;;
deep)
    dir=.
    for i in 1 2 3 4 5; do dir=$dir/$(printf "level $i %.0s" {1..6}); done
    mkdir -p "$dir" && echo deep > "$dir/file.txt"
    [ "$(realpath "$dir/file.txt" | wc -c)" -gt 260 ] || fail "the tree is not deep enough"
    run keepup /L /G > "$out"
    has '\FILE.TXT'
    run redater '*.TXT' /G /D=01/02/23 /T=04:05 > "$out"
    [ "$(stamp "$dir/file.txt")" = "2023-01-02 04:05:00" ] || fail "stamped $(stamp "$dir/file.txt")"
    ;;
stamps)
    echo x > f.txt
    for when in "07/15/24 13:31 2024-07-15 13:31:00" "01/15/24 23:59 2024-01-15 23:59:00" \
                "03/31/24 02:30 2024-03-31 03:30:00"; do
        set -- $when
        run redater F.TXT /D=$1 /T=$2 > "$out"
        [ "$(stamp f.txt)" = "$3 $4" ] || fail "/D=$1 /T=$2 gave $(stamp f.txt)"
        run keepup /L /D=$1 > "$out"
        has "QUEUE: C:\\F.TXT"
    done
    ;;
childbreak)
    cp "$child" "$work/tools/PKZIP.EXE"
    echo a > a.txt
    status=0
    # A console of its own (Wine's, over a pseudo-terminal), to which the child sends Ctrl-C.
    WINEPATH="Z:$(echo "$work/tools" | tr / '\\')" WIN32_CHILD_BREAK=1 \
        script -qec "$wine $prefix $bin/keepup.exe BACKUP" /dev/null > "$out" || status=$?
    [ "$status" = 8 ] || fail "ended with $status"
    ;;
refuse)
    echo a > a.txt && echo mine > keepup.dat
    status=0
    run keepup BACKUP > "$out" 2> "$work/err" || status=$?
    [ "$status" = 7 ] || fail "ended with $status"
    [ "$(cat keepup.dat)" = mine ] || fail "keepup.dat changed"
    shown="Z:$(echo "$work/drive/keepup.dat" | tr / '\\')"
    grep -qF "KEEPUP.DAT not created: the host file $shown is not a DOS file" "$work/err" || fail "said: $(cat "$work/err")"
    ;;
errtext)
    mkdir käse && cd käse && echo a > a.txt && echo mine > keepup.dat
    shown="the host file Z:$(echo "$work/drive/käse/keepup.dat" | tr / '\\') is not a DOS file"
    run keepup BACKUP > "$out" 2> "$work/err" || true
    grep -qF "$shown" "$work/err" || fail "said: $(cat "$work/err")"
    # The terminal's rendering: cursor and erase sequences taken out, and the line
    # breaks and blanks where the terminal may wrap the line.
    got=$({ LANG=C.UTF-8 script -qec "$(printf '%q ' "$wine" "$prefix" "$bin/keepup.exe" BACKUP)" /dev/null || true; } \
        | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r\n ')
    case $got in
    *"${shown// /}"*) ;;
    *) fail "the console showed: $got" ;;
    esac
    ;;
tail)
    status=0
    run keepup /L "$(printf 'x%.0s' {1..130})" > "$out" 2> "$work/err" || status=$?
    [ "$status" = 3 ] || fail "ended with $status"
    grep -q 'keepup: the command line does not fit the 126 characters' "$work/err" || fail "said: $(cat "$work/err")"
    ;;
child)
    cp "$child" "$work/tools/PKZIP.EXE"
    echo a > a.txt
    path="Z:$(echo "$work/tools" | tr / '\\')"
    for code in 3 0; do
        status=0
        WINEPATH=$path WIN32_CHILD_EXIT=$code DOSEXECLOG="$work/exec.log" run keepup BACKUP > "$out" || status=$?
        want=$([ "$code" = 0 ] && echo 0 || echo 8)
        [ "$status" = "$want" ] || fail "PKZIP ended with $code, KEEPUP with $status"
    done
    # The record of the runs, as Linux writes it: LF lines.
    [ "$(grep -c ' BACKUP @KEEPUP.DAT *$' "$work/exec.log")" = 2 ] || fail "recorded: $(cat -A "$work/exec.log" | tr '\n' '|')"
    ;;
output)
    echo a > a.txt
    run keepup /L > "$out"
    [ "$(grep -c $'\r$' "$out")" = "$(wc -l < "$out")" ] || fail "a line without CR LF"
    ! grep -q $'\r\r' "$out" || fail "CR CR LF: the C runtime's text mode"
    has 'QUEUE: C:\A.TXT'
    ;;
twins)
    mkdir odd && echo one > $'odd/latin\xe9.txt' && echo two > $'odd/latin\xe8.txt' && echo b > b.txt
    status=0
    run keepup /L /G > "$out" || status=$?
    [ "$status" = 11 ] || fail "KEEPUP ended with $status, not 11"
    has 'Passed over \ODD'
    has 'QUEUE: \B.TXT'
    lacks 'LATIN'
    ;;
*)
    echo "programs.sh: no check $check" >&2
    exit 2
    ;;
esac
