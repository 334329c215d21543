"""Parvix's windows as the tests and benchmarks that drive it from Python see them: their
titles, the banner and the trace that standard output gets, spots inside the controls of the
main window, pasting into a field, and the program started with its main window found."""

import subprocess
import time

from program import Program

BANNER = "Last Mod: 7/16/19\n\n"
MAIN_TITLE = "File Size Measurement Converter [By Parvix.example] Jorvane"
ABOUT_TITLE = "Parvix v1.0 By Parvix.example [ Jorvane ]"
NOTICE_TITLE = "Notice About: Parvix v1.0"

# Spots inside controls of the main window, from the top left corner of its interior.
BITS = (65, 48)
BITS_TO_BYTES = (73, 317)
MB_TO_GB = (80, 403)


def trace(bits, bytes_, kb, mb, gb):
    """What standard output gets for a conversion from bits down to gigabytes."""
    return (f"\n{bits} Bits, = {bytes_} Bytes. \n\n{bytes_} Bytes, = {kb} KB. \n"
            f"\n{kb} KB, = {mb} MB. \n\n{mb} MB, = {gb} GB. \n")


def paste(x, window, at, text):
    """Puts the text on the clipboard and pastes it over what the field at `at` holds, as a
    user would. xclip stays to serve the clipboard until another client takes it: its streams
    are kept off this process's, which CTest may wait on."""
    subprocess.run(["xclip", "-selection", "clipboard"], input=text.encode(), env=x.env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    x.click(window, *at)
    x.key("End", "shift+Home", "BackSpace", "ctrl+v")


class MainWindowRun(Program):
    """The program started from its folder as a shell starts it, HOME in `work`/home, its
    standard output and error given (as Program takes them); then its main window, `window`,
    or None when none opened within `seconds`."""

    def __init__(self, program, x, work, stdout, stderr, file_size_limit=None, seconds=10.0):
        home = work / "home"
        home.mkdir(exist_ok=True)
        super().__init__([program], program.parent, dict(x.env, HOME=str(home)), stdout=stdout,
                         stderr=stderr, file_size_limit=file_size_limit)
        try:
            self.window = x.find_window(MAIN_TITLE, seconds)
        except BaseException:
            self.stop()
            raise
        time.sleep(0.3)
