#!/usr/bin/env python3
"""Parvix with standard output led to places that take text slowly or not at all, started as a
user starts it and worked with real clicks:

- pipes read steadily at 150 kB/s and at 400 kB/s: every byte of the long traces arrives, in
  order, and "Clear" is answered within half a second while the trace is on its way;
- a pipe read a page every 0.9 s: the window answers, and closing it ends the program within a
  second;
- a terminal (pty) that is never read, for both streams: the window answers and closing ends
  the program within a second;
- standard error an unread pipe while standard output is a file, and the reverse: the stream
  that takes text gets all of it;
- a file-size limit (`ulimit -f`) for the trace and for the test log: a refusal said once, the
  log keeps whole records, and the program goes on;
- SIGTERM in the middle of a trace: the program ends within a second, and standard error says
  how much was still waiting;
- standard output and error into one pipe whose reader pauses (`2>&1 | less`): a failed command
  does not hold the window, its diagnostic arrives after the trace line, not inside it, and the
  window closed while the reader is paused ends the program at once;
- a file on a full file system: one line on standard error, and the program goes on;
- a file on a frozen file system (fsfreeze): the window answers, and once the file system is
  thawed the whole trace is in the file.

The last two need root (a tmpfs, a loop device); each is skipped, with the reason, where the
file system cannot be made.

With --wine, the Windows program under Wine (WINEPREFIX and DISPLAY as the Wine tests set
them): standard output and error into one pipe that no one reads, and the program ends within a
second of its window closing.

Usage: stalled_streams.py [--wine] PATH/TO/parvix   (needs Xvfb, xdotool, xclip, x11-utils)
"""

import decimal
import fcntl
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import termios
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
# After the path to them:
from checks import check, failures  # noqa: E402
from desktop import Display, Picture, SharedDisplay, X, close  # noqa: E402
from parvix_window import (BANNER, BITS, BITS_TO_BYTES, MAIN_TITLE, MB_TO_GB,  # noqa: E402
                           MainWindowRun, paste, trace)
from pipe_reader import PipeReader  # noqa: E402
from program import Program, wait_for  # noqa: E402

CLEAR = (120, 12)
CONVERT = (60, 12)

sys.set_int_max_str_digits(0)
LARGE = "9" * 100000
LARGE_VALUE = 10 ** 100000 - 1


