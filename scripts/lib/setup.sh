# Shared by scripts/test and scripts/run: packages, the X display and the Wine prefix.
# Sourced, not run.

PARVIX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$PARVIX_ROOT/scripts/lib/x.sh"
source "$PARVIX_ROOT/scripts/lib/bus.sh"

# What building, running and testing Parvix needs from Debian 12.
PARVIX_PACKAGES=(
    g++ cmake ninja-build pkg-config
    libx11-dev libpng-dev
    g++-mingw-w64-x86-64-posix wine wine64
    googletest libgmp-dev libbenchmark-dev
    xvfb xauth xdotool xclip x11-utils imagemagick openbox
    clang libclang-rt-14-dev clang-format python3 dpkg-dev unzip time bc
    osslsigncode openssl wixl msitools appstream lintian
    # GTK 3; the session bus, the accessibility bus and the compositor that the screen-reader
    # tests start; a font with the full-width digits that an input method types.
    libgtk-3-dev weston dbus at-spi2-core python3-pyatspi iproute2 fonts-wqy-microhei
)

say() { printf 'parvix: %s\n' "$*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        say "installing packages needs root; run this as root or install sudo"
        return 1
    fi
}

# Installs whichever of the packages is missing; quick when all are there.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}

# The display the tests use: the one of DISPLAY when it works, else a private Xvfb with the
# openbox window manager on it (scripts/lib/x.sh); stop_display ends what start_display began.
start_display() {
    x_display_works && return 0
    start_x_server
}

stop_display() { stop_x_server; }

# Wine's settings for Parvix: its own prefix under build/, quiet, and no offer to download
# Mono or Gecko (there is no network to fetch them from, and Parvix needs neither).
wine_environment() {
    export WINEPREFIX="${WINEPREFIX:-$PARVIX_ROOT/build/windows/wine}"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
}

# A persistent, warmed-up wine server, so that every Wine process starts quickly and none
# holds CTest's output pipe open; stop_wine ends it.
start_wine() {
    wine_environment
    mkdir -p "$(dirname "$WINEPREFIX")"
    # A server left over from an earlier run would keep the prefix's preparation waiting.
    wineserver -k 2>/dev/null || true
    "$PARVIX_ROOT/tests/windows/prepare-prefix"
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

stop_wine() {
    if [ -n "${WINEPREFIX:-}" ] && command -v wineserver >/dev/null 2>&1; then
        wineserver -k 2>/dev/null || true
    fi
}
