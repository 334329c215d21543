# The Windows end-to-end tests' ways of looking at and working parvix.exe under Wine on the X
# server of $DISPLAY, sourced by each: checks counted in $failures, waiting, finding windows,
# clicks and keys.

fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

check() { # what expected actual
    if [ "$2" == "$3" ]; then
        echo "ok: $1"
    else
        fail "$1: expected $(printf '%q' "$2"), got $(printf '%q' "$3")"
    fi
}

# Waits up to $patience tenths of a second (15 s) for the command to succeed.
wait_for() {
    local tries=0
    until "$@" 2>/dev/null; do
        tries=$((tries + 1))
        if [ $tries -gt "${patience:-150}" ]; then return 1; fi
        sleep 0.1
    done
}

find_window() { # exact title
    local found=
    for _ in $(seq 150); do
        found=$(xdotool search --onlyvisible --name "^$(printf '%s' "$1" | sed 's/[][\.*^$]/\\&/g')\$" 2>/dev/null | head -n 1) || true
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

window_gone() { ! xdotool search --onlyvisible --name "^$(printf '%s' "$1" | sed 's/[][\.*^$]/\\&/g')\$" >/dev/null 2>&1; }

click() { # window x y, in the window's interior
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
}

# Keys go to the window with the X input focus. Without a window manager a click on a spot
# of the window where no control is activates it, and the focus is set here.
# Wine may still be moving the focus after a window closed, so it is set until it stays.
keys() { # window x y keys...
    local window=$1 x=$2 y=$3
    shift 3
    for _ in 1 2 3 4 5; do
        click "$window" "$x" "$y"
        xdotool windowfocus --sync "$window"
        sleep 0.5
        [ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ] && break
    done
    xdotool key --delay 50 "$@"
    sleep 0.3
}

type_text() { # window text
    xdotool windowfocus --sync "$1" type --delay 50 "$2"
    sleep 0.3
}

line_count() { if [ -e "$1" ]; then grep -c '' "$1"; else echo 0; fi; }
has_lines() { [ "$(line_count "$1")" -ge "$2" ]; }
contains() { grep -qF -- "$2" "$1"; }
