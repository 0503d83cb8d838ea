#!/usr/bin/env bash
# pkzip-wine.sh ARGS...: the Windows archiver as the archiver's Python tests run their
# PKZIP_BIN: PKZIP_EXE under Wine (WINE_SH and its prefix WINE_PREFIX_DIR), with the
# drive the tests name (DOSDRIVE, a Linux path) handed over as Wine shows it, on Z:.
set -euo pipefail
if [ -n "${DOSDRIVE:-}" ] && [ "${DOSDRIVE#/}" != "$DOSDRIVE" ]; then
    DOSDRIVE="Z:${DOSDRIVE//\//\\}"
    export DOSDRIVE
fi
exec bash "$WINE_SH" "$WINE_PREFIX_DIR" "$PKZIP_EXE" "$@"
