# shellcheck shell=bash
# The D-Bus session bus of the scripts: a private one for a test run, so that the GTK programs
# that the tests start find a session bus of this run, and on it the accessibility bus (which
# at-spi-bus-launcher starts on demand), instead of each starting a session bus of its own
# through X that outlives it. Sourced, not run; needs bash and dbus. State of its own lives in
# variables that begin with _bus_ and is changed only by the functions here.

# shellcheck source=scripts/lib/daemon.sh
source "$(dirname "${BASH_SOURCE[0]}")/daemon.sh"

_bus_pid=

bus_say() { printf 'parvix: %s\n' "$*" >&2; }

# Starts a session bus as a process session of its own and exports DBUS_SESSION_BUS_ADDRESS;
# stop_session_bus ends it and all it started.
start_session_bus() {
    [ -n "$_bus_pid" ] && return 0
    local address
    if ! start_daemon _bus_pid address setsid dbus-daemon --session --nofork --nosyslog --print-address=3; then
        bus_say "the D-Bus session bus did not start"
        return 1
    fi
    export DBUS_SESSION_BUS_ADDRESS=$address
    # Whatever a desktop set up for its own bus does not belong to this one.
    unset AT_SPI_BUS_ADDRESS
}

stop_session_bus() {
    # The bus and what it started on demand (the accessibility bus, its registry): the process
    # group that setsid made.
    [ -n "$_bus_pid" ] && unset DBUS_SESSION_BUS_ADDRESS
    stop_daemon _bus_pid
}
