#!/bin/bash
# Checks a built Debian package as a distribution would: lintian reports no error and no
# warning, the package holds every file a desktop needs, the desktop entry and metainfo it
# installs pass their validators and, given a second build of the same commit, both builds
# are byte-identical.
set -uo pipefail
deb=${1:?usage: tools/check_package.sh PACKAGE.deb [SAME_COMMIT_BUILT_ELSEWHERE.deb]}
rebuilt=${2:-}

status=0
# Debian expects a package to build reproducibly: anyone who builds the same source gets the
# same bytes, which shows the package is made from that source and nothing else.
if [ -n "$rebuilt" ]; then
    if [ ! -f "$rebuilt" ]; then
        echo "package: the second build, $rebuilt, is missing" >&2
        status=1
    elif ! difference=$(cmp "$deb" "$rebuilt"); then
        echo "package: not reproducible, two builds of one commit differ: $difference" >&2
        echo "package: diffoscope $deb $rebuilt shows what differs" >&2
        status=1
    fi
fi

if ! lintian --fail-on error,warning --display-info "$deb"; then
    echo "package: lintian reports errors or warnings" >&2
    status=1
fi

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb --extract "$deb" "$tree" || exit 1
app_id=io.github.tavelin.Tavelin
icons=usr/share/icons/hicolor
multiarch=$(dpkg-architecture --query DEB_HOST_MULTIARCH)
version=$(dpkg-deb --field "$deb" Version)
for file in usr/games/tavelin usr/lib/$multiarch/tavelin/tavelin-photo-codecs-${version%-*}.so \
    usr/share/applications/$app_id.desktop \
    usr/share/metainfo/$app_id.metainfo.xml usr/share/man/man6/tavelin.6.gz \
    $icons/48x48/apps/$app_id.png $icons/64x64/apps/$app_id.png \
    $icons/128x128/apps/$app_id.png $icons/256x256/apps/$app_id.png \
    $icons/scalable/apps/$app_id.svg \
    usr/share/doc/tavelin/copyright usr/share/doc/tavelin/changelog.Debian.gz; do
    if [ ! -s "$tree/$file" ]; then
        echo "package: /$file is missing" >&2
        status=1
    fi
done

# The module's libraries are read by dpkg-shlibdeps only if the module is where CPack looks.
depends=$(dpkg-deb --field "$deb" Depends)
for library in libheif libavif libjxl; do
    if [[ $depends != *"$library"* ]]; then
        echo "package: Depends names no $library" >&2
        status=1
    fi
done

# desktop-file-validate exits with 0 on hints and warnings too; any output is a fault.
report=$(desktop-file-validate "$tree/usr/share/applications/$app_id.desktop" 2>&1)
if [ -n "$report" ]; then
    echo "$report" >&2
    status=1
fi
appstreamcli validate --no-net --strict "$tree/usr/share/metainfo/$app_id.metainfo.xml" ||
    status=1
appstreamcli validate-tree --no-net --strict "$tree" || status=1

[ $status -eq 0 ] && echo "package: $(basename "$deb") is clean${rebuilt:+ and reproducible}"
exit $status
