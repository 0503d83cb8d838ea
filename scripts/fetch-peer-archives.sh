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
chmod 755 "$work"  # apt fetches as its own user
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/get"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sed -E 's/^Types:.*/Types: deb deb-src/' "$f" >"$work/parts/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] && sed -nE 's/^deb (.*)/deb-src \1/p' "$f" >"$work/parts/$(basename "$f")"
done
apt=(apt-get -q -o "Dir::Etc::SourceParts=$work/parts" -o Dir::Etc::SourceList=/dev/null
     -o "Dir::State::Lists=$work/lists")
if ! (cd "$work/get" && "${apt[@]}" update >/dev/null && "${apt[@]}" source --download-only libzip >/dev/null 2>&1); then
    echo "warning: libzip's source package could not be had; its regression archives are not tested" >&2
    exit 0
fi
mkdir -p "$dest"
tar -xf "$work"/get/libzip_*.orig.tar.* -C "$work" --wildcards '*/regress/*.zip'
cp "$work"/libzip-*/regress/*.zip "$dest"/
echo "$(ls "$dest"/*.zip | wc -l) archives of libzip's regression suite in $dest"
