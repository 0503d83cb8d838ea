#!/usr/bin/env bash
# Installs the Debian packages of the named groups (build, test, fuzz, dos) at the versions
# pinned in packages.txt. A version the archive no longer serves is taken at its
# current version, with a warning, rather than failing the whole set-up.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export DEBIAN_FRONTEND=noninteractive

wanted=()
for group in "$@"; do
    line=$(grep -E "^$group " "$here/packages.txt") || { echo "unknown group $group" >&2; exit 2; }
    read -r -a items <<<"${line#"$group" }"
    wanted+=("${items[@]}")
done

missing=()
for item in "${wanted[@]}"; do
    name=${item%%=*}
    version=${item#*=}
    [ "$version" = "$item" ] && version=""
    have=$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null || true)
    case "$have" in
        "install ok installed "${version:-*}) continue ;;
    esac
    missing+=("$item")
done
[ ${#missing[@]} -eq 0 ] && exit 0

apt-get update -qq
if ! apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "warning: pinned versions unavailable, installing current ones: ${missing[*]}" >&2
    apt-get install -y -qq --no-install-recommends "${missing[@]%%=*}"
fi
