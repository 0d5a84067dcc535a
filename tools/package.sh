#!/bin/bash
# Installs what is missing, builds a release build with Debian's hardening flags and leaves
# its Debian package, and nothing else, in dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

ensure_packages "${build_packages[@]}" "${package_packages[@]}"

# The folders that installing creates and the archive members that CPack writes take their
# permissions from the umask: a stricter one than Debian's usual would close the installed
# folders to everyone but root, and change the package's bytes.
umask 022

# The same commit gives the same package bytes wherever and whenever it is built: the files'
# times in the package are the last commit's (CPack reads SOURCE_DATE_EPOCH), unless the
# caller fixes another time.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH

# The flags Debian builds its own packages with, given on every configure so that a build
# folder left from an earlier run cannot keep older ones. dpkg-buildflags maps out only the
# folder it runs in, and only while its reproducible feature is on; both the source and the
# build folder are mapped out here so that neither reaches the debug information, and through
# it the build IDs, of the binaries.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
build="build-package"
prefix_maps="-ffile-prefix-map=$PWD=. -ffile-prefix-map=$PWD/$build=$build"
cxx_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) $prefix_maps"
linker_flags=$(dpkg-buildflags --get LDFLAGS)
# The build folder's run path, which lets programs in it find the module there, would name the
# folder in the binaries; installing blanks it but keeps its length, and its bytes are in the
# build IDs. The package's binaries are linked as they are installed instead.
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxx_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" -DCMAKE_MODULE_LINKER_FLAGS="$linker_flags" \
    -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON >/dev/null
cmake --build $build

rm -rf $build/cpack
cpack --config $build/CPackConfig.cmake -B $build/cpack >/dev/null
mkdir -p dist
rm -f dist/*.deb
mv $build/cpack/tavelin_*.deb dist/
ls dist/*.deb
