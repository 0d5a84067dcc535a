#!/bin/bash
# Installs what is missing, builds a release build and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

ensure_packages "${build_packages[@]}"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Tavelin is built (build-release/tavelin), but no desktop is here to show it:" >&2
    echo "neither DISPLAY nor WAYLAND_DISPLAY is set. Run this again from a desktop session." >&2
    exit 1
fi
exec build-release/tavelin
