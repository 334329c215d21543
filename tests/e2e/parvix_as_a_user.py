#!/usr/bin/env python3
"""Parvix from the outside: the built program started from its folder as a user starts it, on
an X server with a window manager, driven by real pointer clicks and key presses (xdotool) at
the pixel positions of its layout. Checks what the user sees on the screen, what the fields
hold, standard output and error, the test log, the browser requests and the exit status; then
starts it once from a folder without code.ico.

Usage: parvix_as_a_user.py PATH/TO/parvix
       parvix_as_a_user.py --wine PATH/TO/parvix.exe

Linux: the program runs on an Xvfb of its own with openbox on it, HOME in a fresh folder (the
log is $HOME/test.tk), and stand-ins for x-www-browser and xdg-open first on PATH.
--wine: the Windows program runs under Wine in $WINEPREFIX, on the X server of $DISPLAY (the one
the Wine prefix's desktop is on, with a window manager), with the browser stand-in that
tests/windows/prepare-prefix registered; the log is drive C's test.tk, and standard output and
error end their lines with CR LF.

Needs Xvfb, openbox, xdotool, xclip, x11-utils and ImageMagick.
"""

import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
# After the path to them:
from checks import check, failures  # noqa: E402
from desktop import X, close  # noqa: E402
from parvix_window import ABOUT_TITLE, BANNER, MAIN_TITLE, NOTICE_TITLE, trace  # noqa: E402
from platforms import Run, program_and_platform  # noqa: E402
from program import browser_requests, wait_for  # noqa: E402


def main():
    program, platform_kind = program_and_platform("Works the built Parvix as a user does.")
    work = Path(tempfile.mkdtemp(prefix="parvix-e2e-"))
    shots = Path(os.environ.get("PARVIX_SCREENSHOTS", work))
    shots.mkdir(parents=True, exist_ok=True)
    platform = platform_kind(program, work)
    display = platform.display()
    x = X(display.name)
    try:
        parvix = Run(platform, x, program.parent, work, "parvix")
        try:
            run(x, platform, parvix, shots)
        finally:
            parvix.stop()
        without_icon_file(x, platform, work)
    finally:
        platform.finish()
        display.close()
        # Kept when something failed, or when PARVIX_SCREENSHOTS asks for the screenshots.
        if failures:
            print(f"output and screenshots kept in {work}" + (f" and {shots}" if shots != work else ""))
        else:
            shutil.rmtree(work, ignore_errors=True)
            if shots != work:
                print(f"screenshots in {shots}")
    return 1 if failures else 0


def without_icon_file(x, platform, work):
    """Started from a folder without code.ico: the window opens all the same, with the icon
    built into the program where there is one, and one line on standard error says why."""
    folder = work / "no-icon"
    folder.mkdir()
    shutil.copy2(platform.program, folder)
    parvix = Run(platform, x, folder, work, "no-icon")
    try:
        main = x.find_window(MAIN_TITLE, 30, parvix.window_pid)
        check(main is not None, "without code.ico: the main window opens")
        if main is None:
            return
        time.sleep(0.5)
        # The window manager gives a window without an icon one of its own, 48 pixels square;
        # the program's icon has a 16-pixel image as well.
        icon = x.run("xprop", "-id", main, "_NET_WM_ICON", check_status=False)
        has_icon = "Icon (16 x 16)" in icon
        check(has_icon == platform.built_in_icon,
              "without code.ico: " + ("the built-in icon" if platform.built_in_icon else "no icon"))
        check(close(x, main, (150, 515)), "without code.ico: Alt+F4 closes the window")
        check(parvix.wait(10) == 0, "without code.ico: the program ends with status 0")
        errors = parvix.err()
        check(errors.count("\n") == 1 and '"code.ico"' in errors,
              f"without code.ico: one line on standard error naming it: {errors!r}")
    finally:
        parvix.stop()


