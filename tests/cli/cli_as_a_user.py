#!/usr/bin/env python3
"""parvix-cli from the outside: the built program started as a user starts it, with arguments,
standard input and files, on Linux or under Wine. Checks standard output to the byte, the one
message line on standard error and the exit status of every case.

Usage: cli_as_a_user.py [--windows] COMMAND...   (for instance: wine path/to/parvix-cli.exe)
"""

import json
import os
import random
import shlex
import shutil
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


# The end of every message that refuses a unit: where to find the names accepted.
UNITS = "parvix-cli --list-units lists them all\n"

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
    ("the five units of each line, by tabs", ["--from", "KB"], "1\n2,002", 0,
     "8192\t1024\t1\t0\t0\n16400384\t2050048\t2002\t1\t0\n", ""),
    ("JSON Lines from a stream", ["--from", "MB", "--to", "GB", "--format", "json"], "1536\r\n", 0,
     '{"input":"1536","unit":"MB","GB":"1"}\n', ""),
    ("a bad line is reported and the stream goes on", ["--from", "bytes", "--to", "KB"], "1024\n12x\n3072\n", 2,
     "1\n\n3\n", 'parvix-cli: line 2: not a number: "12x" (unknown unit "x")\n'),
    ("an empty line is no value", ["--from", "bytes", "--to", "KB"], "1024\n\n", 2,
     "1\n\n", 'parvix-cli: line 2: not a number: ""\n'),
    ("no remainder is dropped when told so", ["--from", "bytes", "--to", "KB", "--round", "exact"], "2048\n1000\n", 2,
     "2\n\n", 'parvix-cli: line 2: not a whole number of KB: "1000"\n'),
    # errors as arguments
    ("a value with a suffix and a unit", ["12k", "bits"], "", 2, "", 'parvix-cli: not a number: "12k"\n'),
    ("a value that is not exact", ["--round", "exact", "1000", "bytes", "--to", "KB"], "", 2, "",
     'parvix-cli: not a whole number of KB: "1000"\n'),
    ("a value that is not exact to the decimals asked", ["--round", "exact", "--decimals", "3", "1", "bytes", "--to",
     "KB"], "", 2, "", 'parvix-cli: not exact to 3 decimals in KB: "1"\n'),
    ("an unknown unit says what it could mean", ["12", "kb"], "", 1, "",
     'parvix-cli: unknown unit "kb" (it could mean kbit (bits) or KB (bytes)); ' + UNITS),
    ("an unknown unit to write", ["12", "KB", "--to", "KB,Mb"], "", 1, "",
     'parvix-cli: unknown unit "Mb" (it could mean Mbit (bits) or MB (bytes)); ' + UNITS),
    ("plainly bits", ["1", "Mbits", "--to", "KB"], "", 1, "",
     'parvix-cli: unknown unit "Mbits" (it could mean Mbit); ' + UNITS),
    ("a rate written as it is not read", ["--from", "Mb/s", "--to", "KB/s"], "1\n", 1, "",
     'parvix-cli: unknown unit "Mb/s" (it could mean Mbit/s (bits) or MB/s (bytes)); ' + UNITS),
    ("a rate on a line", ["--from", "bytes", "--to", "KB"], "5 mbps\n", 2, "\n",
     'parvix-cli: line 1: not a number: "5 mbps" (unknown unit "mbps"; it could mean Mbit/s (bits) or MB/s '
     '(bytes))\n'),
    ("blocks and sizes as ls writes them", ["--from", "B", "--like-ls", "--to-unit", "512"], "1\n", 1, "",
     "parvix-cli: --to-unit does not go with --like-ls, whose labels name sizes, not blocks: write --to UNIT "
     "--to-unit N\n"),
    ("blocks and several units", ["--from", "B", "--to", "KB,auto", "--to-unit", "4"], "1\n", 1, "",
     "parvix-cli: --to-unit goes with one unit: --to UNIT\n"),
    ("a slip of a letter", ["1", "Bytes"], "", 1, "",
     'parvix-cli: unknown unit "Bytes" (did you mean "bytes"?); ' + UNITS),
    ("a unit where --to belongs", ["5", "KB", "MB"], "", 1, "",
     "parvix-cli: one unit for each value; for the result in MB, write --to MB\n"),
    ("an empty --to", ["5", "KB", "--to", ""], "", 1, "",
     "parvix-cli: --to needs a unit name between its commas\n"),
    ("an empty unit in --to", ["5", "KB", "--to", "MB,,KB"], "", 1, "",
     "parvix-cli: --to needs a unit name between its commas\n"),
    ("a decimal comma", ["1,5", "KB"], "", 2, "",
     'parvix-cli: not a number: "1,5" (a comma groups thousands; the decimal mark is a point)\n'),
    ("a decimal comma against its unit", ["1,5KB", "--to", "bytes"], "", 2, "",
     'parvix-cli: not a number: "1,5KB" (a comma groups thousands; the decimal mark is a point)\n'),
    ("--field without --from", ["--field", "1", "1", "KB"], "", 1, "", "parvix-cli: --field goes with --from\n"),
    ("--field with two units", ["--from", "KB", "--field", "1", "--to", "MB,GB"], "", 1, "",
     "parvix-cli: --field writes one unit: --to UNIT\n"),
    ("a bad field list", ["--from", "KB", "--field", "0", "--to", "MB"], "", 1, "",
     'parvix-cli: --field takes fields counted from 1, as 2, 2,4, 2-4, -3 or 5-, not "0"\n'),
    ("an unknown option", ["--bogus", "1", "KB"], "", 1, "",
     'parvix-cli: unknown option "--bogus" (see parvix-cli --help)\n'),
    ("an unknown rounding", ["--round", "sideways", "1", "KB"], "", 1, "",
     "parvix-cli: --round takes floor, ceil, down, up, towards-zero, from-zero, nearest or exact, "
     'not "sideways" (see parvix-cli --help)\n'),
    ("an abbreviation two options share", ["--d", "2", "1", "KB"], "", 1, "",
     'parvix-cli: "--d" is ambiguous: --decimals or --delimiter (see parvix-cli --help)\n'),
    ("a value given to a flag", ["--grouping=yes", "1", "KB"], "", 1, "",
     "parvix-cli: --grouping takes no value (see parvix-cli --help)\n"),
    ("an option without its value", ["1", "KB", "--to"], "", 1, "",
     "parvix-cli: --to needs a value: --to UNIT,... (see parvix-cli --help)\n"),
    # numbers out of range: a usage error that names the option and its range
    ("--decimals -1", ["--decimals", "-1", "1", "KB"], "", 1, "",
     'parvix-cli: --decimals takes a whole number from 0 to 1000000, not "-1" (see parvix-cli --help)\n'),
    ("--padding at INT_MIN", ["--padding", "-2147483648", "1", "KB"], "", 1, "",
     'parvix-cli: --padding takes a whole number from -1000000 to 1000000, not "-2147483648" '
     "(see parvix-cli --help)\n"),
    ("--header=-1", ["--header=-1", "--from", "B"], "", 1, "",
     'parvix-cli: --header takes a whole number from 1 to 4294967295, not "-1" (see parvix-cli --help)\n'),
    ("--header past 32 bits", ["--header=4294967297", "--from", "B"], "", 1, "",
     'parvix-cli: --header takes a whole number from 1 to 4294967295, not "4294967297" '
     "(see parvix-cli --help)\n"),
    ("--header=0", ["--header=0", "--from", "B"], "", 1, "",
     'parvix-cli: --header takes a whole number from 1 to 4294967295, not "0" (see parvix-cli --help)\n'),
    # what a field is written with must not hold what separates the fields
    ("--grouping with --delimiter ,", ["--from", "B", "-d", ",", "--field", "2", "--to", "B", "--grouping"],
     "a,1234567\n", 1, "",
     "parvix-cli: --grouping writes commas, which --delimiter , takes for the end of a field\n"),
    ("a unit separator holding the delimiter", ["--from", "B", "-d", ",", "--field", "2", "--to", "auto",
      "--unit-separator", ":,"], "a,1234567\n", 1, "",
     "parvix-cli: --unit-separator holds the character of --delimiter, which ends a field\n"),
    ("a blank unit separator between blank-separated fields", ["--from", "B", "--field", "2", "--to", "auto",
      "--unit-separator", " "], "a 1234567\n", 1, "",
     "parvix-cli: --unit-separator holds a blank, which ends a field when --field has no --delimiter\n"),
    ("--grouping with another delimiter", ["--from", "B", "-d", ";", "--field", "2", "--to", "B", "--grouping"],
     "a;1234567\n", 0, "a;1,234,567\n", ""),
    # options as getopt_long reads them
    ("a repeated option: the last wins", ["--round", "nearest", "--round", "ceil", "1", "bits", "--to", "bytes"],
     "", 0, "1\n", ""),
    ("a repeated --to: the last wins", ["--to", "KB", "1", "MB", "--to=MB"], "", 0, "1\n", ""),
    ("abbreviations of long options and of choices; a whole name beats a longer one",
     ["--dec=2", "--ro", "near", "1000", "bytes", "--to", "KB"], "", 0, "0.98\n", ""),
    ("-- ends the options", ["--to", "bytes", "--", "-1", "KB"], "", 0, "-1024\n", ""),
    ("-d is --delimiter", ["--from", "B", "-d", ";", "--field", "2", "--to", "KB"], "a;2048\n", 0, "a;2\n", ""),
    # numfmt's printf formats, and --suffix
    ("%'12.2f", ["--format", "%'12.2f", "1234567", "KB", "--to", "KB"], "", 0, "1,234,567.00\n", ""),
    ("%-10f with text after it", ["--format=%-10f|", "1536", "B", "--to", "KB"], "", 0, "1         |\n", ""),
    ("%010.1f: zeros after the sign", ["--format", "x%010.1fy", "--to", "KB", "--", "-1536", "B"], "", 0,
     "x-0000001.5y\n", ""),
    ("%% and --to auto", ["--format", "100%% %.2f", "--to", "auto", "1572864", "B"], "", 0, "100% 1.50 MB\n", ""),
    ("--suffix", ["--suffix", "B", "--to", "KB", "--from", "bytes"], "2048\n", 0, "2B\n", ""),
    ("a format with no %f", ["--format", "%d", "1", "KB"], "", 1, "",
     'parvix-cli: --format takes plain, json, trace or a format with one %f, as %\'12.2f, not "%d" '
     "(see parvix-cli --help)\n"),
    ("a format with two", ["--format", "%f%f", "1", "KB"], "", 1, "",
     'parvix-cli: --format takes plain, json, trace or a format with one %f, as %\'12.2f, not "%f%f" '
     "(see parvix-cli --help)\n"),
    ("a suffix holding the delimiter", ["--from", "B", "-d", ",", "--field", "2", "--to", "KB", "--suffix", "a,b"],
     "x,1024\n", 1, "", "parvix-cli: --suffix holds the character of --delimiter, which ends a field\n"),
    # blocks of any size
    ("512-byte blocks, as stat -c %b counts them", ["--from", "B", "--from-unit", "512", "--to", "KiB"],
     "7\n8\n", 0, "3\n4\n", ""),
    ("a result in blocks of 1000 bytes", ["--to-unit", "1000", "--to", "B", "--format", "json", "1", "MB"], "", 0,
     '{"input":"1","unit":"MB","1000 bytes":"1048"}\n', ""),
    ("blocks that do not divide, under --round exact", ["--to-unit", "7", "--round", "exact", "--to", "B", "1", "KB"],
     "", 2, "", 'parvix-cli: not a whole number of 7 bytes: "1"\n'),
    ("--to-unit with --to auto", ["--to-unit", "3", "--to", "auto", "1", "KB"], "", 1, "",
     "parvix-cli: --to-unit does not go with --to auto, whose labels name sizes, not blocks: write --to UNIT "
     "--to-unit N\n"),
    ("--from-unit 0", ["--from-unit", "0", "1", "KB"], "", 1, "",
     'parvix-cli: --from-unit takes a whole number from 1 to 4294967295, not "0" (see parvix-cli --help)\n'),
    # sizes as ls -lh writes them
    ("--like-ls", ["--like-ls", "1536", "B"], "", 0, "1.5K\n", ""),
    ("--like-ls rounds up", ["--like-ls", "1025", "B"], "", 0, "1.1K\n", ""),
    ("--like-ls from 10 on", ["--like-ls", "10239", "B"], "", 0, "10K\n", ""),
    ("--like-ls with another rounding", ["--like-ls", "--round", "floor", "10239", "B"], "", 0, "9.9K\n", ""),
    ("--like-ls with other units", ["--like-ls", "--to", "KB", "1", "B"], "", 1, "",
     "parvix-cli: --like-ls writes --to auto, not other units\n"),
    # numfmt's rounding names
    ("up", ["--round", "up", "-9", "bits", "--to", "bytes"], "", 0, "-1\n", ""),
    ("down", ["--round", "down", "-9", "bits", "--to", "bytes"], "", 0, "-2\n", ""),
    ("from-zero", ["--round", "from-zero", "-9", "bits", "--to", "bytes"], "", 0, "-2\n", ""),
    ("from-zero, positive", ["--round", "from-zero", "9", "bits", "--to", "bytes"], "", 0, "2\n", ""),
    ("towards-zero", ["--round", "towards-zero", "-9", "bits", "--to", "bytes"], "", 0, "-1\n", ""),
    ("--si and --iec together", ["--si", "--iec", "1", "KB"], "", 1, "",
     "parvix-cli: --si excludes --iec (see parvix-cli --help)\n"),
    ("a value without a unit", ["5"], "", 1, "", 'parvix-cli: no unit after "5"\n'),
    ("nothing to convert", [], "", 1, "", "parvix-cli: no value to convert\n"),
    ("a second value without a unit", ["1", "KB", "2"], "", 1, "",
     'parvix-cli: no unit after "2"\n'),
    ("a trace from a unit the window has no button for", ["--format", "trace", "1", "GB"], "", 1, "",
     "parvix-cli: --format trace converts from bits, bytes, KB or MB, as the desktop program does\n"),
    ("a trace with units of its own", ["--format", "trace", "1", "KB", "--to", "MB"], "", 1, "",
     "parvix-cli: --to does not go with --format trace, which writes the desktop program's units\n"),
    ("a trace in steps of 1000", ["--format", "trace", "--si", "1000", "bits"], "", 1, "",
     "parvix-cli: --format trace goes in steps of 1024, as the desktop program does\n"),
    ("a trace rounded up", ["--format", "trace", "--round", "ceil", "1", "bits"], "", 1, "",
     "parvix-cli: --format trace rounds down, as the desktop program does\n"),
    ("a trace of a fraction", ["--format", "trace", "1.5", "KB"], "", 2, "",
     'parvix-cli: not a whole number: "1.5"\n'),
    ("a file that is not there", ["--from", "KB", "no-such-file"], "", 1, "",
     'parvix-cli: cannot open "no-such-file": No such file or directory\n'),
    # readable sizes, decimals and rounding
    ("the largest unit of at least 1", ["--to", "auto", "1572864", "bytes"], "", 0, "1.5 MB\n", ""),
    ("IEC labels", ["--to", "auto", "--iec", "1572864", "bytes"], "", 0, "1.5 MiB\n", ""),
    ("steps of 1000", ["--si", "--to", "auto", "1500000", "B"], "", 0, "1.5 MB\n", ""),
    ("the .0 kept", ["--to", "auto", "1", "MiB"], "", 0, "1.0 MB\n", ""),
    ("bits stay bits", ["--to", "auto", "8", "Gbit"], "", 0, "8.0 Gbit\n", ""),
    ("bits in the bit family of networks", ["--to", "auto", "1500000", "bits"], "", 0, "1.5 Mbit\n", ""),
    ("binary bits stay binary", ["--to", "auto", "1536", "Kibit"], "", 0, "1.5 Mibit\n", ""),
    ("bits below 1 kbit", ["--to", "auto", "512", "bits"], "", 0, "512 bit\n", ""),
    # rates: a unit per second, read as networks write them, and kept a rate
    ("Mbps", ["100", "Mbps", "--to", "MB/s"], "", 0, "11\n", ""),
    ("Mbit/s glued, to auto", ["100Mbit/s", "--to", "auto"], "", 0, "100.0 Mbit/s\n", ""),
    ("MB/s to auto", ["12.5", "MB/s", "--to", "auto"], "", 0, "12.5 MB/s\n", ""),
    ("MBps to the five units", ["1", "MBps"], "", 0,
     "8388608 bits/s\n1048576 bytes/s\n1024 KB/s\n1 MB/s\n0 GB/s\n", ""),
    ("a stream of rates", ["--from", "B/s", "--to", "kbit", "--format", "json"], "3Mbps\n1 KB/s\n", 0,
     '{"input":"3Mbps","unit":"Mbps","kbit/s":"3000"}\n{"input":"1 KB/s","unit":"KB/s","kbit/s":"8"}\n', ""),
    ("10^40 bytes in YB with all its digits", ["--to", "auto", "1" + "0" * 40, "bytes"], "", 0,
     "8271806125530276.7 YB\n", ""),
    ("decimals", ["--decimals", "3", "1000", "bytes", "--to", "KB"], "", 0, "0.976\n", ""),
    ("nearest, ties away from zero", ["--round", "nearest", "-1536", "bytes", "--to", "KB"], "", 0, "-2\n", ""),
    ("grouping and padding", ["--grouping", "--padding", "12", "1234567", "KB", "--to", "KB,MB"], "", 0,
     "   1,234,567 KB\n       1,205 MB\n", ""),
    ("padding to the left", ["--padding=-6", "--to", "auto", "2048", "B"], "", 0, "2.0 KB\n", ""),
    # suffixes, labels read back, bit multiples, a full-width minus with a fraction
    ("a suffix as ls -h writes it", ["1.5G", "--to", "MB"], "", 0, "1536\n", ""),
    ("a lower-case k", ["4k", "--to", "bytes"], "", 0, "4096\n", ""),
    ("an IEC suffix apart", ["3", "Ki", "--to", "bytes"], "", 0, "3072\n", ""),
    ("a label Parvix writes, read back", ["--si", "1000", "kB", "--to", "MB"], "", 0, "1\n", ""),
    ("network bits", ["100", "Mbit", "--to", "KiB,Kibit"], "", 0, "12207 KiB\n97656 Kibit\n", ""),
    ("a full-width minus with a fraction", ["\uff0d1.5", "KB", "--to", "bytes"], "", 0, "-1536\n", ""),
    ("blanks after the commas of --to", ["5", "GB", "--to", "MB, KB"], "", 0, "5120 MB\n5242880 KB\n", ""),
    ("one column for one label", ["--iec", "--format", "json", "5", "MB", "--to", "KB,KiB,MB,MB"], "", 0,
     '{"input":"5","unit":"MB","KiB":"5120","MiB":"5"}\n', ""),
    # columns and streams
    ("ls -l lines, field 5", ["--from", "bytes", "--field", "5", "--to", "auto"],
     "total 12\n-rw-r--r-- 1 root root 1572864 Jan  1 00:00 a b\n-rw-r--r-- 1 root root 12 Jan  1 00:00 c\r\n", 0,
     "total 12\n-rw-r--r-- 1 root root   1.5MB Jan  1 00:00 a b\n-rw-r--r-- 1 root root 12B Jan  1 00:00 c\r\n", ""),
    ("df lines with a header, fields 2-4", ["--from", "bytes", "--header", "--field", "2-4", "--to", "GiB"],
     "Filesystem 1B-blocks Used Available Use% Mounted on\n/dev/sda1\t 107374182400  53687091200 53687091200 50% /\n", 0,
     "Filesystem 1B-blocks Used Available Use% Mounted on\n/dev/sda1\t          100           50          50 50% /\n", ""),
    ("a CSV with a 30-digit column", ["--from", "bytes", "--delimiter", ",", "--field", "2", "--header", "--to", "YB"],
     "name,size,note\nbig,123456789012345678901234567890,\"a,b\"\n", 0,
     "name,size,note\nbig,102121,\"a,b\"\n", ""),
    ("a unit separator, two header lines, an empty field", ["--from", "KB", "--delimiter", ":", "--field", "-2",
      "--header=2", "--to", "auto", "--unit-separator", " "], "h1\nh2\n1024::x\n", 2,
     "h1\nh2\n1.0 MB::x\n", 'parvix-cli: line 3: field 2: not a number: ""\n'),
    ("a field with its own suffix; one that is no number stays", ["--from", "bytes", "--field", "1,3", "--to", "KB"],
     "4K x 2M\nfree 5 12\n", 2, "4 x 2048\nfree 5  0\n", 'parvix-cli: line 2: field 1: not a number: "free"\n'),
    ("fields of the same width, a wider one, one that is no number, then the same width again",
     ["--from", "bytes", "--field", "2-5", "--to", "KB"], "a 2048  2M x 1024 z\r\nb 4096 x 3K 4096\n", 2,
     "a    2 2048 x    1 z\r\nb    4 x  3    4\n",
     'parvix-cli: line 1: field 4: not a number: "x"\nparvix-cli: line 2: field 3: not a number: "x"\n'),
    ("--invalid warn writes a refused line back", ["--from", "bytes", "--to", "KB", "--invalid", "warn"],
     "1024\nx\n2048\n", 0, "1\nx\n2\n", 'parvix-cli: line 2: not a number: "x"\n'),
    ("--invalid ignore writes a refused line back", ["--from", "bytes", "--to", "KB", "--invalid", "ignore"],
     "1024\n12 parsecs\n2048\n", 0, "1\n12 parsecs\n2\n", ""),
    ("--invalid warn, values as arguments", ["--to", "KB", "--invalid", "warn", "1024B", "1,5KB", "2048B"], "", 0,
     "1\n1,5KB\n2\n",
     'parvix-cli: not a number: "1,5KB" (a comma groups thousands; the decimal mark is a point)\n'),
    ("--invalid abort", ["--from", "bytes", "--to", "KB", "--invalid", "abort"], "1024\nx\n2048\n", 2,
     "1\n", 'parvix-cli: line 2: not a number: "x"\n'),
    ("--invalid abort in a field: the line is not written", ["--from", "bytes", "--field", "2", "--to", "KB",
      "--invalid", "abort"], "a 1024\nb x\nc 2048\n", 2, "a    1\n", 'parvix-cli: line 2: field 2: not a number: "x"\n'),
    ("a refused value in JSON is an object too", ["--from", "bytes", "--to", "KB", "--format", "json"], "x\n", 2,
     '{"input":"x","error":"not a number: \\"x\\""}\n', 'parvix-cli: line 1: not a number: "x"\n'),
    ("lines that end with NUL", ["-z", "--from", "bytes", "--to", "KB"], "1024\x002048\x00", 0, "1\x002\x00", ""),
    ("a byte-order mark", ["--from", "bytes", "--to", "KB"], "\ufeff1024\n", 0, "1\n", ""),
    # values that cannot be read for sure: a decimal comma after 0, a blank after the sign
    ("a first group of 0 is a decimal comma", ["0,500", "GB", "--to", "MB"], "", 2, "",
     'parvix-cli: not a number: "0,500" (a comma groups thousands; the decimal mark is a point)\n'),
    ("a first group that begins with 0, in a stream", ["--from", "KB", "--to", "bytes"], "0,002\n00,123\n0\n", 2,
     "\n\n0\n", 'parvix-cli: line 1: not a number: "0,002" (a comma groups thousands; the decimal mark is a point)\n'
     'parvix-cli: line 2: not a number: "00,123" (a comma groups thousands; the decimal mark is a point)\n'),
    ("a full-width decimal comma", ["\uff10\uff0c\uff15", "KB"], "", 2, "",
     'parvix-cli: not a number: "\uff10\uff0c\uff15" (a comma groups thousands; the decimal mark is a point)\n'),
    ("a Markdown bullet is no negative value", ["--from", "bytes", "--to", "KB"], "- 512\n+ 1024\n-\t2048\n-1024\n",
     2, "\n\n\n-1\n", 'parvix-cli: line 1: not a number: "- 512"\nparvix-cli: line 2: not a number: "+ 1024"\n'
     'parvix-cli: line 3: not a number: "-\\t2048"\n'),
    ("a blank after the sign, as an argument", ["- 512", "B", "--to", "KB"], "", 2, "",
     'parvix-cli: not a number: "- 512"\n'),
    # plain digits are read eight at a time: the bytes beside '0' and '9' in every place
    ("digits and their neighbours, eight at a time", ["--from", "KB", "--to", "bytes", "--invalid", "warn"],
     "1234567890123456789\n12345678\n1234567:\n/2345678\n123456789012345:\n9999999999999999999\n00000001\n", 0,
     "1264197519486419751936\n12641974272\n1234567:\n/2345678\n123456789012345:\n10239999999999999998976\n1024\n",
     'parvix-cli: line 3: not a number: "1234567:"\n'
     'parvix-cli: line 4: not a number: "/2345678"\nparvix-cli: line 5: not a number: "123456789012345:"\n'),
    # messages show the text as typed; the full-width point is read
    ("a full-width point", ["\uff11\uff0e\uff15", "KB", "--to", "bytes"], "", 0, "1536\n", ""),
    ("a full-width point in a stream", ["--from", "KB", "--to", "bytes"], "\uff12\uff0e\uff15\uff2b\n2.5\n", 2,
     "\n2560\n", 'parvix-cli: line 1: not a number: "\uff12\uff0e\uff15\uff2b"\n'),
    ("non-ASCII shown as typed, controls escaped", ["--from", "bytes", "--to", "KB"],
     "gr\u00f6\u00dfe \u2603\n\x1b[31m\u0085\n", 2, "\n\n",
     'parvix-cli: line 1: not a number: "gr\u00f6\u00dfe \u2603"\n'
     'parvix-cli: line 2: not a number: "\\x1B[31m\\xC2\\x85"\n'),
    ("a byte that is no UTF-8, escaped", ["--from", "bytes", "--to", "KB"], b"1\xfe\xff\n\xe2\x98\n", 2, "\n\n",
     'parvix-cli: line 1: not a number: "1\\xFE\\xFF"\nparvix-cli: line 2: not a number: "\\xE2\\x98"\n'),
    ("JSON is UTF-8 whatever comes in", ["--from", "B", "--format", "json", "--to", "KB"],
     b"\xff1\n\xe2\x98\x83\xe2\x98\n\xed\xa0\x80\n", 2,
     '{"input":"\ufffd1","error":"not a number: \\"\\\\xFF1\\""}\n'
     '{"input":"\u2603\ufffd","error":"not a number: \\"\u2603\\\\xE2\\\\x98\\""}\n'
     '{"input":"\ufffd\ufffd\ufffd","error":"not a number: \\"\\\\xED\\\\xA0\\\\x80\\""}\n',
     'parvix-cli: line 1: not a number: "\\xFF1"\nparvix-cli: line 2: not a number: "\u2603\\xE2\\x98"\n'
     'parvix-cli: line 3: not a number: "\\xED\\xA0\\x80"\n'),
    # several values as arguments, one answer a line
    ("several values with their units", ["--to", "KB", "1024B", "2048B"], "", 0, "1\n2\n", ""),
    ("several values, each unit apart", ["1", "KB", "2", "MB", "--to", "bytes"], "", 0, "1024\n2097152\n", ""),
    ("several values in the unit of --from", ["--from", "bytes", "1024", "2048", "--to", "KB"], "", 0, "1\n2\n", ""),
    ("a refused value among several", ["--to", "KB", "1024B", "2048X", "4096B"], "", 2, "1\n4\n",
     'parvix-cli: not a number: "2048X" (unknown unit "X")\n'),
    ("several values, five units each", ["1", "KB", "1", "bits"], "", 0,
     "8192 bits\n1024 bytes\n1 KB\n0 MB\n0 GB\n1 bits\n0 bytes\n0 KB\n0 MB\n0 GB\n", ""),
    # help and version
    ("--help", ["--help"], "", 0, HELP, ""),
    ("--version", ["--version"], "", 0,
     "parvix-cli 1.0\nCopyright 2026 Jorvane.\n"
     "No licence has been granted for Parvix; all rights are reserved by its maker.\n", ""),
    ("-h", ["-h"], "", 0, HELP, ""),
]

