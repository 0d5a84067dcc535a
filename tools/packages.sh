# Debian packages that building, playing and testing need, and a function that installs the
# missing ones; sourced by play.sh, test.sh and package.sh.

build_packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-translations-l10n
                libgl-dev libxcb1-dev libxcb-randr0-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
                fonts-wqy-microhei libfontconfig-dev libexif-dev libheif-dev libde265-dev
                libavif-dev libwebp-dev libjxl-dev liblcms2-dev)
# The end-to-end tests run the program as on a GNOME desktop, where Debian's Qt (which recommends
# qt6-gtk-platformtheme) loads its GTK 3 platform theme; lint.sh lists and searches with git.
test_packages=(libgtest-dev libsm-dev xvfb xauth xdotool x11-utils xclip imagemagick
               python3 qt6-gtk-platformtheme desktop-file-utils appstream git
               clang clang-format clang-tidy libclang-rt-14-dev)
# CPack reads the program's library dependencies with file and dpkg-shlibdeps; lintian checks
# the package.
package_packages=(dpkg-dev file lintian)

# Installs with apt-get whichever of the named packages are not installed yet.
ensure_packages()
{
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}
