"""The parts of a desktop session that the end-to-end tests start for themselves, each private
to one test and stopped by it again: an X server (Xvfb with openbox on it), a Wayland compositor
with no X at all (weston's headless backend), and a D-Bus session bus with the accessibility bus
that screen readers use (at-spi-bus-launcher). Each is a context manager; `environment` holds
what a program started in that session needs in its environment.

Needs Xvfb, openbox, x11-utils, weston, iproute2 (ss), dbus and at-spi2-core.
"""

import os
import shutil
import subprocess
import tempfile
import time


def wait_for(predicate, seconds=10.0, step=0.05):
    """The first true value of predicate() within the time, else its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


def _stop(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Display:
    """An Xvfb server on a free display number, for this test alone, with openbox on it."""

    def __init__(self):
        self.window_manager = None
        read_end, write_end = os.pipe()
        # -noreset: without it the server resets whenever its last client leaves (the xdpyinfo
        # below), and openbox, connecting at that moment, is refused and ends.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        self.environment = {"DISPLAY": self.name}
        # It names its display before it takes clients; wait until one gets in.
        def ready():
            return subprocess.run(["xdpyinfo", "-display", self.name], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0
        if not wait_for(ready, 10, 0.1):
            self.close()
            raise RuntimeError(f"Xvfb on {self.name} takes no clients")
        self.window_manager = subprocess.Popen(
            ["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=self.name),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        def managed():
            return b"window id" in subprocess.run(
                ["xprop", "-display", self.name, "-root", "_NET_SUPPORTING_WM_CHECK"],
                capture_output=True).stdout
        if not wait_for(managed, 30, 0.1):
            self.close()
            raise RuntimeError(f"openbox did not start on {self.name}")

    def close(self):
        _stop(self.window_manager)
        _stop(self.server)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class Wayland:
    """weston's headless backend on a socket of its own, in a private XDG_RUNTIME_DIR (mode
    700, as the Wayland libraries demand). A program started with `environment` (which unsets
    DISPLAY) finds no X server and draws on Wayland. The headless backend has no keyboard or
    pointer: drive such a program through the accessibility bus."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="parvix-wayland-")
        os.chmod(self.runtime, 0o700)
        self.socket = "parvix-wayland-0"
        self.log = os.path.join(self.runtime, "weston.log")
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        environment["XDG_RUNTIME_DIR"] = self.runtime
        self.compositor = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.socket}", "--idle-time=0",
             f"--log={self.log}"],
            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        self.environment = {"DISPLAY": None, "WAYLAND_DISPLAY": self.socket,
                            "XDG_RUNTIME_DIR": self.runtime}
        socket_path = os.path.join(self.runtime, self.socket)
        if not wait_for(lambda: os.path.exists(socket_path) or self.compositor.poll() is not None,
                        30, 0.1) or self.compositor.poll() is not None:
            log = self.weston_log()
            self.close()
            raise RuntimeError(f"weston did not start: {log}")

    def connected(self, pid):
        """True when the process holds a connection to this compositor: the peer of one that
        weston accepted on its socket (ss's view of the Unix sockets)."""
        sockets = subprocess.run(["ss", "-xpnH"], capture_output=True, text=True).stdout.splitlines()
        path = os.path.join(self.runtime, self.socket)
        peers = set()
        for line in sockets:
            fields = line.split()
            if len(fields) >= 8 and fields[4] == path:
                peers.add(fields[7])
        return any(len(fields) >= 8 and fields[5] in peers and f"pid={pid}," in line
                   for line in sockets for fields in [line.split()])

    def weston_log(self):
        try:
            with open(self.log, errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def close(self):
        _stop(self.compositor)
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class AccessibilityBus:
    """A private D-Bus session bus and, on it, the accessibility bus that at-spi-bus-launcher
    starts (its registry daemon follows on demand). Programs started with `environment` put
    their accessible objects there, and a client in this process reaches them once
    `use_here()` has pointed this process at the bus, before pyatspi is imported."""

    def __init__(self):
        self.launcher = None
        read_end, write_end = os.pipe()
        # The bus as a process group of its own: what it starts on demand goes with it.
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nosyslog", f"--print-address={write_end}"],
            pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        with os.fdopen(read_end) as addresses:
            self.address = addresses.readline().strip()
        if not self.address:
            self.close()
            raise RuntimeError("the D-Bus session bus did not start")
        self.environment = {"DBUS_SESSION_BUS_ADDRESS": self.address, "NO_AT_BRIDGE": None,
                            "GTK_A11Y": None}
        # Without DISPLAY, so that the launcher leaves no property on any X server's root
        # window: programs ask the session bus for the accessibility bus.
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS")}
        environment["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self.launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=environment,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        if not wait_for(self._accessibility_bus_address, 20, 0.1):
            self.close()
            raise RuntimeError("at-spi-bus-launcher gave no accessibility bus")

    def _accessibility_bus_address(self):
        done = subprocess.run(
            ["dbus-send", f"--bus={self.address}", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
        return done.stdout.strip() if done.returncode == 0 else ""

    def use_here(self):
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.address
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    def close(self):
        for process in (self.launcher, self.bus):
            if process is not None and process.poll() is None:
                try:
                    os.killpg(process.pid, 15)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, 9)
                    process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def environment_with(*sessions, **more):
    """os.environ with each session's settings (None removes a variable) and `more` on top."""
    environment = dict(os.environ)
    for settings in [session.environment for session in sessions] + [more]:
        for key, value in settings.items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = value
    return environment
