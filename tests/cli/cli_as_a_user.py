#!/usr/bin/env python3
"""parvix-cli from the outside: the built program started as a user starts it, with arguments,
standard input and files, on Linux or under Wine. Checks standard output to the byte, the one
message line on standard error and the exit status of every case.

Usage: cli_as_a_user.py [--windows] COMMAND...   (for instance: wine path/to/parvix-cli.exe)
"""

import os
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from checks import check, failures  # noqa: E402  (after the path to it)


def window_trace(lines):
    """The window's trace: each line is its format, which begins with a line break, and one more
    line break."""
    return "".join("\n" + line + "\n" for line in lines)


HELP = object()  # stands for the help text: checked for its parts, not to the byte

# (what, arguments, standard input, exit status, standard output, standard error)
CASES = [
    # values and units as arguments
    ("a value and its unit, apart", ["1,000,000", "bits"], "", 0,
     "1000000 bits\n125000 bytes\n122 KB\n0 MB\n0 GB\n", ""),
    ("a value and its unit together, one unit asked", ["1536KB", "--to", "bytes"], "", 0, "1572864\n", ""),
    ("a negative value is no option", ["-5", "bits"], "", 0,
     "-5 bits\n-1 bytes\n-1 KB\n-1 MB\n-1 GB\n", ""),
    ("a negative value with commas against its unit", ["-1,000bits", "--to", "KB"], "", 0, "-1\n", ""),
    ("a fraction, exactly", ["1.5", "GB", "--to", "MB,KB"], "", 0, "1536 MB\n1572864 KB\n", ""),
    ("steps of 1000", ["--si", "1", "KB"], "", 0, "8000 bits\n1000 bytes\n1 kB\n0 MB\n0 GB\n", ""),
    ("IEC labels", ["--iec", "1", "KiB"], "", 0, "8192 bits\n1024 bytes\n1 KiB\n0 MiB\n0 GiB\n", ""),
    ("rounding up", ["--round", "ceil", "1", "bits", "--to", "bytes"], "", 0, "1\n", ""),
    ("rounding up a negative value", ["--round=ceil", "-9", "bits", "--to", "bytes"], "", 0, "-1\n", ""),
    ("the largest unit", ["1", "YiB", "--to", "bits"], "", 0, "9671406556917033397649408\n", ""),
    ("JSON, every number a string", ["--format", "json", "1,000,000", "bits"], "", 0,
     '{"input":"1,000,000","unit":"bits","bits":"1000000","bytes":"125000","KB":"122","MB":"0","GB":"0"}\n', ""),
    ("the window's trace from bits", ["--format", "trace", "1,000,000", "bits"], "", 0,
     window_trace(["1000000 Bits, = 125000 Bytes. ", "125000 Bytes, = 122 KB. ", "122 KB, = 0 MB. ",
                   "0 MB, = 0 GB. "]), ""),
    ("the window's trace from MB", ["--format", "trace", "1", "MB"], "", 0,
     window_trace(["Bits: 8388608\n", "1 MB, = 8388608 Bits. ", "1 MB, = 1048576 Bytes. ",
                   "1 MB, = 1024 KB. ", "1 MB, = 1 MB. [Duh!]", "1 MB, = 0 GB. "]), ""),
    # streams
    ("a Windows file through standard input", ["--from", "bytes", "--to", "KB"], "1024\r\n2048\r\n-1\r\n", 0,
     "1\n2\n-1\n", ""),
    ("the five units of each line, by tabs", ["--from", "KB"], "1\n0,002", 0,
     "8192\t1024\t1\t0\t0\n16384\t2048\t2\t0\t0\n", ""),
    ("JSON Lines from a stream", ["--from", "MB", "--to", "GB", "--format", "json"], "1536\r\n", 0,
     '{"input":"1536","unit":"MB","GB":"1"}\n', ""),
    ("a bad line is reported and the stream goes on", ["--from", "bytes", "--to", "KB"], "1024\n12k\n3072\n", 2,
     "1\n\n3\n", 'parvix-cli: line 2: not a whole number: "12k"\n'),
    ("an empty line is no value", ["--from", "bytes", "--to", "KB"], "1024\n\n", 2,
     "1\n\n", 'parvix-cli: line 2: not a whole number: ""\n'),
    ("no remainder is dropped when told so", ["--from", "bytes", "--to", "KB", "--round", "exact"], "2048\n1000\n", 2,
     "2\n\n", 'parvix-cli: line 2: not a whole number of KB: "1000"\n'),
    # errors as arguments
    ("a value that is no number", ["12k", "bits"], "", 2, "", 'parvix-cli: not a whole number: "12k"\n'),
    ("a value that is not exact", ["--round", "exact", "1000", "bytes", "--to", "KB"], "", 2, "",
     'parvix-cli: not a whole number of KB: "1000"\n'),
    ("an unknown unit names the likely one", ["12", "kb"], "", 1, "",
     'parvix-cli: unknown unit "kb" (did you mean "KB"?); the units are bit, bits, B, byte, bytes, '
     "KB, MB, GB, TB, PB, EB, ZB, YB, KiB, MiB, GiB, TiB, PiB, EiB, ZiB, YiB\n"),
    ("an unknown unit to write", ["12", "KB", "--to", "KB,Mb"], "", 1, "",
     'parvix-cli: unknown unit "Mb" (did you mean "MB"?); the units are bit, bits, B, byte, bytes, '
     "KB, MB, GB, TB, PB, EB, ZB, YB, KiB, MiB, GiB, TiB, PiB, EiB, ZiB, YiB\n"),
    ("an unknown option", ["--bogus", "1", "KB"], "", 1, "",
     "parvix-cli: The following argument was not expected: --bogus (see parvix-cli --help)\n"),
    ("an unknown rounding", ["--round", "sideways", "1", "KB"], "", 1, "",
     "parvix-cli: --round: sideways not in {floor,ceil,exact} (see parvix-cli --help)\n"),
    ("--si and --iec together", ["--si", "--iec", "1", "KB"], "", 1, "",
     "parvix-cli: --si excludes --iec (see parvix-cli --help)\n"),
    ("a value without a unit", ["5"], "", 1, "", 'parvix-cli: no unit after "5"\n'),
    ("nothing to convert", [], "", 1, "", "parvix-cli: no value to convert\n"),
    ("more than one value", ["1", "KB", "2"], "", 1, "",
     "parvix-cli: one value and its unit, or --from UNIT and files\n"),
    ("a trace from a unit the window has no button for", ["--format", "trace", "1", "GB"], "", 1, "",
     "parvix-cli: --format trace converts from bits, bytes, KB or MB, as the window does\n"),
    ("a trace with units of its own", ["--format", "trace", "1", "KB", "--to", "MB"], "", 1, "",
     "parvix-cli: --to does not go with --format trace, which writes the window's units\n"),
    ("a trace in steps of 1000", ["--format", "trace", "--si", "1000", "bits"], "", 1, "",
     "parvix-cli: --format trace goes in steps of 1024, as the window does\n"),
    ("a trace rounded up", ["--format", "trace", "--round", "ceil", "1", "bits"], "", 1, "",
     "parvix-cli: --format trace rounds down, as the window does\n"),
    ("a trace of a fraction", ["--format", "trace", "1.5", "KB"], "", 2, "",
     'parvix-cli: not a whole number: "1.5"\n'),
    ("a file that is not there", ["--from", "KB", "no-such-file"], "", 1, "",
     'parvix-cli: cannot open "no-such-file": No such file or directory\n'),
    # help and version
    ("--help", ["--help"], "", 0, HELP, ""),
    ("--version", ["--version"], "", 0, "parvix-cli 1.0\n", ""),
]

