#!/usr/bin/env bash
# Builds libzip for 64-bit Windows as a static library, from Debian's own source package
# (apt-get source libzip, Debian's patches applied) with the mingw-w64 compiler and zlib
# of packages.txt's group windows, into PREFIX (default .cache/libzip-mingw beside this
# folder): include/, lib/libzip.a, lib/cmake/libzip/ and VERSION, the source package's
# version. A PREFIX that already holds a build of at least the version packages.txt asks
# (group windows-source) is left as it is, at once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=${1:-$here/../.cache/libzip-mingw}
minimum=$(sed -nE 's/^windows-source .*\blibzip>=([^ ]+).*/\1/p' "$here/packages.txt")
[ -n "$minimum" ] || { echo "packages.txt names no libzip>=VERSION in group windows-source" >&2; exit 2; }
if [ -e "$prefix/lib/libzip.a" ] && [ -e "$prefix/VERSION" ] &&
   dpkg --compare-versions "$(cat "$prefix/VERSION")" ge "$minimum"; then
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/apt-source.sh"
if ! fetch_source libzip "$work"; then
    echo "libzip's source package could not be had from the machine's apt sources" >&2
    exit 1
fi
dsc=$(ls "$work"/libzip_*.dsc)
version=$(sed -n 's/^Version: //p' "$dsc")
if ! dpkg --compare-versions "$version" ge "$minimum"; then
    echo "libzip $version is older than $minimum, the oldest this project builds with" >&2
    exit 1
fi
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libzip-*')
# Only what the archiver needs: deflate and stored entries, no other compression, no
# tools; Windows' own cryptography for the random names of its temporary files. zlib
# is the static one, so that no zlib1.dll is needed beside the program.
cmake -S "$source_dir" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/windows-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$work/install" \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
    -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=ON -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_DOC=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -j"${JOBS:-6}" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
echo "$version" >"$work/install/VERSION"
# In place at once, so that an interrupted build never leaves a PREFIX that looks done.
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
mv "$work/install" "$prefix"
echo "libzip $version for x86_64-w64-mingw32 in $prefix"
