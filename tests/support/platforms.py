"""Where the tests that work the built program as a user does start it: on Linux, on an X server
of the test's own with HOME in the work folder and stand-in browsers first on PATH; or the
Windows program under Wine, on the X server and in the prefix that the Wine tests set up. Also
the command line that such a test takes: the program, and --wine for the Windows one."""

import argparse
import os
import shutil
import subprocess
from pathlib import Path

from desktop import Display, SharedDisplay
from program import BrowserStandIns, Recorded


def program_and_platform(description):
    """The command line `[--wine] PATH/TO/PROGRAM`: the program's whole path, and Linux or Wine."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--wine", action="store_true", help="the Windows program, under Wine")
    parser.add_argument("program", type=Path)
    arguments = parser.parse_args()
    return arguments.program.resolve(), Wine if arguments.wine else Linux


class Linux:
    """The Linux program: HOME in the work folder, and stand-in browsers first on PATH that
    record the address and the name they were started by."""

    line_end = "\n"
    site_label_request = "x-www-browser parvix.example"
    site_request = "xdg-open https://parvix.example"
    icon_sizes = ("Icon (16 x 16)", "Icon (48 x 48)")  # as FLTK hands code.ico's images on
    built_in_icon = False  # without code.ico a window has no icon
    windows_name_their_process = False  # the X server is this test's alone

    def __init__(self, program, work):
        self.program = program
        self.home = work / "home"
        self.home.mkdir()
        stand_ins = BrowserStandIns(work)
        self.requests = stand_ins.requests
        self.log = self.home / "test.tk"
        self.environment = {"HOME": str(self.home), "PATH": stand_ins.first_on(os.environ.get("PATH"))}

    def command(self, program):
        return [str(program)]

    def display(self):
        return Display()

    def finish(self):
        pass


class Wine:
    """The Windows program under Wine: the prefix's browser stand-in records each address in
    the file that PARVIX_BROWSER_REQUESTS names; the log is drive C's test.tk, set aside for the
    run and put back after it."""

    line_end = "\r\n"
    site_label_request = "parvix.example"
    site_request = "https://parvix.example"
    icon_sizes = ("Icon (16 x 16)", "Icon (32 x 32)")  # the small and the big icon
    # Other tests may have windows of the same titles on the shared X server; Wine marks each
    # window with its process (_NET_WM_PID).
    windows_name_their_process = True
    built_in_icon = True  # without code.ico a window shows the icon built into parvix.exe

    def __init__(self, program, work):
        prefix = os.environ.get("WINEPREFIX")
        if not prefix:
            raise RuntimeError("--wine needs WINEPREFIX: a prefix prepared by tests/windows/prepare-prefix")
        self.program = program
        self.requests = work / "browser-requests"
        windows_path = subprocess.run(["winepath", "-w", str(self.requests)], capture_output=True,
                                      text=True, check=True).stdout.strip()
        self.environment = {"PARVIX_BROWSER_REQUESTS": windows_path,
                            "WINEDEBUG": os.environ.get("WINEDEBUG", "-all")}
        self.log = Path(prefix) / "drive_c" / "test.tk"
        self.earlier_log = work / "test.tk.before"
        if self.log.exists():
            shutil.move(self.log, self.earlier_log)

    def command(self, program):
        return ["wine", str(program)]

    def display(self):
        return SharedDisplay()

    def finish(self):
        self.log.unlink(missing_ok=True)
        if self.earlier_log.exists():
            shutil.move(self.earlier_log, self.log)


class Run(Recorded):
    """The program started from a folder, as the platform starts it, with its standard output
    and error in files of the work folder."""

    def __init__(self, platform, x, folder, work, name):
        self.platform = platform
        super().__init__(platform.command(folder / platform.program.name), folder,
                         dict(x.env, **platform.environment), work, name, platform.line_end)
        self.window_pid = self.pid if platform.windows_name_their_process else None