WINDOWS_CASES = [
    ("/? asks for help", ["/?"], "", 0, HELP, ""),
]


def run(command, arguments, stdin, windows, cwd):
    done = subprocess.run(command + arguments, input=stdin.encode(), capture_output=True, cwd=cwd, timeout=120)
    out, err = done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
    if windows:
        # Text mode on Windows ends every line with CR LF; no line may end with a bare LF.
        bare = out.replace("\r\n", "").count("\n") + err.replace("\r\n", "").count("\n")
        check(bare == 0, f"{arguments}: every line ends with CR LF on Windows")
        out, err = out.replace("\r\n", "\n"), err.replace("\r\n", "\n")
    return done.returncode, out, err


def run_cases(command, cases, windows, cwd):
    for what, arguments, stdin, status, out, err in cases:
        got_status, got_out, got_err = run(command, arguments, stdin, windows, cwd)
        check(got_status == status, f"{what}: exit status {status} (got {got_status})")
        if out is HELP:
            check("Usage:" in got_out and "--from UNIT" in got_out and "Exit status:" in got_out,
                  f"{what}: the help on standard output (got {got_out[:200]!r})")
        else:
            check(got_out == out, f"{what}: standard output {out[:300]!r} (got {got_out[:300]!r})")
        check(got_err == err, f"{what}: standard error {err!r} (got {got_err!r})")


