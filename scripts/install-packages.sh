#!/usr/bin/env bash
# Installs the Debian packages of the named groups (build, test, fuzz, node, dos, bench,
# windows) of packages.txt. An item NAME>=VERSION, missing or installed older than
# VERSION, takes the archive's current version and fails the set-up when that is older
# than VERSION; a bare NAME, missing, takes the current version and otherwise stays as
# it is.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export DEBIAN_FRONTEND=noninteractive

names=() minimums=()
for group in "$@"; do
    case $group in
        *-source) echo "$group: source packages, built by scripts/build-libzip-mingw.sh, not installed" >&2; exit 2 ;;
    esac
    line=$(grep -E "^$group " "$here/packages.txt") || { echo "unknown group $group" >&2; exit 2; }
    read -r -a items <<<"${line#"$group" }"
    for item in "${items[@]}"; do
        case $item in
            *'>='*) names+=("${item%%>=*}"); minimums+=("${item#*>=}") ;;
            *=*) echo "packages.txt: $item: exact pins break on a point release; write NAME>=VERSION" >&2
                 exit 2 ;;
            *) names+=("$item"); minimums+=("") ;;
        esac
    done
done

# Empty for a package not installed (dpkg-query fails then).
installed() { dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null | sed -n 's/^install ok installed //p' || true; }

# apt-get install upgrades a package already installed to the archive's current version.
wanted=()
for i in "${!names[@]}"; do
    have=$(installed "${names[$i]}")
    if [ -z "$have" ] || { [ -n "${minimums[$i]}" ] && ! dpkg --compare-versions "$have" ge "${minimums[$i]}"; }; then
        wanted+=("${names[$i]}")
    fi
done
if [ ${#wanted[@]} -gt 0 ]; then
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${wanted[@]}"
fi

for i in "${!names[@]}"; do
    [ -n "${minimums[$i]}" ] || continue
    have=$(installed "${names[$i]}")
    if ! dpkg --compare-versions "$have" ge "${minimums[$i]}"; then
        echo "${names[$i]} $have is older than ${minimums[$i]}, the oldest this project builds with" >&2
        exit 1
    fi
done
