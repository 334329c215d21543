# Shared by scripts/test and scripts/run: packages, the X display and the Wine prefix.
# Sourced, not run.

PARVIX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# What building, running and testing Parvix needs from Debian 12.
PARVIX_PACKAGES=(
    g++ cmake ninja-build pkg-config
    libfltk1.3-dev fluid libx11-dev libpng-dev
    g++-mingw-w64-x86-64-posix wine wine64
    googletest libgmp-dev libbenchmark-dev
    xvfb xauth xdotool xclip x11-utils imagemagick
    clang libclang-rt-14-dev python3 dpkg-dev unzip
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

display_works() { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }

# Starts a private Xvfb when there is no working display; stop_display ends it again.
PARVIX_XVFB_PID=
start_display() {
    display_works && return 0
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    # -noreset: without it the server resets whenever its last client leaves, and a program
    # that connects at that moment is refused.
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    PARVIX_XVFB_PID=$!
    export DISPLAY=":$n"
    local tries=0
    until display_works; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! kill -0 "$PARVIX_XVFB_PID" 2>/dev/null; then
            say "could not start Xvfb on $DISPLAY"
            return 1
        fi
        sleep 0.1
    done
}

stop_display() {
    if [ -n "$PARVIX_XVFB_PID" ]; then
        kill "$PARVIX_XVFB_PID" 2>/dev/null || true
        wait "$PARVIX_XVFB_PID" 2>/dev/null || true
        PARVIX_XVFB_PID=
    fi
}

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
