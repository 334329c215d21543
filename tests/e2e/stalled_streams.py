#!/usr/bin/env python3
"""Parvix with standard output led to places that take text slowly or not at all, started as a
user starts it and worked with real clicks:

- a pipe read steadily at 150 kB/s: every byte of two long traces arrives, in order, and the
  window answers a click while the trace is on its way;
- standard output and error into one pipe whose reader pauses (`2>&1 | less`): a failed command
  does not hold the window, its diagnostic arrives after the trace line, not inside it, and the
  window closed while the reader is paused ends the program at once;
- a file on a full file system: one line on standard error, and the program goes on;
- a file on a frozen file system (fsfreeze): the window answers, and once the file system is
  thawed the whole trace is in the file.

The last two need root (a tmpfs, a loop device); each is skipped, with the reason, where the
file system cannot be made.

Usage: stalled_streams.py PATH/TO/parvix   (needs Xvfb, xdotool, xclip, x11-utils)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
# After the path to them:
from checks import check, failures  # noqa: E402
from desktop import Display, X, close  # noqa: E402
from parvix_as_a_user import BANNER, MAIN_TITLE  # noqa: E402
from program import Program, wait_for  # noqa: E402
from standard_streams import paste, trace  # noqa: E402

BITS = (65, 48)
CLEAR = (120, 12)
BITS_TO_BYTES, MB_TO_GB = (73, 317), (80, 403)

sys.set_int_max_str_digits(0)
LARGE = "9" * 100000
LARGE_VALUE = 10 ** 100000 - 1


def trace_of_bits(bits):
    by = bits // 8
    return trace(bits, by, by // 1024, by // 1024 // 1024, by // 1024 // 1024 // 1024)


# Made once, before any reader runs: Python turns a long number into digits in one call that
# holds the interpreter for a second, and a reader thread waiting for it would stop reading.
LARGE_TRACE = trace_of_bits(LARGE_VALUE)


class Reader:
    """Reads a pipe on a thread of its own, at most `rate` bytes a second while not paused."""

    def __init__(self, descriptor, rate=None, paused=False):
        self.descriptor = descriptor
        self.rate = rate
        self.running = threading.Event()
        if not paused:
            self.running.set()
        self.received = bytearray()
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        step = 0.05
        while True:
            self.running.wait()
            size = int(self.rate * step) if self.rate else 1 << 16
            began = time.monotonic()
            try:
                piece = os.read(self.descriptor, size)
            except OSError:
                return
            if not piece:
                return
            with self.lock:
                self.received += piece
            if self.rate:
                time.sleep(max(0.0, step - (time.monotonic() - began)))

    def text(self):
        with self.lock:
            return self.received.decode(errors="replace")


class Parvix(Program):
    """The program started from a shell's point of view, its streams given, HOME in the work
    folder; then its main window."""

    def __init__(self, program, x, work, stdout, stderr):
        home = work / "home"
        home.mkdir(exist_ok=True)
        super().__init__([program], program.parent, dict(x.env, HOME=str(home)), stdout=stdout,
                         stderr=stderr)
        try:
            self.window = x.find_window(MAIN_TITLE)
        except BaseException:
            self.stop()
            raise
        time.sleep(0.3)

    def done_working(self, seconds=60):
        """Waits until the program has used no processor time for a quarter of a second: the
        arithmetic and the fields of a long value take a while in a sanitizer build, and what
        the window may still wait for then is its standard output, which costs no time."""
        def used():
            fields = Path(f"/proc/{self.pid}/stat").read_text().rsplit(")", 1)[1].split()
            return int(fields[11]) + int(fields[12])  # utime and stime, in clock ticks
        last = used()
        quiet_since = time.monotonic()
        deadline = quiet_since + seconds
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = used()
            if now - last > 2:
                quiet_since = time.monotonic()
            last = now
            if time.monotonic() - quiet_since >= 0.25:
                return


def answers_a_click(x, window, what, bound=6.0):
    """Clicks Clear, types a digit into the emptied Bits field and reads the field back, as a
    user would: a window that does not answer leaves the clipboard as the paste left it.
    `bound` is generous: xdotool alone sleeps a second or two on the way."""
    began = time.monotonic()
    x.click(window, *CLEAR)
    x.click(window, *BITS)
    x.type("5")
    shown = x.field_text(window, *BITS)
    took = time.monotonic() - began
    check(shown == "5" and took < bound,
          f"{what}: the window answers a click on Clear ({took:.1f} s to click, type and read back)")


def press_large(x, window):
    paste(x, window, BITS, LARGE)
    x.click(window, *BITS_TO_BYTES)


def slow_reader(program, x, work):
    read_end, write_end = os.pipe()
    parvix = Parvix(program, x, work, write_end, open(work / "err", "wb"))
    reader = Reader(read_end, rate=150_000)
    try:
        if parvix.window is None:
            check(False, "slow reader: the main window opens")
            return
        # Two long traces handed over at once: more than the queue holds while the reader is
        # behind, and still every byte arrives.
        press_large(x, parvix.window)
        x.click(parvix.window, *BITS_TO_BYTES)
        want = BANNER + 2 * LARGE_TRACE
        wait_for(lambda: len(reader.text()) >= len(want), 60, 0.2)
        got = reader.text()
        check(got == want, f"slow reader: every byte arrives, in order ({len(got)} of {len(want)}; "
                           f"standard error: {(work / 'err').read_text()!r})")

        # One more, and a click while it is on its way.
        press_large(x, parvix.window)
        parvix.done_working()
        want += LARGE_TRACE
        check(len(reader.text()) < len(want), "slow reader: the trace is still on its way when the window is clicked")
        answers_a_click(x, parvix.window, "slow reader, during the transfer")
        wait_for(lambda: len(reader.text()) >= len(want), 60, 0.2)
        check(reader.text() == want, "slow reader: that trace arrives whole as well")
        check(close(x, parvix.window, (150, 515)), "slow reader: Alt+F4 closes the window")
        check(parvix.wait(5) == 0, "slow reader: the program ends with status 0")
    finally:
        parvix.stop()
        os.close(read_end)


def paused_reader(program, x, work):
    read_end, write_end = os.pipe()
    parvix = Parvix(program, x, work, write_end, write_end)  # 2>&1
    reader = Reader(read_end, paused=True)
    try:
        if parvix.window is None:
            check(False, "paused reader: the main window opens")
            return
        press_large(x, parvix.window)
        x.click(parvix.window, *MB_TO_GB)  # the MB field is empty: a diagnostic
        answers_a_click(x, parvix.window, "paused reader, after a failed command")
        reader.running.set()
        head = BANNER + LARGE_TRACE
        wait_for(lambda: reader.text().count("\n") >= head.count("\n") + 1, 20, 0.2)
        got = reader.text()
        check(got.startswith(head), "paused reader: the whole trace arrives once it reads again")
        rest = got[len(head):]
        check(rest.startswith('parvix: "Mb To Gb" failed: ') and rest.count("\n") == 1 and rest.endswith("\n"),
              f"paused reader: the diagnostic follows the trace as a line of its own: {rest[:80]!r}")

        # Paused again with a long trace waiting: closing the window ends the program at once.
        reader.running.clear()
        time.sleep(0.2)
        paste(x, parvix.window, BITS, LARGE)
        x.click(parvix.window, *BITS_TO_BYTES)
        x.click(parvix.window, *BITS_TO_BYTES)
        x.focus(parvix.window, 150, 515)
        began = time.monotonic()
        x.key("alt+F4")
        status = parvix.wait(10)
        took = time.monotonic() - began
        check(status == 0 and took < 3,
              f"paused reader: closed, the program ends promptly with status 0 ({status}, {took:.1f} s)")
    finally:
        parvix.stop()
        reader.running.set()
        os.close(read_end)


def mounted(what, command, folder):
    done = subprocess.run(command + [str(folder)], capture_output=True, text=True)
    if done.returncode != 0:
        print(f"skipped: {what}: cannot mount here ({done.stderr.strip() or 'not root'})")
        return False
    return True


def full_file_system(program, x, work):
    small = work / "small"
    small.mkdir()
    if not mounted("a full file system", ["mount", "-t", "tmpfs", "-o", "size=64k", "parvix-test"], small):
        return
    parvix = None
    try:
        parvix = Parvix(program, x, work, open(small / "trace.txt", "wb"), open(work / "err", "wb"))
        if parvix.window is None:
            check(False, "full file system: the main window opens")
            return
        press_large(x, parvix.window)
        errors = wait_for(lambda: (work / "err").read_text(), 10)
        check(errors.count("\n") == 1 and errors.startswith("parvix: standard output did not take all of the trace: ")
              and "space" in errors.lower(), f"full file system: one line on standard error: {errors!r}")
        answers_a_click(x, parvix.window, "full file system")
        press_large(x, parvix.window)
        time.sleep(1)
        check((work / "err").read_text() == errors, "full file system: the cause is said once, not per piece")
        check(close(x, parvix.window, (150, 515)), "full file system: Alt+F4 closes the window")
        check(parvix.wait(5) == 0, "full file system: the program ends with status 0")
    finally:
        if parvix is not None:
            parvix.stop()
        subprocess.run(["umount", "-l", str(small)], capture_output=True)


def frozen_file_system(program, x, work):
    image = work / "frozen.img"
    folder = work / "frozen"
    folder.mkdir()
    made = subprocess.run(["mkfs.ext4", "-q", "-F", str(image), "16M"], capture_output=True, text=True)
    if made.returncode != 0:
        print(f"skipped: a frozen file system: cannot make one ({made.stderr.strip()})")
        return
    if not mounted("a frozen file system", ["mount", "-o", "loop", str(image)], folder):
        return
    parvix = None
    frozen = False
    try:
        parvix = Parvix(program, x, work, open(folder / "trace.txt", "wb"), open(work / "err", "wb"))
        if parvix.window is None:
            check(False, "frozen file system: the main window opens")
            return
        time.sleep(0.5)
        frozen = subprocess.run(["fsfreeze", "-f", str(folder)], capture_output=True).returncode == 0
        if not frozen:
            print("skipped: a frozen file system: fsfreeze does not work here")
            return
        press_large(x, parvix.window)
        answers_a_click(x, parvix.window, "frozen file system, while frozen")
        subprocess.run(["fsfreeze", "-u", str(folder)], check=True)
        frozen = False
        want = BANNER + LARGE_TRACE
        wait_for(lambda: (folder / "trace.txt").stat().st_size >= len(want), 20, 0.2)
        got = (folder / "trace.txt").read_text()
        check(got == want, f"frozen file system: thawed, the whole trace is in the file ({len(got)} of {len(want)})")
        check(close(x, parvix.window, (150, 515)), "frozen file system: Alt+F4 closes the window")
        check(parvix.wait(5) == 0, "frozen file system: the program ends with status 0")
    finally:
        if frozen:
            subprocess.run(["fsfreeze", "-u", str(folder)], capture_output=True)
        if parvix is not None:
            parvix.stop()
        subprocess.run(["umount", "-l", str(folder)], capture_output=True)


def main(program):
    program = Path(program).resolve()
    display = Display()
    x = X(display.name)
    try:
        for case in (slow_reader, paused_reader, full_file_system, frozen_file_system):
            print(f"-- {case.__name__.replace('_', ' ')}")
            work = Path(tempfile.mkdtemp(prefix="parvix-stalled-"))
            try:
                case(program, x, work)
            except (RuntimeError, subprocess.SubprocessError, OSError) as error:
                check(False, f"{case.__name__}: {error}")
            finally:
                shutil.rmtree(work, ignore_errors=True)
    finally:
        display.close()
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
