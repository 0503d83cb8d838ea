#!/usr/bin/env bash
# The programs as a user gets them, run from where they were put:
#   installed.sh prefix BUILD VERSION   cmake --install into a temporary prefix
#   installed.sh deb BUILD VERSION      the Debian package from cpack: lintian without
#                                       errors, computed dependencies, then unpacked
# Either way: every program of the build's record (BUILD/programs.lst, what add_program
# recorded) is installed and answers --version and --help, the man pages render
# without warnings, the README is
# there, a whole-drive run without DOSDRIVE stays below the working directory, the
# archiver is on PATH as keepzip only, and keepup makes a real archive with it, found as
# PKZIP.EXE in the private directory.
set -euo pipefail
mode=$1 build=$2 version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

case $mode in
prefix)
    cmake --install "$build" --prefix "$tmp/usr" >/dev/null
    ;;
deb)
    cpack --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >/dev/null
    deb=$(echo "$tmp"/pkg/*.deb)
    [ -f "$deb" ] || fail "cpack made no .deb"
    lintian --no-tag-display-limit "$deb" >"$tmp/lintian.txt" 2>&1 || true
    cat "$tmp/lintian.txt"
    if grep -q '^E:' "$tmp/lintian.txt"; then fail "lintian reports errors"; fi
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ $depends == *"libc6 ("* ]] || fail "Depends is not computed from the programs: $depends"
    dpkg-deb -x "$deb" "$tmp"
    ;;
*) fail "mode $mode" ;;
esac
root=$tmp/usr

[ -s "$build/programs.lst" ] || fail "$build/programs.lst missing"
while read -r program _; do
    exe=$root/bin/$program
    [ -x "$exe" ] || fail "$exe missing"
    [ "$(env -i "$exe" --version)" = "$program $version" ] || fail "$program --version"
    status=0
    env -i "$exe" /? >"$tmp/question.txt" || status=$?
    [ $status -eq 1 ] || fail "$program /? ended with $status"
    for help in --help -h; do
        status=0
        env -i "$exe" "$help" >"$tmp/help.txt" || status=$?
        [ $status -eq 1 ] && cmp -s "$tmp/help.txt" "$tmp/question.txt" \
            || fail "$program $help is not /? (exit code $status)"
    done
done <"$build/programs.lst"
for program in keepup redater; do
    page=$root/share/man/man1/$program.1.gz
    [ -f "$page" ] || fail "$page missing"
done
for page in "$root"/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1; zcat "$page" | mandoc -T lint 2>&1) || true
    [ -z "$warnings" ] || fail "$page: $warnings"
    MANWIDTH=80 man -l "$page" 2>&1 | grep -q '^NAME' || fail "man -l $page shows no page"
done
[ -f "$root/share/doc/keepup-redater/README.md" ] || fail "README missing"

# The archiver: keepzip for users, pkzip.exe in the private directory for KEEPUP, and
# no pkzip.exe among the programs.
archiver=$root/bin/keepzip
[ -x "$archiver" ] || fail "$archiver missing"
[ "$(env -i "$archiver" --version)" = "keepzip $version" ] || fail "keepzip --version"
[ -f "$root/share/man/man1/keepzip.1.gz" ] || fail "keepzip.1.gz missing"
[ -x "$root/libexec/keepup-redater/pkzip.exe" ] || fail "libexec/keepup-redater/pkzip.exe missing"
[ -z "$(find "$root/bin" -iname 'pkzip*')" ] || fail "a PKZIP in bin: $(ls "$root/bin")"

# Without DOSDRIVE the working directory is drive C:: nothing above it is seen or stamped.
mkdir -p "$tmp/home/work/sub"
echo new >"$tmp/home/work/sub/new.txt"
echo out >"$tmp/home/outside.txt"
touch -d '2020-01-01 00:00' "$tmp/home/outside.txt"
cd "$tmp/home/work"
env -i TZ=UTC "$root/bin/keepup" /L /G /D=01/01/90 >"$tmp/keepup.txt" \
    || fail "keepup /L /G: exit code $?"
grep -q 'QUEUE: \\SUB\\NEW.TXT' "$tmp/keepup.txt" || fail "keepup did not list sub/new.txt"
! grep -q OUTSIDE "$tmp/keepup.txt" || fail "keepup reached above the working directory"
# With no PATH at all KEEPUP runs the archiver of the private directory: a real archive,
# which keepzip lists.
env -i TZ=UTC "$root/bin/keepup" BACKUP /G /D=01/01/90 '"-P"' >"$tmp/archived.txt" \
    || fail "keepup BACKUP: exit code $?"
[ "$(unzip -Z1 BACKUP.ZIP)" = "sub/new.txt" ] || fail "BACKUP.ZIP does not hold sub/new.txt"
env -i "$archiver" -v BACKUP | grep -q ' sub/new.txt$' || fail "keepzip -v BACKUP does not list sub/new.txt"
rm BACKUP.ZIP
env -i TZ=UTC "$root/bin/redater" '*.TXT' /G /D=06/01/92 /T=14:30 >/dev/null \
    || fail "redater /G: exit code $?"
[ "$(date -u -r sub/new.txt '+%F %R')" = "1992-06-01 14:30" ] || fail "redater did not stamp sub/new.txt"
[ "$(date -u -r ../outside.txt '+%F %R')" = "2020-01-01 00:00" ] || fail "redater stamped above the working directory"
echo "installed programs ($mode) passed"
