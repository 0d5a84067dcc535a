#!/bin/bash
# Installs what is missing, builds a release build with Debian's hardening flags and leaves
# its Debian package, and nothing else, in dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

ensure_packages "${build_packages[@]}" "${package_packages[@]}"

# The flags Debian builds its own packages with, given on every configure so that a build
# folder left from an earlier run cannot keep older ones.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxx_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
linker_flags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxx_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" -DCMAKE_MODULE_LINKER_FLAGS="$linker_flags" \
    >/dev/null
cmake --build build-package

rm -rf build-package/cpack
cpack --config build-package/CPackConfig.cmake -B build-package/cpack >/dev/null
mkdir -p dist
rm -f dist/*.deb
mv build-package/cpack/tavelin_*.deb dist/
ls dist/*.deb
