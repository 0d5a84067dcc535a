#!/bin/bash
# Builds the Debian package of the last commit twice, in two fresh clones that differ in
# folder, umask, time zone and locale, and checks the package and that both builds are
# byte-identical; uncommitted changes are not part of either build.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

commit=$(git rev-parse HEAD) || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Builds the commit in a clone at the folder given, under the environment that follows it;
# the clone is made under the same umask, so that its files' permissions differ too.
build_in()
{
    local folder=$1
    shift
    (
        umask "$1"
        shift
        git clone --quiet --no-checkout "$PWD" "$folder" &&
            git -C "$folder" checkout --quiet --detach "$commit" &&
            env "$@" "$folder/tools/package.sh"
    ) >"$folder.log" 2>&1 ||
        { cat "$folder.log" >&2; echo "reproducible: the build in $folder failed" >&2; exit 1; }
}

# Folder names of different lengths: a path that reaches a binary moves every later byte.
build_in "$work/first" 0022 TZ=UTC LC_ALL=C.UTF-8
build_in "$work/second-build" 0077 TZ=UTC-8 LC_ALL=C
first=("$work"/first/dist/tavelin_*.deb)
second=("$work"/second-build/dist/tavelin_*.deb)
if ! tools/check_package.sh "${first[0]}" "${second[0]}"; then
    # The clones go with the script; the packages stay for diffoscope to compare.
    kept=$(mktemp -d)
    cp "${first[0]}" "$kept/first.deb" && cp "${second[0]}" "$kept/second.deb"
    echo "reproducible: both packages are kept as $kept/first.deb and second.deb" >&2
    exit 1
fi
