#!/usr/bin/env python3
"""Peak memory of one press of "Bits To Bytes" with a 10^6-digit value, with standard output a
pipe read slowly (100 kB/s: the 8 MB trace waits in the writer's queue) against standard output
a file (the trace goes out at once). The real program on a private Xvfb with openbox; the two
cases alternated run by run; medians of the peak resident set (VmHWM) and of the resident set
after the press (VmRSS), with the processor's model.

Usage: bench/desktop/trace_memory.py [--runs N] PATH/TO/parvix
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "support"))
from desktop import Display, X, close  # noqa: E402
from parvix_window import BITS, BITS_TO_BYTES, MainWindowRun, paste  # noqa: E402
from pipe_reader import PipeReader  # noqa: E402

DIGITS = "9" * 1_000_000


def processor():
    for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
        if line.startswith("Model name:"):
            return line.split(":", 1)[1].strip()
    return "unknown"


def memory(pid):
    fields = {}
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, value = line.partition(":")
        if key in ("VmHWM", "VmRSS"):
            fields[key] = int(value.split()[0]) / 1024  # MiB
    return fields


def one_press(program, x, work, slow):
    read_end = None
    if slow:
        read_end, out = os.pipe()
    else:
        out = open(work / "trace.txt", "wb")
    # Until the program has used at most a clock tick of processor time in half a second.
    idle = {"seconds": 120, "quiet_for": 0.5, "ticks": 1}
    with MainWindowRun(program, x, work, out, subprocess.DEVNULL, seconds=20) as parvix:
        reader = PipeReader(read_end, rate=100_000) if slow else None
        if parvix.window is None:
            raise RuntimeError("the main window did not open")
        paste(x, parvix.window, BITS, DIGITS)
        time.sleep(2)  # the selection comes over in pieces, with little processor time
        parvix.done_working(**idle)
        x.click(parvix.window, *BITS_TO_BYTES)
        parvix.done_working(**idle)
        figures = memory(parvix.pid)
        # What had reached the reader when the figures were taken: all of it for the file, a
        # small part of the 8 MB for the slow reader.
        figures["delivered"] = reader.size() if slow else (work / "trace.txt").stat().st_size
        close(x, parvix.window, (150, 515))
        parvix.wait(5)
    if reader is not None:
        reader.thread.join(10)  # the pipe's end, once the reader has read what it holds
        os.close(read_end)
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("program", type=Path)
    arguments = parser.parse_args()
    program = arguments.program.resolve()
    display = Display()
    x = X(display.name)
    results = {False: [], True: []}
    try:
        for _ in range(arguments.runs):
            for slow in (False, True):
                with tempfile.TemporaryDirectory(prefix="parvix-bench-") as work:
                    results[slow].append(one_press(program, x, Path(work), slow))
    finally:
        display.close()
    print(f"processor: {processor()}")
    print(f"one 10^6-digit Bits To Bytes press (8.0 MB of trace), {arguments.runs} runs each, "
          f"alternated; medians in MiB")
    print("| standard output | peak resident (VmHWM) | resident after the press (VmRSS) |")
    print("|---|---|---|")
    for slow, name in ((False, "a file"), (True, "a pipe read at 100 kB/s")):
        hwm = statistics.median(r["VmHWM"] for r in results[slow])
        rss = statistics.median(r["VmRSS"] for r in results[slow])
        print(f"| {name} | {hwm:.1f} | {rss:.1f} |")
    ratio = (statistics.median(r["VmHWM"] for r in results[True])
             / statistics.median(r["VmHWM"] for r in results[False]))
    print(f"peak, slow reader / file: {ratio:.2f}")
    print("raw VmHWM, file:", [round(r["VmHWM"], 1) for r in results[False]])
    print("raw VmHWM, slow:", [round(r["VmHWM"], 1) for r in results[True]])
    print("trace bytes delivered when measured, file:", [r["delivered"] for r in results[False]])
    print("trace bytes delivered when measured, slow:", [r["delivered"] for r in results[True]])


if __name__ == "__main__":
    main()
