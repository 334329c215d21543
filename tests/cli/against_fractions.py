#!/usr/bin/env python3
"""parvix-cli against Python's exact fractions: random values of every size, signs and
fractions, through --to auto (all three step and label choices), --decimals and every rounding,
numfmt's names for them included.
The whole batch of each setting goes through one run of the real program, one value a line.

Usage: against_fractions.py [--windows] [--seed N] COMMAND...
"""

import math
import random
import subprocess
import sys
from fractions import Fraction
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from checks import check, failures  # noqa: E402  (after the path to it)

UNITS = {"bits": Fraction(1), "bytes": Fraction(8), "KB": Fraction(8 * 1024), "MiB": Fraction(8 * 1024**2),
         "GB": Fraction(8 * 1024**3), "YB": Fraction(8 * 1024**8), "kbit": Fraction(1000),
         "Gibit": Fraction(1024**3)}
SI_UNITS = dict(UNITS, KB=Fraction(8000), GB=Fraction(8 * 1000**3), YB=Fraction(8 * 1000**8))


def rounded(x, mode):
    if mode in ("floor", "down"):
        return math.floor(x)
    if mode in ("ceil", "up"):
        return math.ceil(x)
    if mode == "towards-zero":
        return math.trunc(x)
    if mode == "from-zero":
        return -math.ceil(-x) if x < 0 else math.ceil(x)
    if mode == "nearest":
        magnitude = math.floor(abs(x) + Fraction(1, 2))  # ties away from zero
        return -magnitude if x < 0 else magnitude
    return x.numerator if x.denominator == 1 else None  # exact


def fixed(scaled, decimals):
    sign = "-" if scaled < 0 else ""
    digits = str(abs(scaled)).rjust(decimals + 1, "0")
    return sign + (digits[:-decimals] + "." + digits[-decimals:] if decimals else digits)


BIT_LABELS = {1000: ["bit", "kbit", "Mbit", "Gbit", "Tbit", "Pbit", "Ebit", "Zbit", "Ybit"],
              1024: ["bit", "Kibit", "Mibit", "Gibit", "Tibit", "Pibit", "Eibit", "Zibit", "Yibit"]}


def readable(bits, step, labels, mode, decimals):
    """--to auto: the largest unit of the KB family that the value makes 1 of; for bits, bits
    stay bits (step and labels then those of the bit family)."""
    size = bits / 8 if labels[0] == "B" else bits
    level = 0
    while level < 8 and abs(math.trunc(size)) >= step ** (level + 1):
        level += 1
    def at(level):
        d = decimals if decimals is not None else (0 if level == 0 else 1)
        r = rounded(size / step ** level * 10**d, mode)
        return r, d
    r, d = at(level)
    if r is not None and level < 8 and abs(r) >= step * 10**d:
        level += 1
        r, d = at(level)
    if r is None:
        return None
    return fixed(r, d) + " " + labels[level]


def like_ls(bits, step, mode):
    """--like-ls: ls -lh's sizes, bytes bare, one decimal below 10 and none from 10 on."""
    size = bits / 8
    level = 0
    while level < 8 and abs(math.trunc(size)) >= step ** (level + 1):
        level += 1
    d = 0 if level == 0 else 1
    r = rounded(size / step ** level * 10**d, mode)
    if r is not None and d == 1 and abs(r) >= 100:
        d = 0
        r = rounded(size / step ** level, mode)
    if r is not None and level < 8 and abs(r) >= step * 10**d:
        level, d = level + 1, 1
        r = rounded(size / step ** level * 10, mode)
    if r is None:
        return None
    return fixed(r, d) + ("" if level == 0 else ("k" if step == 1000 and level == 1 else "KMGTPEZY"[level - 1]))


