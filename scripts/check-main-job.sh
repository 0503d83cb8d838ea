#!/usr/bin/env bash
# The main job as a fresh machine without Node.js meets it: scripts/build.sh on a copy of
# the tree in a mount namespace where node, nodejs, npm and npx are hidden (an empty,
# non-executable file over each), so neither the shell nor CMake can find them. It must
# build both targets and the DOS distribution and run the demo. Needs root for the
# namespace; skipped with a line otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null; then
    echo "skipped: hiding Node.js needs root and unshare"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree"
git ls-files -z | xargs -0 cp --parents -t "$work/tree"
: >"$work/hidden"
hide=""
for name in node nodejs npm npx; do
    for dir in /usr/bin /bin /usr/local/bin; do
        [ -e "$dir/$name" ] && hide+="mount --bind $work/hidden $dir/$name; "
    done
done
if ! unshare -m sh -c "mount --make-rprivate / && $hide cd '$work/tree' && \
        ! command -v node && bash scripts/build.sh" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "the main job failed without Node.js" >&2
    exit 1
fi
grep -q 'BACKUP.ZIP' "$work/log" || { cat "$work/log"; echo "the demo made no archive" >&2; exit 1; }
echo "the main job builds without Node.js and its demo makes an archive"
