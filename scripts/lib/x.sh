# shellcheck shell=bash
# The X server helpers of the scripts and tests: a private Xvfb with the openbox window manager
# on it, finding a window by its exact title, giving a window the keyboard, and the site host
# name of a build. Sourced, not run; needs bash. State of its own lives in variables that
# begin with _x_ and is changed only by the functions here.

# shellcheck source=scripts/lib/daemon.sh
source "$(dirname "${BASH_SOURCE[0]}")/daemon.sh"

_x_server_pid=
_x_window_manager_pid=

x_say() { printf 'parvix: %s\n' "$*" >&2; }

# True when the X server of DISPLAY takes clients.
x_display_works() { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }

# Starts a private Xvfb on a free display number and exports DISPLAY; then starts openbox on
# it, as users have a window manager, unless --bare is given (a benchmark that times how soon
# a window shows, say). stop_x_server ends both.
start_x_server() { # [--bare] [WIDTHxHEIGHT]
    local bare=no size=1280x1024
    while [ $# -gt 0 ]; do
        case $1 in
        --bare) bare=yes ;;
        *) size=$1 ;;
        esac
        shift
    done
    local number
    # -noreset: without it the server resets whenever its last client leaves, and a program
    # that connects at that moment is refused.
    if ! start_daemon _x_server_pid number Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset; then
        x_say "Xvfb did not start"
        return 1
    fi
    export DISPLAY=":$number"
    if ! await_daemon "$_x_server_pid" x_display_works; then
        x_say "Xvfb on $DISPLAY takes no clients"
        stop_x_server
        return 1
    fi
    [ "$bare" = yes ] || start_window_manager
}

# openbox on DISPLAY; returns once it manages the screen (about a second).
start_window_manager() {
    openbox --sm-disable >/dev/null 2>&1 &
    _x_window_manager_pid=$!
    if ! await_daemon "$_x_window_manager_pid" x_window_managed; then
        x_say "openbox did not start on $DISPLAY"
        return 1
    fi
}

# True when a window manager manages the screen of DISPLAY.
x_window_managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

stop_x_server() {
    stop_daemon _x_window_manager_pid
    stop_daemon _x_server_pid
}

# The extended regular expression that matches exactly this text, as xdotool --name takes it.
x_exact_pattern() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')"; }

# Waits up to SECONDS (default 30) for a visible window titled exactly TITLE; prints its id.
find_window() { # TITLE [SECONDS]
    local pattern found tries
    pattern=$(x_exact_pattern "$1")
    for ((tries = 0; tries < ${2:-30} * 10; tries++)); do
        found=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# True when no visible window is titled exactly TITLE.
window_gone() { ! xdotool search --onlyvisible --name "$(x_exact_pattern "$1")" >/dev/null 2>&1; }

# Gives WINDOW the keyboard: a click at X Y of its interior (a spot without a control), then
# asks for the focus, until the X server says it has it. Wine may take a moment to agree.
focus_window() { # WINDOW X Y
    local tries
    for tries in 1 2 3 4 5; do
        xdotool mousemove --window "$1" "$2" "$3" click 1
        xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true
        sleep 0.3
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    done
    return 1
}

# The site host name of a build: its PARVIX_WEBSITE less "https://".
site_host() { # BUILD_DIR
    sed -n 's|^PARVIX_WEBSITE:[A-Z]*=https://||p' "$1/CMakeCache.txt"
}