def run_over(command, lines):
    """One run of the program with the lines on its standard input, one a line: what ended it,
    and the lines of its standard output."""
    done = subprocess.run(command, input="\n".join(lines).encode() + b"\n", capture_output=True, timeout=300)
    return done, done.stdout.decode().replace("\r\n", "\n").split("\n")[:-1]


def mismatches(values, out, expected):
    """(value, line out, line expected) where they differ; None expected means an empty line."""
    return [(v, o, e) for v, o, e in zip(values, out, expected) if o != (e or "")]


def check_batch(what, values, done, out, expected):
    """A line for each value, each as expected, and the status 2 where a value is refused (None
    expected), else 0."""
    wrong = mismatches(values, out, expected)
    refused = sum(e is None for e in expected)
    check(len(out) == len(values) and not wrong and done.returncode == (2 if refused else 0),
          f"{what}: {len(values)} values, {refused} refused (status {done.returncode}; first wrong: {wrong[:1]!r})")


def random_value(rng):
    digits = rng.choice([1, 3, 9, 15, 19, 20, 38, 39, 60, 200])
    whole = str(rng.randrange(10 ** digits))
    fraction = "" if rng.random() < 0.5 else "." + str(rng.randrange(10 ** rng.randint(1, 30))).rjust(rng.randint(1, 30), "0")
    return ("-" if rng.random() < 0.3 else "") + whole + fraction


