#!/usr/bin/env python3
"""Parvix from the outside: the built program started from its folder as a user starts it, on
an X server of its own (Xvfb), driven by real pointer clicks and key presses (xdotool) at the
pixel positions of its layout. Checks what the user sees on the screen, what the fields hold,
standard output and error, the test log, the browser requests and the exit status.

Usage: parvix_as_a_user.py PATH/TO/parvix   (needs Xvfb, xdotool, xclip, x11-utils, ImageMagick)
"""

import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

BANNER = "Last Mod: 7/16/19\n\n"
MAIN_TITLE = "File Size Measurement Converter [By Parvix.example] Jorvane"
ABOUT_TITLE = "Parvix v1.0 By Parvix.example [ Jorvane ]"
NOTICE_TITLE = "Notice About: Parvix v1.0"

failures = []


def check(condition, what):
    if condition:
        print(f"ok: {what}")
    else:
        print(f"FAILED: {what}")
        failures.append(what)


def wait_for(predicate, seconds=10.0, step=0.05):
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


class Display:
    """An Xvfb server on a free display number, for this test alone."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        # It names its display before it takes clients; wait until one gets in.
        def ready():
            return subprocess.run(["xdpyinfo", "-display", self.name], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0
        if not wait_for(ready, 10, 0.1):
            self.close()
            raise RuntimeError(f"Xvfb on {self.name} takes no clients")

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)


class X:
    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)

    def run(self, *command, check_status=True):
        done = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30)
        if check_status and done.returncode != 0:
            raise RuntimeError(f"{command} failed: {done.stderr}")
        return done.stdout

    def find_window(self, title, seconds=10.0):
        def search():
            found = self.run("xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(title) + "$",
                             check_status=False).split()
            return found[0] if found else None
        return wait_for(search, seconds)

    def gone(self, window, seconds=5.0):
        return wait_for(lambda: subprocess.run(["xwininfo", "-id", window], env=self.env,
                                               capture_output=True).returncode != 0, seconds)

    def click(self, window, x, y):
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")
        time.sleep(0.15)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "20", text)
        time.sleep(0.15)

    def key(self, *keys):
        self.run("xdotool", "key", *keys)
        time.sleep(0.1)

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

    def close_box(self, window):
        """The message a window manager sends when the user clicks a window's close box."""
        xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        display = xlib.XOpenDisplay(self.env["DISPLAY"].encode())
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        xlib.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
        xlib.XFlush(display)
        xlib.XCloseDisplay(display)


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


def write_stand_in(folder, name, record):
    script = folder / name
    script.write_text(f"#!/bin/sh\nprintf '%s %s\\n' '{name}' \"$1\" >> '{record}'\n")
    script.chmod(0o755)


def main(program):
    program = Path(program).resolve()
    work = Path(tempfile.mkdtemp(prefix="parvix-e2e-"))
    shots = Path(os.environ.get("PARVIX_SCREENSHOTS", work))
    shots.mkdir(parents=True, exist_ok=True)
    home = work / "home"
    home.mkdir()
    stand_ins = work / "bin"
    stand_ins.mkdir()
    requests = work / "browser-requests"
    for name in ("x-www-browser", "xdg-open"):
        write_stand_in(stand_ins, name, requests)

    def browser_requests():
        return requests.read_text().splitlines() if requests.exists() else []

    display = Display()
    x = X(display.name)
    out_path, err_path = work / "stdout", work / "stderr"
    env = dict(x.env, HOME=str(home), PATH=f"{stand_ins}:{os.environ.get('PATH', '/usr/bin:/bin')}")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        parvix = subprocess.Popen([str(program)], cwd=program.parent, env=env, stdout=out, stderr=err,
                                  stdin=subprocess.DEVNULL)
    try:
        run(x, parvix, out_path, err_path, home, browser_requests, shots)
    finally:
        if parvix.poll() is None:
            parvix.kill()
            parvix.wait()
        display.close()
        # Kept when something failed, or when PARVIX_SCREENSHOTS asks for the screenshots.
        if failures:
            print(f"output and screenshots kept in {work}" + (f" and {shots}" if shots != work else ""))
        else:
            shutil.rmtree(work, ignore_errors=True)
            if shots != work:
                print(f"screenshots in {shots}")
    return 1 if failures else 0


