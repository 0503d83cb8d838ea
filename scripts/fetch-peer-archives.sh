#!/usr/bin/env bash
# Fetches the archives of libzip's own regression suite (regress/*.zip in Debian's
# libzip source package) into DIR (default: .cache/libzip-regress beside this folder)
# for the archiver's tests, which skip without them. The source package comes from
# the machine's own apt sources with the deb-src type added, through a private copy
# of the apt set-up: the machine's configuration is left as it is. A machine that
# cannot reach the sources gets a warning, not a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest=${1:-$here/../.cache/libzip-regress}
if compgen -G "$dest/*.zip" >/dev/null; then
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/get"
source "$here/apt-source.sh"
if ! fetch_source libzip "$work/get" --download-only; then
    echo "warning: libzip's source package could not be had; its regression archives are not tested" >&2
    exit 0
fi
mkdir -p "$dest"
tar -xf "$work"/get/libzip_*.orig.tar.* -C "$work" --wildcards '*/regress/*.zip'
cp "$work"/libzip-*/regress/*.zip "$dest"/
echo "$(ls "$dest"/*.zip | wc -l) archives of libzip's regression suite in $dest"