def trace_of_bits(bits):
    by = bits // 8
    return trace(bits, by, by // 1024, by // 1024 // 1024, by // 1024 // 1024 // 1024)


# Made once, before any reader runs: Python turns a long number into digits in one call that
# holds the interpreter for a second, and a reader thread waiting for it would stop reading.
LARGE_TRACE = trace_of_bits(LARGE_VALUE)
MILLION = "9" * 1000000


def trace_of_decimal_bits(bits):
    """The trace from bits by exact decimal arithmetic (libmpdec), fast for a million digits."""
    context = decimal.Context(prec=decimal.MAX_PREC, Emax=decimal.MAX_EMAX)
    values = [context.create_decimal(bits)]
    values.append(context.divide_int(values[0], 8))
    for _ in range(3):
        values.append(context.divide_int(values[-1], 1024))
    return trace(*(format(v, "f") for v in values))


MILLION_TRACE = trace_of_decimal_bits(MILLION)


def window_opened(parvix, what):
    """Whether the program's main window opened; a failed check when it did not."""
    if parvix.window is None:
        check(False, f"{what}: the main window opens")
    return parvix.window is not None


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


def bits_field_shows_digits(x, window):
    """Whether the Bits field shows dark digits, from a screenshot of it."""
    shot = subprocess.run(["import", "-window", window, "-crop", "110x14+30+42", "-depth", "8", "ppm:-"],
                          env=x.env, capture_output=True, timeout=30).stdout
    if not shot:
        return None
    pixels = Picture(shot).pixels
    return any(sum(pixels[i:i + 3]) < 3 * 100 for i in range(0, len(pixels), 3))


def clear_answered_within(x, window):
    """Clicks Clear and times until the Bits field, which shows digits, shows none: screenshots
    of the field from the moment the click starts, as a user sees it. None when the field
    showed no digits before the click, or still shows them after ten seconds."""
    if not bits_field_shows_digits(x, window):
        return None
    began = time.monotonic()
    clicking = subprocess.Popen(["xdotool", "mousemove", "--window", window, *map(str, CLEAR), "click", "1"],
                                env=x.env)
    took = None
    while time.monotonic() - began < 10:
        if bits_field_shows_digits(x, window) is False:
            took = time.monotonic() - began
            break
    clicking.wait()
    return took


def press_large(x, window):
    paste(x, window, BITS, LARGE)
    x.click(window, *BITS_TO_BYTES)


def steady_reader(program, x, work, rate, presses):
    """A reader at `rate` bytes a second: "Clear" answered within half a second while the
    traces are on their way, and every byte arrives, in order."""
    what = f"reader at {rate // 1000} kB/s"
    read_end, write_end = os.pipe()
    parvix = MainWindowRun(program, x, work, write_end, open(work / "err", "wb"))
    reader = PipeReader(read_end, rate=rate)
    try:
        if not window_opened(parvix, what):
            return
        value, trace_text, times = presses
        paste(x, parvix.window, BITS, value)
        want = BANNER
        for _ in range(times):
            x.click(parvix.window, *BITS_TO_BYTES)
            want += trace_text
        parvix.done_working()
        check(len(reader.text()) < len(want), f"{what}: the trace is still on its way when Clear is clicked")
        took = clear_answered_within(x, parvix.window)
        check(took is not None and took < 0.5,
              f"{what}: Clear is answered within half a second while the trace is on its way "
              f"({took if took is None else round(took, 3)} s)")
        wait_for(lambda: len(reader.text()) >= len(want), 120, 0.2)
        got = reader.text()
        check(got == want, f"{what}: every byte arrives, in order ({len(got)} of {len(want)}; "
                           f"standard error: {(work / 'err').read_text()[:200]!r})")
        check(close(x, parvix.window, (150, 515)), f"{what}: Alt+F4 closes the window")
        check(parvix.wait(5) == 0, f"{what}: the program ends with status 0")
    finally:
        parvix.stop()
        os.close(read_end)


def slow_reader(program, x, work):
    steady_reader(program, x, work, 150_000, (LARGE, LARGE_TRACE, 2))


def faster_reader_of_a_million_digits(program, x, work):
    steady_reader(program, x, work, 400_000, (MILLION, MILLION_TRACE, 1))


def closed_within_a_second(x, parvix, what):
    """Alt+F4 on the main window, timed from the key press to the end of the process."""
    x.focus(parvix.window, 150, 515)
    began = time.monotonic()
    subprocess.run(["xdotool", "key", "alt+F4"], env=x.env, check=True)
    status = parvix.wait(10)
    took = time.monotonic() - began
    check(status is not None and took < 1.0, f"{what}: closed, the program ends within a second "
                                             f"(status {status}, {took:.2f} s)")
    return status


def trickling_reader(program, x, work):
    """A reader that takes a page every 0.9 s."""
    read_end, write_end = os.pipe()
    parvix = MainWindowRun(program, x, work, write_end, open(work / "err", "wb"))
    stop = threading.Event()

    def trickle():
        while not stop.is_set():
            try:
                if not os.read(read_end, 4096):
                    return
            except OSError:
                return
            stop.wait(0.9)
    threading.Thread(target=trickle, daemon=True).start()
    try:
        if not window_opened(parvix, "trickling reader"):
            return
        press_large(x, parvix.window)
        x.click(parvix.window, *BITS_TO_BYTES)
        parvix.done_working()
        took = clear_answered_within(x, parvix.window)
        check(took is not None and took < 0.5, f"trickling reader: Clear is answered within half a second ({took})")
        closed_within_a_second(x, parvix, "trickling reader")
        said = (work / "err").read_text()
        check(said.startswith("parvix: standard output did not take all of the trace: ")
              and "bytes were still waiting when the program ended" in said,
              f"trickling reader: standard error says what was left: {said!r}")
    finally:
        stop.set()
        parvix.stop()
        os.close(read_end)


def unread_terminal(program, x, work):
    """Both streams a terminal that no one reads."""
    master, slave = os.openpty()
    parvix = MainWindowRun(program, x, work, slave, slave)
    try:
        if not window_opened(parvix, "unread terminal"):
            return
        paste(x, parvix.window, BITS, "9" * 8000)
        for _ in range(3):
            x.click(parvix.window, *BITS_TO_BYTES)
        x.click(parvix.window, *MB_TO_GB)  # the MB field is empty: a diagnostic too
        parvix.done_working()
        took = clear_answered_within(x, parvix.window)
        check(took is not None and took < 0.5, f"unread terminal: Clear is answered within half a second ({took})")
        closed_within_a_second(x, parvix, "unread terminal")
    finally:
        parvix.stop()
        os.close(master)


def full_pipe():
    """A pipe whose reader reads nothing, already full."""
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, b"x" * 4096)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    return read_end, write_end


