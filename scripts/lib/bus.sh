# shellcheck shell=bash
# The D-Bus session bus of the scripts: a private one for a test run, so that the GTK programs
# that the tests start find a session bus of this run, and on it the accessibility bus (which
# at-spi-bus-launcher starts on demand), instead of each starting a session bus of its own
# through X that outlives it. Sourced, not run; needs bash and dbus. State of its own lives in
# variables that begin with _bus_ and is changed only by the functions here.

_bus_pid=

bus_say() { printf 'parvix: %s\n' "$*" >&2; }

# Starts a session bus as a process session of its own and exports DBUS_SESSION_BUS_ADDRESS;
# stop_session_bus ends it and all it started.
start_session_bus() {
    [ -n "$_bus_pid" ] && return 0
    local addresses address=
    addresses=$(mktemp -u /tmp/parvix-bus.XXXXXX)
    mkfifo "$addresses"
    setsid dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$addresses" \
        </dev/null >/dev/null 2>&1 &
    _bus_pid=$!
    read -r -t 10 address <"$addresses" || true
    rm -f "$addresses"
    if [ -z "$address" ]; then
        bus_say "the D-Bus session bus did not start"
        stop_session_bus
        return 1
    fi
    export DBUS_SESSION_BUS_ADDRESS=$address
    # Whatever a desktop set up for its own bus does not belong to this one.
    unset AT_SPI_BUS_ADDRESS
}

stop_session_bus() {
    if [ -n "$_bus_pid" ]; then
        # The bus and what it started on demand (the accessibility bus, its registry).
        kill -- "-$_bus_pid" 2>/dev/null || kill "$_bus_pid" 2>/dev/null || true
        wait "$_bus_pid" 2>/dev/null || true
        unset DBUS_SESSION_BUS_ADDRESS
    fi
    _bus_pid=
}
