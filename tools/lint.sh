#!/bin/bash
# Checks the layout of every C++ file with clang-format and the program's sources with
# clang-tidy, against the compile commands of the build folder given.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/lint.sh BUILD_FOLDER}

status=0
declare -A forbidden
mapfile -t all < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${all[@]}"; then
    echo "lint: clang-format would change the files above" >&2
    status=1
fi
mapfile -t program < <(git ls-files 'game/*.cpp' 'picture/*.cpp' 'ui/*.cpp' 'toolkit/*.cpp')
if ! printf '%s\n' "${program[@]}" |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null; then
    echo "lint: clang-tidy found the faults above" >&2
    status=1
fi
# The layers include only those below them: ui, picture, game, ids, then the toolkit.
forbidden=(["ids"]="ui|picture|game|assets" ["game"]="ui|picture" ["picture"]="ui"
           ["toolkit"]="ui|picture|game|ids")
for layer in "${!forbidden[@]}"; do
    if git grep -nE "^#include \"(${forbidden[$layer]})/" -- "$layer/"; then
        echo "lint: $layer/ includes a layer above it" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "lint: clean"
exit $status