def one_stream_stuck(program, x, work):
    """Standard error a full pipe while standard output is a file, and the reverse: the other
    stream gets every byte."""
    for stuck in ("standard error", "standard output"):
        read_end, write_end = full_pipe()
        file = open(work / "file", "wb")
        out, err = (file, write_end) if stuck == "standard error" else (write_end, file)
        parvix = MainWindowRun(program, x, work, out, err)
        file.close()
        what = f"{stuck} stuck"
        try:
            if not window_opened(parvix, what):
                continue
            paste(x, parvix.window, BITS, "12345678" * 10)
            for _ in range(5):
                x.click(parvix.window, *BITS_TO_BYTES)
            x.click(parvix.window, *MB_TO_GB)  # a diagnostic
            parvix.done_working()
            time.sleep(0.5)
            got = (work / "file").read_text()
            if stuck == "standard error":
                want = BANNER + 5 * trace_of_bits(int("12345678" * 10))
                check(got == want, f"{what}: standard output (a file) has every byte ({len(got)} of {len(want)})")
                closed_within_a_second(x, parvix, what)
            else:
                check(got.startswith('parvix: "Mb To Gb" failed: ') and got.count("\n") == 1,
                      f"{what}: standard error (a file) has the diagnostic at once: {got!r}")
                closed_within_a_second(x, parvix, what)
                got = (work / "file").read_text()
                check(got.count("\n") == 2 and "bytes were still waiting when the program ended" in got,
                      f"{what}: and then how much was still waiting: {got!r}")
        finally:
            parvix.stop()
            os.close(read_end)


def file_size_limit(program, x, work):
    """`ulimit -f` for the trace and for the test log: each refusal said once; the log keeps
    whole records; the program goes on and ends with status 0."""
    home = work / "home"
    home.mkdir(exist_ok=True)
    log = home / "test.tk"
    log.write_bytes(b"It worked! HFS! 5" * 58)  # 986 bytes: one more record passes 1024
    trace_file = work / "trace.txt"
    parvix = MainWindowRun(program, x, work, open(trace_file, "wb"), open(work / "err", "wb"),
                           file_size_limit=1024)
    process = parvix.process
    try:
        if not window_opened(parvix, "file-size limit"):
            return
        paste(x, parvix.window, BITS, "9" * 2000)
        x.click(parvix.window, *BITS_TO_BYTES)
        x.click(parvix.window, *BITS_TO_BYTES)
        x.click(parvix.window, *CONVERT)
        parvix.done_working()
        time.sleep(0.5)
        check(process.poll() is None, "file-size limit: the program goes on")
        said = (work / "err").read_text()
        check(said.count("parvix: standard output did not take all of the trace: File too large\n") == 1,
              f"file-size limit: the trace's refusal is said once: {said!r}")
        check("cannot append to the test log" in said and "File too large" in said.split("test log", 1)[1],
              f"file-size limit: the log's refusal is said: {said!r}")
        check(log.read_bytes() == b"It worked! HFS! 5" * 58, "file-size limit: the log keeps whole records only")
        check(trace_file.stat().st_size == 1024, f"file-size limit: the trace fills the file to its limit "
                                                 f"({trace_file.stat().st_size} bytes)")
        check(close(x, parvix.window, (150, 515)), "file-size limit: Alt+F4 closes the window")
        check(parvix.wait(5) == 0, "file-size limit: the program ends with status 0")
    finally:
        parvix.stop()


def terminated_mid_trace(program, x, work):
    """SIGTERM, SIGINT and SIGHUP while a long trace is on its way to a slow reader."""
    for ending in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        ended_by(program, x, work, ending)