WINDOWS_CASES = [
    ("/? asks for help", ["/?"], "", 0, HELP, ""),
]


def run(command, arguments, stdin, windows, cwd):
    done = subprocess.run(command + arguments, input=stdin if isinstance(stdin, bytes) else stdin.encode(),
                          capture_output=True, cwd=cwd, timeout=120)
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
            check("Usage:" in got_out and "--from UNIT" in got_out and "Exit status:" in got_out
                  and "Kibit" in got_out and "window" not in got_out,
                  f"{what}: the help on standard output (got {got_out[:200]!r})")
            wide = [line for line in got_out.splitlines() if len(line) >= 80]
            check(not wide, f"{what}: the help's lines are under 80 columns (wider: {wide[:3]!r})")
            check("Excludes" not in got_out, f"{what}: no parser's own words in the help")
        else:
            check(got_out == out, f"{what}: standard output {out[:300]!r} (got {got_out[:300]!r})")
        check(got_err == err, f"{what}: standard error {err!r} (got {got_err!r})")


def readable(size, step=1024, labels=("B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB")):
    """--to auto with one decimal, rounded down, worked out here for sizes of 0 and more."""
    level = 0
    while level < 8 and size >= step ** (level + 1):
        level += 1
    if level == 0:
        return f"{size}B"
    tenths = size * 10 // step ** level
    if level < 8 and tenths >= step * 10:
        level += 1
        tenths = size * 10 // step ** level
    return f"{tenths // 10}.{tenths % 10}{labels[level]}"


