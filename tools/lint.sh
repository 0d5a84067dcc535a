#!/bin/bash
# Checks the layout of every C++ file with clang-format and the program's sources with
# clang-tidy, against the compile commands of the build folder given.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/lint.sh BUILD_FOLDER}

status=0
declare -A forbidden rooms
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
# Above the toolkit, only its face and the layout's shape are seen, and nothing of Qt.
if git grep -nE '^#include (<Q|"toolkit/(window|desktop|pictures|testing)/)' -- ids game picture ui;
then
    echo "lint: a layer above the toolkit includes Qt or a room of the toolkit" >&2
    status=1
fi
# The toolkit's rooms: the window uses the desktop and the pictures, the desktop uses the
# pictures, the pictures no other room; nothing but the test support includes the test support.
rooms=(["toolkit/pictures"]="window|desktop|testing" ["toolkit/desktop"]="window|testing"
       ["toolkit/window"]="testing")
for room in "${!rooms[@]}"; do
    if git grep -nE "^#include \"toolkit/(${rooms[$room]})/" -- "$room/"; then
        echo "lint: $room/ includes a room that it must not use" >&2
        status=1
    fi
done
if git grep -nE '^#include "toolkit/(toolkit|layout)\.h"' -- toolkit/pictures/; then
    echo "lint: toolkit/pictures/ includes the window's face or layout" >&2
    status=1
fi
# The photo codecs' module calls nothing of the program's: its files see only the contract.
if git grep -nE '^#include "toolkit/' -- toolkit/pictures/codecs/ ':!toolkit/pictures/codecs/loader.cpp' |
    grep -vE '"toolkit/pictures/(codecs/codecs|frame_player|limits)\.h"'; then
    echo "lint: the photo codecs' module includes more than its contract" >&2
    status=1
fi
[ $status -eq 0 ] && echo "lint: clean"
exit $status