def ended_by(program, x, work, ending):
    name = signal.Signals(ending).name
    read_end, write_end = os.pipe()
    parvix = MainWindowRun(program, x, work, write_end, open(work / "err", "wb"))
    reader = PipeReader(read_end, rate=150_000)
    try:
        if not window_opened(parvix, name):
            return
        press_large(x, parvix.window)
        parvix.done_working()
        began = time.monotonic()
        parvix.process.send_signal(ending)
        status = parvix.wait(10)
        took = time.monotonic() - began
        check(status == -ending and took < 1.0,
              f"{name}: the program ends within a second, as {name} ends it ({status}, {took:.2f} s)")
        reader.thread.join(10)  # the pipe's end, once the reader has read what it holds
        got = reader.text()
        said = (work / "err").read_text()
        want = BANNER + LARGE_TRACE
        counted = re.fullmatch(r"parvix: standard output did not take all of the trace: (\d+) bytes were "
                               r"still waiting when the program ended\n", said)
        check(counted is not None and len(got) + int(counted.group(1)) == len(want) and want.startswith(got),
              f"{name}: what arrived and what was said to be waiting make the whole trace "
              f"({len(got)} arrived of {len(want)}; {said!r})")
    finally:
        parvix.stop()
        os.close(read_end)


def paused_reader(program, x, work):
    read_end, write_end = os.pipe()
    parvix = MainWindowRun(program, x, work, write_end, write_end)  # 2>&1
    reader = PipeReader(read_end, paused=True)
    try:
        if not window_opened(parvix, "paused reader"):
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
        parvix = MainWindowRun(program, x, work, open(small / "trace.txt", "wb"), open(work / "err", "wb"))
        if not window_opened(parvix, "full file system"):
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
        parvix = MainWindowRun(program, x, work, open(folder / "trace.txt", "wb"), open(work / "err", "wb"))
        if not window_opened(parvix, "frozen file system"):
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


def wine_unread_pipe(program, x, work):
    """parvix.exe 2>&1 into a pipe that no one reads, with more trace than the pipe holds and a
    diagnostic: closed, the program ends within a second."""
    read_end, write_end = os.pipe()
    parvix = Program(["wine", program], program.parent,
                     dict(x.env, WINEDEBUG=os.environ.get("WINEDEBUG", "-all")), stdout=write_end,
                     stderr=write_end)
    process = parvix.process
    parvix.window = x.find_window(MAIN_TITLE, 30, pid=process.pid)
    try:
        if not window_opened(parvix, "Wine, 2>&1 into an unread pipe"):
            return
        time.sleep(1)
        paste(x, parvix.window, BITS, "9" * 3000)
        for _ in range(8):  # about 24 kB each: more than the pipe holds
            x.click(parvix.window, *BITS_TO_BYTES)
        x.click(parvix.window, *MB_TO_GB)  # the MB field is empty: a diagnostic as well

        def in_pipe():
            return struct.unpack("i", fcntl.ioctl(read_end, termios.FIONREAD, b"\0" * 4))[0]
        # The pipe takes what it holds (Wine's WriteFile waits until the whole of a write fits),
        # and then no more: the writer's thread waits in a write when the window closes.
        last, steady_since = -1, time.monotonic()
        while time.monotonic() - steady_since < 3:
            now = in_pipe()
            if now != last:
                last, steady_since = now, time.monotonic()
            time.sleep(0.2)
        check(0 < last < 8 * 24000, f"Wine, 2>&1 into an unread pipe: the pipe takes part of the traces and "
                                    f"then no more ({last} bytes in it)")
        check(process.poll() is None, "Wine, 2>&1 into an unread pipe: the program runs on")
        for attempt in range(3):  # Wine may miss the first Alt+F4
            x.focus(parvix.window, 150, 515)
            began = time.monotonic()
            subprocess.run(["xdotool", "key", "alt+F4"], env=x.env, check=True)
            if x.gone(parvix.window, 2):
                break
        status = parvix.wait(10)
        took = time.monotonic() - began
        check(status is not None and took < 1.0,
              f"Wine, 2>&1 into an unread pipe: the program ends within a second of its window "
              f"closing (status {status}, {took:.2f} s)")

    finally:
        parvix.stop()
        os.close(read_end)


def main(program, wine=False):
    program = Path(program).resolve()
    display = SharedDisplay() if wine else Display()
    x = X(display.name)
    try:
        for case in (slow_reader, faster_reader_of_a_million_digits, trickling_reader, unread_terminal,
                     one_stream_stuck, file_size_limit, terminated_mid_trace, paused_reader,
                     full_file_system, frozen_file_system) if not wine else (wine_unread_pipe,):
            only = os.environ.get("PARVIX_CASES")  # names of the cases to run, by comma
            if only and case.__name__ not in only.split(","):
                continue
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
    arguments = sys.argv[1:]
    wine = arguments[:1] == ["--wine"]
    if wine:
        arguments = arguments[1:]
    if len(arguments) != 1:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(arguments[0], wine))
