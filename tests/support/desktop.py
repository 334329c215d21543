"""The X server side of the tests that drive a built program from Python: an X server of the
test's own with a window manager on it (or the shared one that Wine uses), and the pointer,
keyboard, clipboard and screen as a user has them (xdotool, xclip, x11-utils, ImageMagick).
Also a Wayland compositor of the test's own with no X server at all (weston, iproute2's ss)."""

import os
import re
import shutil
import subprocess
import tempfile
import time

from program import start_server, wait_for


class Display:
    """An Xvfb server on a free display number, for this test alone, with openbox on it."""

    def __init__(self):
        # -noreset: without it the server resets whenever its last client leaves (the xdpyinfo
        # below), and openbox, connecting at that moment, is refused and ends.
        self.server, number = start_server(lambda descriptor: [
            "Xvfb", "-displayfd", str(descriptor), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            "-noreset"])
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        # What a program needs to draw here; on a Wayland desktop, GTK would go there first.
        self.environment = {"DISPLAY": self.name, "WAYLAND_DISPLAY": None, "GDK_BACKEND": None}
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
        for process in (getattr(self, "window_manager", None), self.server):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class SharedDisplay:
    """The X server of DISPLAY, as it is: under Wine, the one its desktop runs on."""

    def __init__(self):
        self.name = os.environ.get("DISPLAY", "")
        if not self.name:
            raise RuntimeError("--wine needs DISPLAY: the X server that the Wine prefix uses")

    def close(self):
        pass


class X:
    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)

    def run(self, *command, check_status=True):
        done = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30)
        if check_status and done.returncode != 0:
            raise RuntimeError(f"{command} failed: {done.stderr}")
        return done.stdout

    def find_window(self, title, seconds=10.0, pid=None):
        """The visible window titled exactly `title`; with `pid`, one of that process's."""
        criteria = ["--all", "--pid", str(pid)] if pid is not None else []
        def search():
            found = self.run("xdotool", "search", *criteria, "--onlyvisible", "--name",
                             "^" + re.escape(title) + "$", check_status=False).split()
            return found[0] if found else None
        return wait_for(search, seconds)

    def gone(self, window, seconds=5.0):
        return wait_for(lambda: subprocess.run(["xwininfo", "-id", window], env=self.env,
                                               capture_output=True).returncode != 0, seconds)

    def click(self, window, x, y):
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")
        time.sleep(0.3)

    def focus(self, window, x, y):
        """Gives the window the keyboard with a click at a spot without a control, until the X
        server agrees; Wine may take a moment."""
        for _ in range(5):
            self.click(window, x, y)
            self.run("xdotool", "windowactivate", "--sync", window, check_status=False)
            time.sleep(0.2)
            if self.run("xdotool", "getwindowfocus", check_status=False).strip() == window:
                return True
        return False

    def type(self, text):
        self.run("xdotool", "type", "--delay", "40", text)
        time.sleep(0.3)

    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "50", *keys)
        time.sleep(0.3)

    def field_text(self, window, x, y):
        """Selects the whole field at (x, y) and copies it to the clipboard, as a user would."""
        self.click(window, x, y)
        self.key("End", "shift+Home", "ctrl+c")
        return self.run("xclip", "-o", "-selection", "clipboard", check_status=False)

    def replace_field(self, window, x, y, text):
        self.click(window, x, y)
        self.key("End", "shift+Home", "BackSpace")
        self.type(text)

    def geometry(self, window):
        info = self.run("xwininfo", "-id", window)
        width = int(re.search(r"Width: (\d+)", info).group(1))
        height = int(re.search(r"Height: (\d+)", info).group(1))
        return width, height

    def screenshot(self, window, keep_as):
        picture = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=self.env,
                                 capture_output=True, timeout=30, check=True).stdout
        keep_as.write_bytes(picture)
        return Picture(picture)


class Picture:
    def __init__(self, ppm):
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.pixels = ppm[header.end():]

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return "#%02X%02X%02X" % tuple(self.pixels[i:i + 3])

    def has(self, colour, left, top, width, height):
        return any(self.at(x, y) == colour
                   for y in range(top, min(top + height, self.height))
                   for x in range(left, min(left + width, self.width)))


def close(x, window, spot):
    """Closes the window as a user does, with Alt+F4, which the window manager turns into the
    close box's message; Wine may miss the first press."""
    for _ in range(3):
        x.focus(window, *spot)
        x.key("alt+F4")
        if x.gone(window, 3):
            return True
    return False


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
                            "XDG_RUNTIME_DIR": self.runtime, "GDK_BACKEND": None}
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
        if self.compositor.poll() is None:
            self.compositor.terminate()
            self.compositor.wait(timeout=10)
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
