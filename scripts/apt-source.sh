# Sourced by the scripts that need a Debian source package. fetch_source NAME DIR
# [apt-get source option...] runs "apt-get source" for NAME in DIR, from the machine's
# own apt sources with the deb-src type added, through a private copy of the apt set-up:
# the machine's configuration is left as it is. Fails when the sources cannot be reached.
fetch_source() {
    local name=$1 dir=$2
    shift 2
    local apt_dir
    apt_dir=$(mktemp -d)
    chmod 755 "$apt_dir"  # apt fetches as its own user, into get/
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/get"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] && sed -E 's/^Types:.*/Types: deb deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] && sed -nE 's/^deb (.*)/deb-src \1/p' "$f" >"$apt_dir/parts/$(basename "$f")"
    done
    local apt=(apt-get -q -o "Dir::Etc::SourceParts=$apt_dir/parts" -o Dir::Etc::SourceList=/dev/null
               -o "Dir::State::Lists=$apt_dir/lists")
    local status=0
    (cd "$apt_dir/get" && "${apt[@]}" update >/dev/null && "${apt[@]}" source "$@" "$name" >/dev/null 2>&1 &&
     mv "$apt_dir"/get/* "$dir"/) || status=$?
    rm -rf "$apt_dir"
    return $status
}