def run(x, parvix, out_path, err_path, home, browser_requests, shots):
    main = x.find_window(MAIN_TITLE)
    if main is None:
        check(False, "the main window opens")
        return
    time.sleep(0.3)

    # The window as the window manager sees it.
    check(x.geometry(main) == (162, 521), "interior 162 x 521")
    hints = x.run("xprop", "-id", main, "WM_NORMAL_HINTS", "_NET_WM_ICON")
    check("minimum size: 162 by 521" in hints and "maximum size: 162 by 521" in hints,
          "not resizable: minimum and maximum size 162 x 521")
    check("Icon (16 x 16)" in hints and "Icon (48 x 48)" in hints, "the icon from code.ico, 16 to 48 pixels")
    check(out_path.read_text() == BANNER, "the banner and an empty line, before anything else")

    # The colours of the layout, at the positions of the table.
    picture = x.screenshot(main, shots / "main-window.ppm")
    check(picture.at(3, 300) == "#000000" and picture.at(155, 515) == "#000000", "black window background")
    faces = {"Convert": (45, 5, "#00FFFF"), "Clear": (109, 5, "#FFFFFF"), "Bits To Bytes": (43, 305, "#FFF633"),
             "Bytes To KB": (46, 334, "#FF0000"), "Kb To MB": (51, 363, "#57D61C"),
             "Mb To Gb": (50, 393, "#9900CC"), "About": (60, 422, "#FFFFFF")}
    for caption, (left, top, face) in faces.items():
        check(picture.at(left + 5, top + 8) == face, f"button \"{caption}\" has the face {face}")
    labels = {"Parvix v1.0": (45, 446, "#33FFE9"), "By: Jorvane": (28, 466, "#FF8000"),
              "Parvix.example": (10, 486, "#52FF33"), "Bits": (15, 10, "#40FF00"), "Bytes": (15, 70, "#40FF00"),
              "KB's": (15, 130, "#40FF00"), "MB's": (15, 190, "#40FF00"), "GB's": (15, 250, "#40FF00")}
    for text, (left, top, colour) in labels.items():
        check(picture.at(left, top) == "#000000" and picture.has(colour, left, top, 40, 16),
              f"label \"{text}\" in {colour} on black at ({left}, {top})")
    for top in (36, 96, 156, 215, 270):
        check(picture.at(15 + 4, top + 12) != "#FFFFFF" and picture.at(15 + 5, top + 12) == "#FFFFFF"
              and picture.at(15 + 12, top + 4) != "#FFFFFF" and picture.at(15 + 12, top + 5) == "#FFFFFF",
              f"the field at (15, {top}) has a 5-pixel border round a white face")

    # A conversion, typed and clicked.
    bits, bytes_, kb, mb = (65, 48), (65, 108), (65, 168), (65, 227)
    x.click(main, *bits)
    x.type("1,000,000")
    x.click(main, 43 + 30, 305 + 12)
    trace = ("\n1000000 Bits, = 125000 Bytes. \n\n125000 Bytes, = 122 KB. \n"
             "\n122 KB, = 0 MB. \n\n0 MB, = 0 GB. \n")
    check(wait_for(lambda: out_path.read_text() == BANNER + trace, 3), "the trace of Bits To Bytes, flushed")
    check(x.field_text(main, *bytes_) == "125000", "Bytes shows 125000")
    check(x.field_text(main, *kb) == "122", "KB shows 122")
    check(x.field_text(main, *bits) == "1000000", "Bits is rewritten as 1000000")

    # The test log.
    x.click(main, 45 + 10, 5 + 12)
    log = home / "test.tk"
    check(wait_for(lambda: log.exists() and log.read_text() == "It worked! HFS! 1000000", 3),
          "Convert appends the Bits field to $HOME/test.tk")

    # A conversion of no number.
    x.replace_field(main, *kb, "12k")
    x.click(main, 51 + 20, 363 + 12)
    errors = wait_for(lambda: err_path.read_text(), 3)
    check(errors.count("\n") == 1 and '"Kb To MB"' in errors, f"one line on standard error: {errors!r}")
    check(x.field_text(main, *kb) == "12k" and x.field_text(main, *bytes_) == "125000",
          "the failed conversion changed nothing")
    # An empty field copies nothing to the clipboard, so the screen tells: MB's face is still blank.
    picture = x.screenshot(main, shots / "after-failure.ppm")
    check(all(picture.at(px, py) == "#FFFFFF" for px in range(21, 135) for py in range(215 + 6, 215 + 20)),
          "the MB field is still empty")

    # The site label.
    x.click(main, 10 + 10, 486 + 8)
    check(wait_for(lambda: browser_requests() == ["x-www-browser parvix.example"], 5),
          "the site label asks the browser for the bare host")

    # About: its window and the notice, then the web site.
    x.click(main, 60 + 15, 422 + 12)
    notice = x.find_window(NOTICE_TITLE)
    about = x.find_window(ABOUT_TITLE)
    check(notice is not None and about is not None, "About opens its window and the notice")
    if notice is None or about is None:
        return
    x.screenshot(notice, shots / "notice.ppm")
    time.sleep(0.5)
    check(browser_requests() == ["x-www-browser parvix.example"], "nothing asked of the browser while the notice is up")
    width, height = x.geometry(notice)
    x.click(notice, width - 50, height - 22)
    check(x.gone(notice), "OK dismisses the notice")
    check(wait_for(lambda: browser_requests()[1:] == ["xdg-open https://parvix.example"], 5),
          "then the browser is asked for the web site")
    check(x.geometry(about) == (450, 350), "the About window is 450 x 350")
    time.sleep(0.3)
    picture = x.screenshot(about, shots / "about-window.ppm")
    check(picture.at(445, 345) == "#000000", "black About window")
    for text, (left, top, colour) in {"Parvix v1.0": (152, 7, "#33FFE9"), "By: Jorvane": (130, 37, "#FF8000"),
                                      "Parvix.example": (97, 67, "#FFF633"),
                                      "the blurb": (12, 97, "#52FF33")}.items():
        check(picture.has(colour, left, top, 120, 20), f"About label \"{text}\" in {colour}")

    # The program lives while an About window is open.
    x.close_box(main)
    check(x.gone(main), "the main window closes")
    time.sleep(0.5)
    check(parvix.poll() is None, "the program runs on while the About window is open")
    x.close_box(about)
    try:
        status = parvix.wait(timeout=5)
    except subprocess.TimeoutExpired:
        status = None
    check(status == 0, f"the program ends with status 0 once its last window is closed (got {status})")
    check(out_path.read_text() == BANNER + trace, "standard output holds the banner and the one trace, nothing else")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
