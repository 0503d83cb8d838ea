#!/usr/bin/env bash
# The host layer needs nothing of POSIX: each of its sources compiles, as far as the
# compiler's checks go, for 64-bit Windows with mingw-w64, so that a Windows back-end
# is one folder beneath it.
#   windows_syntax.sh COMPILER SOURCE_DIR
set -euo pipefail
compiler=$1
src=$2
status=0
for f in "$src"/common/service/host/*.cpp; do
    if ! "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -I"$src/common" -I"$src/common/service" \
            -I"$src/common/service/host" -I"$src/common/service/host/public" \
            -DHOST_PRIVATE_DIR='"x"' "$f"; then
        echo "not for Windows: ${f#$src/}"
        status=1
    fi
done
exit $status