def main(arguments):
    windows = arguments[:1] == ["--windows"]
    if windows:
        arguments = arguments[1:]
    seed = random.randrange(2**32)
    if arguments[:1] == ["--seed"]:
        seed, arguments = int(arguments[1]), arguments[2:]
    command = arguments
    rng = random.Random(seed)
    print(f"seed {seed}")
    labels = {"": ["B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"],
              "--iec": ["B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB", "YiB"],
              "--si": ["B", "kB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"]}
    for mode in ("floor", "ceil", "nearest", "exact", "up", "down", "towards-zero", "from-zero"):
        for steps in ("", "--iec", "--si"):
            for decimals in (None, 0, 3):
                for to in ("auto", "KB", "bits"):
                    units = SI_UNITS if steps == "--si" else UNITS
                    unit = rng.choice(list(units))
                    values = [random_value(rng) for _ in range(150)]
                    if mode == "exact":  # whole quotients too, not only refusals
                        values += [str(rng.randrange(10**12) * 1024**3) for _ in range(30)]
                    options = ["--from", unit, "--to", to, "--round", mode] + ([steps] if steps else [])
                    if decimals is not None:
                        options += ["--decimals", str(decimals)]
                    done, out = run_over(command + options, values)
                    expected = []
                    for value in values:
                        bits = Fraction(value) * units[unit]
                        if to == "auto" and unit in ("bits", "kbit", "Gibit"):
                            step = 1024 if unit == "Gibit" else 1000
                            expected.append(readable(bits, step, BIT_LABELS[step], mode, decimals))
                        elif to == "auto":
                            expected.append(readable(bits, 1000 if steps == "--si" else 1024, labels[steps], mode,
                                                     decimals))
                        else:
                            d = decimals or 0
                            r = rounded(bits / units[to] * 10**d, mode)
                            expected.append(None if r is None else fixed(r, d))
                    check_batch(f"seed {seed}: {' '.join(options)}", values, done, out, expected)
    # numfmt's printf format: its precision is --decimals, its ' groups thousands.
    for mode in ("floor", "nearest", "from-zero"):
        unit, to = rng.choice(list(UNITS)), rng.choice(list(UNITS))
        decimals = rng.randint(0, 12)
        values = [random_value(rng) for _ in range(150)]
        options = ["--from", unit, "--to", to, "--round", mode, "--format", f"<%'.{decimals}f>"]
        done, out = run_over(command + options, values)
        expected = []
        for value in values:
            r = rounded(Fraction(value) * UNITS[unit] / UNITS[to] * 10**decimals, mode)
            whole, _, fraction = fixed(r, decimals).lstrip("-").partition(".")
            grouped = ("-" if r < 0 else "") + f"{int(whole):,}" + ("." + fraction if decimals else "")
            expected.append(f"<{grouped}>")
        wrong = mismatches(values, out, expected)
        check(len(out) == len(values) and not wrong and done.returncode == 0,
              f"seed {seed}: {' '.join(options)}: {len(values)} values (first wrong: {wrong[:1]!r})")
    # Blocks of any size: --from-unit and --to-unit, 512-byte blocks and sizes of no power of 2 or 5.
    for mode in ("floor", "ceil", "nearest", "exact", "towards-zero", "from-zero"):
        for decimals in (0, 3):
            unit, to = rng.choice(list(UNITS)), rng.choice(list(UNITS))
            from_unit = rng.choice([1, 3, 512, 1000, 4096, 999999937, 2**32 - 1])
            to_unit = rng.choice([1, 7, 512, 1000, 65537, 2**32 - 1])
            values = [random_value(rng) for _ in range(150)]
            values += [str(rng.randrange(10**12) * to_unit) for _ in range(30)]
            options = ["--from", unit, "--from-unit", str(from_unit), "--to", to, "--to-unit", str(to_unit),
                       "--round", mode, "--decimals", str(decimals)]
            done, out = run_over(command + options, values)
            expected = []
            for value in values:
                r = rounded(Fraction(value) * from_unit * UNITS[unit] / (UNITS[to] * to_unit) * 10**decimals, mode)
                expected.append(None if r is None else fixed(r, decimals))
            check_batch(f"seed {seed}: {' '.join(options)}", values, done, out, expected)
    for mode in (None, "floor", "nearest", "towards-zero"):
        for steps in ("", "--si"):
            units = SI_UNITS if steps == "--si" else UNITS
            unit = rng.choice(list(units))
            values = [random_value(rng) for _ in range(200)]
            values += [str(rng.randrange(10 ** rng.randint(1, 30))) for _ in range(100)]
            options = ["--from", unit, "--like-ls"] + ([steps] if steps else []) + (["--round", mode] if mode else [])
            _, out = run_over(command + options, values)
            expected = [like_ls(Fraction(v) * units[unit], 1000 if steps else 1024, mode or "ceil") for v in values]
            wrong = mismatches(values, out, expected)
            check(len(out) == len(values) and not wrong,
                  f"seed {seed}: {' '.join(options)}: {len(values)} values (first wrong: {wrong[:1]!r})")
    # Values of thousands to hundreds of thousands of digits, whose text goes out a piece at a
    # time: a point a few digits or more than the whole text from the end, a sign, short values
    # between them in the same stream.
    if hasattr(sys, "set_int_max_str_digits"):
        sys.set_int_max_str_digits(0)
    long_values = [str(rng.randrange(10 ** (n - 1), 10**n)) for n in (4000, 4097, 65537, 70001, 300000)]
    long_values += ["-" + v for v in long_values[:3]] + ["1023", "-1", "0"]
    rng.shuffle(long_values)
    for to, decimals, mode in (("KB", None, "floor"), ("bytes", 1, "ceil"), ("MiB", 7, "nearest"),
                               ("GB", 69000, "floor"), ("auto", None, "floor"), ("auto", 3, "from-zero")):
        options = ["--from", "bytes", "--to", to, "--round", mode]
        if decimals is not None:
            options += ["--decimals", str(decimals)]
        done, out = run_over(command + options, long_values)
        expected = []
        for value in long_values:
            bits = Fraction(int(value)) * 8
            if to == "auto":
                expected.append(readable(bits, 1024, labels[""], mode, decimals))
            else:
                expected.append(fixed(rounded(bits / UNITS[to] * 10 ** (decimals or 0), mode), decimals or 0))
        # Their beginnings and ends: the whole texts would fill the log.
        wrong = [(v[:20], len(v), o[-20:], e[-20:]) for v, o, e in mismatches(long_values, out, expected)]
        check(len(out) == len(long_values) and not wrong and done.returncode == 0,
              f"seed {seed}: {' '.join(options)}: long values (first wrong: {wrong[:1]!r})")
    # Plain digits of up to 19 that fit in 64 bits take a path of their own: their edges (2^64,
    # 10^19, the steps of 1024), with a sign and beyond, whole lines and a field among blanks.
    edges = [0, 1, 9, 10, 1023, 1024, 1025, 10**18, 10**19 - 1, 10**19, 2**64 - 1, 2**64, 2**64 + 1]
    edges += [2**k + d for k in (10, 20, 30, 40, 50, 60, 63, 64, 70, 80) for d in (-1, 0, 1)]
    # Just below and above where a rounded result reaches 1024 of a unit and becomes 1 of the
    # next (1023.95 and 1023.995 of it, to one and two decimals).
    edges += [1024**k * 1024 - 1024**k // parts + d for k in range(1, 6) for parts in (20, 200)
              for d in (-1, 0, 1)]
    edge_values = [str(v) for v in edges] + [f"-{v}" for v in edges[1:]]
    edge_values += [str(rng.randrange(10 ** rng.randint(1, 20))) for _ in range(60)]
    for mode in ("floor", "ceil", "nearest", "exact", "towards-zero", "from-zero"):
        for to, decimals, steps in (("auto", None, "--iec"), ("auto", 2, ""), ("auto", 18, "--iec"),
                                    ("KB", None, ""), ("MiB", 7, ""), ("bytes", 18, "")):
            for fields in (False, True):
                options = ["--from", "bytes", "--to", to, "--round", mode] + ([steps] if steps else [])
                if decimals is not None:
                    options += ["--decimals", str(decimals)]
                if to == "auto" and fields:
                    options += ["--unit-separator", "_"]
                lines = [f"x  {v} y" if fields else v for v in edge_values]
                _, out = run_over(command + options + (["--field", "2"] if fields else []), lines)
                if fields:
                    out = [line.split()[1] if len(line.split()) == 3 else line for line in out]
                expected = []
                for value in edge_values:
                    bits = Fraction(value) * 8
                    if to == "auto":
                        e = readable(bits, 1024, labels[steps], mode, decimals)
                        if e is not None and fields:
                            e = e.replace(" ", "_")
                    else:
                        r = rounded(bits / UNITS[to] * 10 ** (decimals or 0), mode)
                        e = None if r is None else fixed(r, decimals or 0)
                    expected.append(e if e is not None else (value if fields else ""))
                wrong = mismatches(edge_values, out, expected)
                check(len(out) == len(edge_values) and not wrong,
                      f"seed {seed}: {' '.join(options)}{' --field 2' if fields else ''}: {len(edge_values)} "
                      f"values at the edges of 64 bits (first wrong: {wrong[:1]!r})")
    # A line's fields, found in one word of where its first 64 bytes are blanks and past them
    # by a walk: values that begin or end on either side of byte 64, after runs of spaces and
    # tabs, keep their column.
    for mode in ("floor", "ceil", "nearest"):
        lines, expected = [], []
        for start in range(56, 74):
            for blanks in ("   ", " \t ", "\t\t\t"):
                value, other = (str(rng.randrange(10 ** rng.randint(1, 19))) for _ in range(2))
                head = "a" * (start - len(blanks)) + blanks
                lines.append(f"{head}{value} z {other} w")
                kb = [str(rounded(Fraction(v) / 1024, mode)).rjust(len(v)) for v in (value, other)]
                expected.append(f"{head}{kb[0]} z {kb[1]} w")
        done, out = run_over(command + ["--from", "bytes", "--to", "KB", "--field", "2,4", "--round", mode], lines)
        check_batch(f"seed {seed}: --field 2,4 --round {mode}, fields about byte 64", lines, done, out, expected)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
