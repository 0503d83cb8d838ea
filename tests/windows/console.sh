#!/usr/bin/env bash
# console.sh CHECK WINE_SH PREFIX CHILD: runs CHILD on a console of its own (Wine makes a
# pseudo-terminal the program's console, in code page 437) for one of two checks:
#   text   what the terminal shows for the host text (UTF-8) the child writes to its
#          standard output: the same characters, where the raw bytes in code page 437
#          would show others ("├⌐" for "é")
#   break  a Ctrl-C sent to the console reaches the child's break handler, which notes
#          it, and does not end the child as it ends a program without one
set -euo pipefail
check=$1
shift
export LANG=C.UTF-8
case $check in
text)
    said=$'caf\xc3\xa9 \xce\xa3 x\xe2\x82\xacy|'   # café Σ x€y: € is not in 437
    shown=$'caf\xc3\xa9\xce\xa3x?y|'                 # blanks left out: Wine may move the cursor instead
    # The terminal's rendering: cursor and erase sequences taken out, and blanks.
    got=$(WIN32_CHILD_SAY=$said script -qec "$1 $2 $3" /dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r\n ')
    if [ "$got" != "$shown" ]; then
        echo "the console showed: $got" >&2
        echo "expected:           $shown" >&2
        exit 1
    fi
    ;;
break)
    status=0
    WIN32_CHILD_BREAK=1 script -qec "$1 $2 $3" /dev/null >/dev/null || status=$?
    if [ "$status" != 77 ]; then
        echo "the child ended with $status, not 77 once its handler had noted the Ctrl-C" >&2
        exit 1
    fi
    ;;
*)
    echo "console.sh: no check $check" >&2
    exit 2
    ;;
esac
