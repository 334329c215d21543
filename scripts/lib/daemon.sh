# shellcheck shell=bash
# A background server of the scripts, in one shape: started with a pipe on its descriptor 3
# where it says where it can be reached, waited for until it answers, its process id kept in a
# variable of the caller, and stopped again. Used by x.sh (Xvfb, openbox) and bus.sh
# (dbus-daemon). Sourced, not run; needs bash 4.3 or later.

# Starts COMMAND in the background with its descriptor 3 on a pipe, and its other standard
# streams on /dev/null; sets the variable named PID_NAME to its process id and the one named
# LINE_NAME to the first line it writes on descriptor 3, waiting up to 10 seconds for it.
# Without such a line it stops the command and returns 1.
start_daemon() { # PID_NAME LINE_NAME COMMAND...
    local -n _daemon_pid=$1 _daemon_line=$2
    local pid_name=$1
    shift 2
    local pipe
    pipe=$(mktemp -u /tmp/parvix-daemon.XXXXXX)
    mkfifo "$pipe"
    "$@" 3>"$pipe" </dev/null >/dev/null 2>&1 &
    _daemon_pid=$!
    _daemon_line=
    read -r -t 10 _daemon_line <"$pipe" || true
    rm -f "$pipe"
    if [ -z "$_daemon_line" ]; then
        stop_daemon "$pid_name"
        return 1
    fi
}

# Asks COMMAND every tenth of a second until it succeeds; returns 1 when it has not after 10
# seconds, or as soon as the process PID has ended.
await_daemon() { # PID COMMAND...
    local pid=$1 tries=0
    shift
    until "$@"; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
            return 1
        fi
        sleep 0.1
    done
}

# Ends the process whose id the variable named PID_NAME holds, with all of its process group
# when it leads one (as a command started through setsid does), waits for it and empties the
# variable. Nothing to do when the variable is empty.
stop_daemon() { # PID_NAME
    local -n _daemon_stopped=$1
    if [ -n "$_daemon_stopped" ]; then
        kill -- "-$_daemon_stopped" 2>/dev/null || kill "$_daemon_stopped" 2>/dev/null || true
        wait "$_daemon_stopped" 2>/dev/null || true
    fi
    _daemon_stopped=
}
