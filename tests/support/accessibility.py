"""The accessibility bus that screen readers use, for the tests that read a program as one
does: a private D-Bus session bus and, on it, the bus that at-spi-bus-launcher starts (dbus,
at-spi2-core)."""

import os
import subprocess

from program import start_server, wait_for


class AccessibilityBus:
    """A private D-Bus session bus and, on it, the accessibility bus that at-spi-bus-launcher
    starts (its registry daemon follows on demand). Programs started with `environment` put
    their accessible objects there, and a client in this process reaches them once
    `use_here()` has pointed this process at the bus, before pyatspi is imported."""

    def __init__(self):
        self.launcher = None
        # The bus as a process group of its own: what it starts on demand goes with it.
        self.bus, self.address = start_server(lambda descriptor: [
            "dbus-daemon", "--session", "--nofork", "--nosyslog", f"--print-address={descriptor}"],
            start_new_session=True)
        if not self.address:
            self.close()
            raise RuntimeError("the D-Bus session bus did not start")
        # And nothing that would send a program's objects elsewhere or keep them back.
        self.environment = {"DBUS_SESSION_BUS_ADDRESS": self.address, "AT_SPI_BUS_ADDRESS": None,
                            "NO_AT_BRIDGE": None}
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
        # The client would take the accessibility bus named on the root window of DISPLAY
        # before asking the session bus: the test run's own X server holds the one of the
        # GTK programs that ran on it earlier, not this one.
        os.environ.pop("DISPLAY", None)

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
