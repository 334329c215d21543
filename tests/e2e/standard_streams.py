#!/usr/bin/env python3
"""Parvix started with its standard streams as a careless shell leaves them: closed (`>&-`), a
pipe whose reader has gone (`| head -c1`), a pipe that no one reads (`| sleep 60`). In every
case the window converts, reports a failure, asks the browser for the site and closes, and the
program ends with status 0; what standard output reaches gets the banner and the trace. The
browser starts with SIGPIPE at its default.

Usage: standard_streams.py PATH/TO/parvix   (needs Xvfb, xdotool, xclip, x11-utils)
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
# After the path to them:
from checks import check, failures  # noqa: E402
from desktop import Display, X, close  # noqa: E402
from parvix_window import BANNER, BITS, BITS_TO_BYTES, MAIN_TITLE, MB_TO_GB, paste, trace  # noqa: E402
from program import BrowserStandIns, Program, browser_requests, wait_for  # noqa: E402

SIGPIPE_BIT = 1 << (signal.SIGPIPE - 1)

# The Bytes field's position and the site label's, in the main window.
BYTES, SITE = (65, 108), (30, 492)


def address_and_ignored_signals(name):
    """What a stand-in browser records: the address and the signals it was started with ignored."""
    return "\"$1\" \"$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)\""


def run_case(x, program, work, what, streams, value, expected_bytes, expected_output):
    """streams: how to start it, a function that returns (stdin, stdout, stderr, closed,
    after_start), the first four as Program takes them; `after_start` runs once it is started."""
    print(f"-- {what}")
    home = work / "home"
    home.mkdir(exist_ok=True)
    stand_ins = BrowserStandIns(work, address_and_ignored_signals)
    env = dict(x.env, HOME=str(home), PATH=stand_ins.first_on(os.environ.get("PATH")))
    stdin, stdout, stderr, closed, after_start = streams(work)
    parvix = Program([program], program.parent, env, stdin=stdin, stdout=stdout, stderr=stderr, closed=closed)
    try:
        after_start()
        main = x.find_window(MAIN_TITLE)
        if main is None:
            check(False, f"{what}: the main window opens")
            return
        time.sleep(0.3)
        paste(x, main, BITS, value)
        x.click(main, *BITS_TO_BYTES)
        x.click(main, *MB_TO_GB)  # the MB field is empty: a diagnostic on standard error
        shown = x.field_text(main, *BYTES)
        check(shown == expected_bytes, f"{what}: the window converts and shows the bytes afterwards "
                                       f"({len(shown)} characters shown, beginning {shown[:12]!r})")
        x.click(main, *SITE)
        asked = wait_for(lambda: browser_requests(stand_ins.requests), 10)
        check(len(asked) == 1 and asked[0].startswith("parvix.example "), f"{what}: the browser is asked for the site")
        if asked:
            ignored = int(asked[0].split(" ")[1], 16)
            check(ignored & SIGPIPE_BIT == 0, f"{what}: the browser starts with SIGPIPE at its default")
        close(x, main, (150, 515))
        status = parvix.wait(10)
        check(status == 0, f"{what}: the program ends with status 0 when its window is closed (got {status})")
        if expected_output is not None:
            check((work / "out").read_text() == expected_output, f"{what}: standard output holds the banner and the trace")
    finally:
        parvix.stop()


def main(program):
    program = Path(program).resolve()
    display = Display()
    x = X(display.name)
    small = "1000000"
    small_trace = BANNER + trace(1000000, 125000, 122, 0, 0)
    large = "9" * 100000
    sys.set_int_max_str_digits(0)
    large_bytes = str((10 ** 100000 - 1) // 8)

    def files(work, closed=()):
        return (subprocess.DEVNULL, open(work / "out", "wb"), open(work / "err", "wb"), list(closed), lambda: None)

    def reader_gone(work):
        read_end, write_end = os.pipe()

        def read_one_byte_and_go():
            if select.select([read_end], [], [], 10)[0]:
                os.read(read_end, 1)  # the first byte of the banner, as `head -c1` does
            os.close(read_end)
        return subprocess.DEVNULL, write_end, open(work / "err", "wb"), [], read_one_byte_and_go

    held = []

    def no_reader(work):
        read_end, write_end = os.pipe()
        held.append(read_end)  # open, and never read
        return subprocess.DEVNULL, write_end, open(work / "err", "wb"), [], lambda: None

    cases = [
        # what, streams, value pasted into Bits, Bytes afterwards, standard output afterwards
        ("standard input closed", lambda work: files(work, [0]), small, "125000", small_trace),
        ("standard output closed", lambda work: files(work, [1]), small, "125000", None),
        ("standard error closed", lambda work: files(work, [2]), small, "125000", small_trace),
        ("standard output a pipe whose reader has gone", reader_gone, small, "125000", None),
        ("standard output a pipe that no one reads", no_reader, large, large_bytes, None),
    ]
    try:
        for what, streams, value, expected_bytes, expected_output in cases:
            work = Path(tempfile.mkdtemp(prefix="parvix-streams-"))
            try:
                run_case(x, program, work, what, streams, value, expected_bytes, expected_output)
            except (RuntimeError, subprocess.SubprocessError) as error:  # a window gone, a tool stuck
                check(False, f"{what}: {error}")
            finally:
                shutil.rmtree(work, ignore_errors=True)
    finally:
        for descriptor in held:
            os.close(descriptor)
        display.close()
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