def main(arguments):
    windows = arguments[:1] == ["--windows"]
    command = arguments[1:] if windows else arguments
    if not command:
        print(__doc__)
        return 2
    command[-1] = os.path.realpath(command[-1])  # the cases run in a folder of their own

    with tempfile.TemporaryDirectory(prefix="parvix-cli-") as folder:
        work = Path(folder)
        run_cases(command, CASES + (WINDOWS_CASES if windows else []), windows, work)

        # Files named on the command line, one with a bad line, and "-" for standard input.
        (work / "good.txt").write_bytes(b"8\n16\r\n")
        (work / "bad.txt").write_bytes(b"8\n1.5\nten\n")
        run_cases(command, [
            ("files and standard input, in order", ["--from", "bits", "--to", "bytes", "good.txt", "-", "good.txt"],
             "24\n", 0, "1\n2\n3\n1\n2\n", ""),
            ("a bad line names its file", ["--from", "bits", "--to", "bytes", "bad.txt"], "", 2,
             "1\n0\n\n", 'parvix-cli: bad.txt: line 3: not a whole number: "ten"\n'),
        ], windows, work)

        # A value of 10^6 digits through standard input comes back whole, on one line. It is
        # 1024 × 10^k, so that its conversions can be written down without arithmetic.
        zeros = "0" * (1_000_000 - 4)
        status, out, err = run(command, ["--from", "bytes", "--to", "bits,KB"], "1024" + zeros + "\n", windows, work)
        expected = f"8192{zeros}\t1{zeros}\n"
        check(status == 0 and out == expected and err == "",
              f"a 10^6-digit value through standard input (status {status}, {len(out)} characters out)")

        if not windows:
            # A write that fails.
            with open("/dev/full", "wb") as full:
                done = subprocess.run(command + ["1", "KB"], stdout=full, capture_output=False,
                                      stderr=subprocess.PIPE, timeout=60)
            check(done.returncode == 1 and done.stderr == b"parvix-cli: cannot write: No space left on device\n",
                  f"a write to /dev/full: status 1 and one message (got {done.returncode}, {done.stderr!r})")

        # A reader that goes away, as `| head -1` does: with SIGPIPE as the system leaves it,
        # and ignored, as some parents start their children (then the write fails with EPIPE).
        # Output goes out in large blocks, so the reader sees a first line only after many.
        for signals_as_usual in ([True, False] if not windows else [True]):
            reader = subprocess.Popen(command + ["--from", "bytes"], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=work,
                                      restore_signals=signals_as_usual)

            def feed():
                try:
                    reader.stdin.write(b"1\n" * 1_000_000)
                    reader.stdin.close()
                except BrokenPipeError:
                    pass

            feeder = threading.Thread(target=feed)
            feeder.start()
            first = reader.stdout.readline()
            reader.stdout.close()
            reader.wait(timeout=120)
            feeder.join()
            err = reader.stderr.read()
            statuses = (-13, 1) if signals_as_usual else (1,)
            check(first.rstrip(b"\r\n") == b"8\t1\t0\t0\t0" and err == b"" and reader.returncode in statuses,
                  f"a closed pipe ends it quietly, SIGPIPE {'as usual' if signals_as_usual else 'ignored'} "
                  f"(status {reader.returncode}, standard error {err[:200]!r})")

    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
