#!/bin/bash
# Checks the layout of every C++ file with clang-format and the program's sources with
# clang-tidy, against the compile commands of the build folder given.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/lint.sh BUILD_FOLDER}

status=0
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
# Fails the run when a file below the folder includes a header that the pattern matches.
forbid_includes()
{
    local folder=$1 pattern=$2 why=$3
    if git grep -nE "^#include $pattern" -- "$folder/"; then
        echo "lint: $folder/ $why" >&2
        status=1
    fi
}
# The layers include only those below them: ui, picture, game, ids, then the toolkit.
forbid_includes ids '"(ui|picture|game|assets)/' "includes a layer above it"
forbid_includes game '"(ui|picture)/' "includes a layer above it"
forbid_includes picture '"ui/' "includes a layer above it"
forbid_includes toolkit '"(ui|picture|game|ids)/' "includes a layer above it"
# Above the toolkit, only its face and the layout's shape are seen, and nothing of Qt.
for layer in ids game picture ui; do
    forbid_includes $layer '(<Q|"toolkit/(window|platform|imaging|testing)/)' \
        "includes Qt or a room of the toolkit"
done
# The toolkit's rooms: the window uses the platform and the imaging, the platform uses the
# imaging, the imaging no other room; nothing but the test support includes the test support.
window_side='"toolkit/(window|platform|testing)/|"toolkit/(toolkit|layout_shape)\.h"'
forbid_includes toolkit/imaging "$window_side" "includes a room that it must not use, or the face"
forbid_includes toolkit/platform '"toolkit/(window|testing)/' "includes a room that it must not use"
forbid_includes toolkit/window '"toolkit/testing/' "includes the test support"
# The photo codecs' module calls nothing of the program's: its files see only the contract, their
# own headers and the byte readers, which are inline.
contract='"toolkit/imaging/(codecs/(codecs|heif_hevc|heif_item|avif_rows|yuv_rows)|'
contract+='colour/(colour|hdr|shown_average)|frame_player|limits|threads|cpu|bytes|request|turns)\.h"'
if git grep -nE '^#include "toolkit/' -- toolkit/imaging/codecs/ \
    ':!toolkit/imaging/codecs/loader.cpp' | grep -vE "$contract"; then
    echo "lint: the photo codecs' module includes more than its contract" >&2
    status=1
fi
[ $status -eq 0 ] && echo "lint: clean"
exit $status