def real_pipelines(command):
    """du, df and ls as a user pipes them in, each line checked against the tool's own output."""
    def piped(shell, *arguments):
        source = subprocess.run(["sh", "-c", shell], capture_output=True, timeout=120).stdout.decode()
        done = subprocess.run(command + list(arguments), input=source.encode(), capture_output=True, timeout=120)
        return source.splitlines(), done.returncode, done.stdout.decode().splitlines(), done.stderr.decode()

    lines, status, out, err = piped("du -b /usr/share/doc 2>/dev/null | head -200",
                                    "--from", "bytes", "--field", "1", "--to", "auto", "--iec")
    iec = ("B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB", "YiB")
    expected = [readable(int(line.split("\t")[0]), labels=iec) + line[line.index("\t"):] for line in lines]
    check(status == 0 and err == "" and lines and out == expected,
          f"du -b | --field 1 --to auto --iec (status {status}, {err!r}, first {out[:1]!r} for {expected[:1]!r})")

    lines, status, out, err = piped("df -B1 -P /", "--from", "bytes", "--header", "--field", "2-4", "--to", "GiB")
    fields = lines[1].split()
    gib = [str(int(f) // 2 ** 30) for f in fields[1:4]]
    check(status == 0 and err == "" and out[0] == lines[0] and out[1].split() == [fields[0]] + gib + fields[4:],
          f"df -B1 | --header --field 2-4 --to GiB (status {status}, {err!r}, {out!r})")

    lines, status, out, err = piped("ls -l /usr/bin | head -100", "--from", "bytes", "--field", "5", "--to", "auto")
    def by_ls(line):
        """The size rewritten where it stood, and the column kept right-aligned where the blanks
        before it leave room, as numfmt keeps it."""
        parts = line.split()
        if len(parts) < 5:
            return line
        start = 0
        for _ in range(4):  # the blanks stay as they stand
            start = line.index(parts[_], start) + len(parts[_])
        at = line.index(parts[4], start)
        new = readable(int(parts[4]))
        end = at + len(parts[4])  # ls -l puts spaces only before the size
        return line[:start] + " " + new.rjust(end - start - 1) + line[end:]
    check(status == 0 and err == "" and out == [by_ls(line) for line in lines],
          f"ls -l | --field 5 --to auto (status {status}, {err!r}, {out[:2]!r})")

    # df's columns stay aligned under their headings with readable sizes.
    lines, status, out, err = piped("df -B1 -P", "--from", "bytes", "--header", "--field", "2-4", "--to", "auto")
    def ends(line, fields):
        found, at = [], 0
        for field in line.split()[:max(fields)]:
            at = line.index(field, at) + len(field)
            found.append(at)
        return [found[f - 1] for f in fields]
    check(status == 0 and err == "" and len(out) == len(lines) > 1
          and all(ends(o, [2, 3, 4]) == ends(i, [2, 3, 4]) for o, i in zip(out[1:], lines[1:])),
          f"df -B1 | --header --field 2-4 --to auto keeps its columns (status {status}, {err!r}, {out[:3]!r})")

    # --like-ls against ls -lh and du -h themselves, on files of the sizes where their rounding
    # turns: a decimal below 10, none from 10 on, and the carry to the next unit.
    with tempfile.TemporaryDirectory() as folder:
        sizes = [0, 1, 1023, 1024, 1025, 1536, 10188, 10239, 10240, 10241, 102400, 1047552, 1048064,
                 1048575, 1048576, 1048577, 10485759, 10485760, 1073741823, 1073741824, 5000000000,
                 1099511627776 * 3 // 2]
        for size in sizes:
            with open(os.path.join(folder, f"f{size}"), "wb") as sparse:
                sparse.truncate(size)
        shell = f"cd '{folder}' && "
        lines, status, out, err = piped(shell + "ls -l", "--from", "bytes", "--header", "--field", "5", "--like-ls")
        by_ls = subprocess.run(["sh", "-c", shell + "ls -lh"], capture_output=True, text=True).stdout.splitlines()
        check(status == 0 and err == "" and len(out) == len(by_ls) == len(sizes) + 1
              and [line.split()[4:] for line in out[1:]] == [line.split()[4:] for line in by_ls[1:]],
              f"ls -l | --field 5 --like-ls is ls -lh (status {status}, {err!r}, {out[1:4]!r} for {by_ls[1:4]!r})")
        lines, status, out, err = piped(shell + "du -b *", "--from", "bytes", "--field", "1", "--like-ls")
        by_du = subprocess.run(["sh", "-c", shell + "du -h --apparent-size *"], capture_output=True,
                               text=True).stdout.splitlines()
        check(status == 0 and err == "" and len(out) == len(sizes) and out == by_du,
              f"du -b | --field 1 --like-ls is du -h (status {status}, {err!r}, {out[:3]!r} for {by_du[:3]!r})")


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
        for name in ("größe.txt", "大小.txt"):
            (work / name).write_bytes(b"8\n16\n")
        run_cases(command, [
            ("files and standard input, in order", ["--from", "bits", "--to", "bytes", "good.txt", "-", "good.txt"],
             "24\n", 0, "1\n2\n3\n1\n2\n", ""),
            ("names in any script", ["--from", "bits", "--to", "bytes", "größe.txt", "大小.txt"], "", 0,
             "1\n2\n1\n2\n", ""),
            ("a bad line names its file", ["--from", "bits", "--to", "bytes", "bad.txt"], "", 2,
             "1\n0\n\n", 'parvix-cli: bad.txt: line 3: not a number: "ten"\n'),
        ], windows, work)

        # Values and files mixed: an operand that begins as a number does is a value; "./" makes
        # a name that begins with a digit a file's.
        (work / "2024.txt").write_bytes(b"4096\n")
        run_cases(command, [
            ("values and files in order", ["--from", "bytes", "--to", "KB", "1024", "./2024.txt", "-", "-2048"],
             "3072\n", 0, "1\n4\n3\n-2\n", ""),
            ("a name that begins with a digit is a value", ["--from", "bytes", "--to", "KB", "2024.txt"], "", 2, "\n",
             'parvix-cli: not a number: "2024.txt"\n'),
        ], windows, work)

        # JSON Lines from random bytes: each line is JSON, and its "input" is the line as Python
        # decodes it, with one U+FFFD for each sequence that is no UTF-8 (as Unicode recommends).
        rng = random.Random(25)
        pieces = [b"1", b"\xe2\x98\x83", b"\xe2\x98", b"\xed\xa0\x80", b"\xf0\x9f\x98\x80", b"\xc0\xaf",
                  b"\xff", b"\x80", b"\xf4\x90\x80\x80", b"\xc2\x85", b'"', b"\\", b"\x01", b"\t"]
        lines = [b"x" + b"".join(rng.choice(pieces) for _ in range(rng.randint(1, 12))) for _ in range(300)]
        done = subprocess.run(command + ["--from", "B", "--format", "json", "--to", "KB"], input=b"\n".join(lines) + b"\n",
                              capture_output=True, cwd=work, timeout=60)
        got = done.stdout.replace(b"\r\n", b"\n").split(b"\n")[:-1]
        decoded = []
        for line in got:
            try:
                decoded.append(json.loads(line.decode("utf-8"))["input"])
            except ValueError:
                decoded.append(None)
        expected = [line.decode("utf-8", errors="replace") for line in lines]
        wrong = [(line, d) for line, d, e in zip(lines, decoded, expected) if d != e]
        check(len(got) == len(lines) and not wrong, f"JSON of random bytes, seed 25 (first wrong: {wrong[:1]!r})")

        # Messages come after the answers to the lines before them, on one stream.
        done = subprocess.run(command + ["--from", "bytes", "--to", "KB"], input=b"1024\nx\n2048\n", cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        check(done.stdout.replace(b"\r\n", b"\n") == b'1\nparvix-cli: line 2: not a number: "x"\n\n2\n',
              f"a message after the answers before it (got {done.stdout!r})")

        # Each answer goes out as soon as its line has come, while the program waits for the next.
        for arguments in (["--from", "bytes", "--to", "KB"], ["--from", "bytes", "--field", "2", "--to", "KB"]):
            reader = subprocess.Popen(command + arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=work)
            answers = []
            for line in (b"x 2048\n", b"y 4096\n"):
                reader.stdin.write(line if "--field" in arguments else line[2:])
                reader.stdin.flush()
                answer = []
                waiter = threading.Thread(target=lambda: answer.append(reader.stdout.readline()))
                waiter.start()
                waiter.join(timeout=60)  # a program that waits for the end never answers here
                answers.append(answer[0].rstrip(b"\r\n") if answer else None)
            reader.stdin.close()
            reader.wait(timeout=60)
            expected = [b"x    2", b"y    4"] if "--field" in arguments else [b"2", b"4"]
            check(answers == expected, f"{arguments}: each answer before the next line comes (got {answers!r})")

        # What PowerShell 5.1's ">" writes: UTF-16 with its byte-order mark, CR LF, a full-width
        # digit, and a character beyond the first plane that is no number.
        (work / "utf16.txt").write_bytes("\ufeff1024\r\n\uff12048\r\n\U0001F600\r\n".encode("utf-16-le"))
        (work / "utf16be.txt").write_bytes("\ufeff3072\n".encode("utf-16-be"))
        run_cases(command, [
            ("a UTF-16 file", ["--from", "bytes", "--to", "KB", "utf16.txt", "utf16be.txt"], "", 2, "1\n2\n\n3\n",
             'parvix-cli: utf16.txt: line 3: not a number: "\U0001F600"\n'),
        ], windows, work)

        # A line that can no longer be a number is reported once and not kept: 100 MB of "x",
        # and of NUL bytes, through a pipe.
        for what, byte in (("x", b"x"), ("NUL", b"\0")):
            done = subprocess.run(command + ["--from", "bytes"], input=b"1\n" + byte * 100_000_000 + b"\n2\n",
                                  capture_output=True, cwd=work, timeout=300)
            err = done.stderr.decode(errors="replace").replace("\r\n", "\n")
            check(done.returncode == 2 and err.count("\n") == 1 and err.startswith("parvix-cli: line 2: not a number: \"")
                  and err.endswith('..."\n') and done.stdout.replace(b"\r\n", b"\n") == b"8\t1\t0\t0\t0\n\n16\t2\t0\t0\t0\n",
                  f"a 100 MB line of {what}: one message, status 2, the stream goes on "
                  f"(status {done.returncode}, {err[:120]!r})")

        # A value of 10^6 digits through standard input comes back whole, on one line. It is
        # 1024 × 10^k, so that its conversions can be written down without arithmetic.
        zeros = "0" * (1_000_000 - 4)
        status, out, err = run(command, ["--from", "bytes", "--to", "bits,KB"], "1024" + zeros + "\n", windows, work)
        expected = f"8192{zeros}\t1{zeros}\n"
        check(status == 0 and out == expected and err == "",
              f"a 10^6-digit value through standard input (status {status}, {len(out)} characters out)")

        if not windows:
            # Memory that runs out, under a limit of 100 MB: one message and status 1, no core.
            done = subprocess.run(["sh", "-c", 'ulimit -v 100000; exec "$@"', "sh"] + command + ["--from", "bytes"],
                                  input=b"7" * 90_000_000 + b"\n", capture_output=True, cwd=work, timeout=300)
            check(done.returncode == 1 and done.stderr == b"parvix-cli: out of memory\n",
                  f"out of memory: status 1 and one message (got {done.returncode}, {done.stderr[:200]!r})")

            # A write that fails.
            with open("/dev/full", "wb") as full:
                done = subprocess.run(command + ["1", "KB"], stdout=full, capture_output=False,
                                      stderr=subprocess.PIPE, timeout=60)
            check(done.returncode == 1 and done.stderr == b"parvix-cli: cannot write: No space left on device\n",
                  f"a write to /dev/full: status 1 and one message (got {done.returncode}, {done.stderr!r})")
            for asked in (["--help"], ["--version"]):
                with open("/dev/full", "wb") as full:
                    done = subprocess.run(command + asked, stdout=full, stderr=subprocess.PIPE, timeout=60)
                check(done.returncode == 1
                      and done.stderr == b"parvix-cli: cannot write: No space left on device\n",
                      f"{asked[0]} to /dev/full: status 1 and one message "
                      f"(got {done.returncode}, {done.stderr!r})")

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

    if windows:
        # The manifest that makes UTF-8 the program's code page is built into it.
        binary = Path(command[-1]).read_bytes()
        check(b"<activeCodePage" in binary and b">UTF-8</activeCodePage>" in binary,
              "parvix-cli.exe carries a manifest with UTF-8 as its active code page")

    if windows and shutil.which("script"):
        # A console, as Wine makes one of a terminal: the message shows the name as typed, the
        # program writing UTF-16 to it whatever its code page.
        shell = " ".join(shlex.quote(part) for part in command + ["1", "b\u00f6gus\u2603"])
        done = subprocess.run(["script", "-qec", shell, "/dev/null"], capture_output=True, timeout=120)
        check('unknown unit "b\u00f6gus\u2603"'.encode() in done.stdout,
              f"a message to a console as typed (got {done.stdout[:200]!r})")

    if not windows:
        real_pipelines(command)

    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