def run(x, platform, parvix, shots):
    def requests():
        return browser_requests(platform.requests)

    main = x.find_window(MAIN_TITLE, 30, parvix.window_pid)
    if main is None:
        check(False, "the main window opens")
        return
    time.sleep(0.5)

    # The window as the window manager sees it.
    check(x.geometry(main) == (162, 521), "interior 162 x 521")
    hints = x.run("xprop", "-id", main, "WM_NORMAL_HINTS", "_NET_WM_ICON")
    check("minimum size: 162 by 521" in hints and "maximum size: 162 by 521" in hints,
          "not resizable: minimum and maximum size 162 x 521")
    check(all(size in hints for size in platform.icon_sizes), f"the icon from code.ico: {platform.icon_sizes}")
    check(parvix.out() == BANNER, "the banner and an empty line, before anything else")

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
    check(wait_for(lambda: parvix.out() == BANNER + trace(1000000, 125000, 122, 0, 0), 3),
          "the trace of Bits To Bytes, flushed")
    check(x.field_text(main, *bytes_) == "125000", "Bytes shows 125000")
    check(x.field_text(main, *kb) == "122", "KB shows 122")
    check(x.field_text(main, *bits) == "1000000", "Bits is rewritten as 1000000")

    # The test log.
    x.click(main, 45 + 10, 5 + 12)
    log = platform.log
    check(wait_for(lambda: log.exists() and log.read_text() == "It worked! HFS! 1000000", 3),
          f"Convert appends the Bits field to {log}")

    # A conversion of no number.
    x.replace_field(main, *kb, "12k")
    x.click(main, 51 + 20, 363 + 12)
    errors = wait_for(parvix.err, 3)
    check(errors.count("\n") == 1 and '"Kb To MB"' in errors, f"one line on standard error: {errors!r}")
    check(x.field_text(main, *kb) == "12k" and x.field_text(main, *bytes_) == "125000",
          "the failed conversion changed nothing")
    # An empty field copies nothing to the clipboard, so the screen tells: MB's face is still blank.
    picture = x.screenshot(main, shots / "after-failure.ppm")
    check(all(picture.at(px, py) == "#FFFFFF" for px in range(21, 120) for py in range(215 + 6, 215 + 20)),
          "the MB field is still empty")

    # The site label.
    x.click(main, 10 + 10, 486 + 8)
    check(wait_for(lambda: requests() == [platform.site_label_request], 5),
          "the site label asks the browser for the bare host")

    # About: its window and the notice, then the web site.
    x.click(main, 60 + 15, 422 + 12)
    notice = x.find_window(NOTICE_TITLE, 30, parvix.window_pid)
    about = x.find_window(ABOUT_TITLE, 30, parvix.window_pid)
    check(notice is not None and about is not None, "About opens its window and the notice")
    if notice is None or about is None:
        return
    x.screenshot(notice, shots / "notice.ppm")
    time.sleep(0.5)
    check(requests() == [platform.site_label_request], "nothing asked of the browser while the notice is up")
    # Return presses the notice's button, which has the keyboard.
    x.focus(notice, 5, 5)
    x.key("Return")
    check(x.gone(notice), "Return dismisses the notice")
    check(wait_for(lambda: requests()[1:] == [platform.site_request], 5),
          "then the browser is asked for the web site")
    check(x.geometry(about) == (450, 350), "the About window is 450 x 350")
    # On top, and drawn: the window manager raises it, and the program paints it soon after.
    x.run("xdotool", "windowactivate", "--sync", about, check_status=False)
    about_labels = {"Parvix v1.0": (152, 7, "#33FFE9"), "By: Jorvane": (130, 37, "#FF8000"),
                    "Parvix.example": (97, 67, "#FFF633"), "the blurb": (12, 97, "#52FF33")}
    def about_shown():
        shown = x.screenshot(about, shots / "about-window.ppm")
        return shown if shown.has("#33FFE9", 152, 7, 120, 20) else None
    picture = wait_for(about_shown, 5, 0.3) or x.screenshot(about, shots / "about-window.ppm")
    check(picture.at(445, 345) == "#000000", "black About window")
    for text, (left, top, colour) in about_labels.items():
        check(picture.has(colour, left, top, 120, 20), f"About label \"{text}\" in {colour}")

    # The program lives while an About window is open.
    check(close(x, main, (150, 515)), "Alt+F4 closes the main window")
    time.sleep(0.5)
    check(parvix.running(), "the program runs on while the About window is open")
    check(close(x, about, (440, 340)), "Alt+F4 closes the About window")
    status = parvix.wait(10)
    check(status == 0, f"the program ends with status 0 once its last window is closed (got {status})")
    check(parvix.out() == BANNER + trace(1000000, 125000, 122, 0, 0), "standard output holds the banner and the one trace, nothing else")
    check(parvix.out_path.read_bytes().count(b"\n") == parvix.out_path.read_bytes().count(platform.line_end.encode()),
          "every line of standard output ends as the system's lines do")
    check(parvix.err() == errors, "standard error holds the one diagnostic, nothing else")


if __name__ == "__main__":
    sys.exit(main())
