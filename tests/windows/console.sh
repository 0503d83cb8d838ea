#!/usr/bin/env bash
# console.sh WINE_SH PREFIX CHILD: runs CHILD on a console of its own (Wine makes a
# pseudo-terminal the program's console, in code page 437) and checks what the terminal
# shows for the host text (UTF-8) the child writes to its standard output: the same
# characters, where the raw bytes in code page 437 would show others ("├⌐" for "é").
set -euo pipefail
said=$'caf\xc3\xa9 \xce\xa3 x\xe2\x82\xacy|'   # café Σ x€y: € is not in 437
shown=$'caf\xc3\xa9\xce\xa3x?y|'                 # blanks left out: Wine may move the cursor instead
export LANG=C.UTF-8 WIN32_CHILD_SAY=$said
# The terminal's rendering: cursor and erase sequences taken out, and blanks.
got=$(script -qec "$1 $2 $3" /dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r\n ')
if [ "$got" != "$shown" ]; then
    echo "the console showed: $got" >&2
    echo "expected:           $shown" >&2
    exit 1
fi
