#!/usr/bin/env python3
""""Convert" with the test log on a small file system that is full but for 8 KiB (a tmpfs
mounted here, so root only) and a Bits field of 30,000 characters: one line on standard error
that names the real cause, and the log exactly as it was, without a part of the record; once
there is room, the next record is appended whole. The built program, started and worked as in
parvix_as_a_user.py, on Linux or under Wine.

Usage: full_disk_log.py PATH/TO/parvix
       full_disk_log.py --wine PATH/TO/parvix.exe
Exits 77 (skipped) where no tmpfs can be mounted.
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
# After the path to them:
from checks import check, failures  # noqa: E402
from desktop import X, close  # noqa: E402
from parvix_window import MAIN_TITLE, paste  # noqa: E402
from platforms import Run, program_and_platform  # noqa: E402
from program import wait_for  # noqa: E402

BITS, CONVERT = (60, 48), (60, 15)
SKIPPED = 77


def main():
    program, platform_kind = program_and_platform("Convert with the test log on a full file system.")
    work = Path(tempfile.mkdtemp(prefix="parvix-full-disk-"))
    small = work / "small"
    small.mkdir()
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "parvix-test", str(small)],
                      capture_output=True).returncode != 0:
        shutil.rmtree(work, ignore_errors=True)
        print("full_disk_log: cannot mount a tmpfs here (root can); skipped")
        return SKIPPED
    platform = platform_kind(program, work)
    display = platform.display()
    parvix = None
    try:
        log = small / "test.tk"
        log.write_bytes(b"earlier\n")
        filler = small / "filler"
        filler.write_bytes(bytes(shutil.disk_usage(small).free - 8192))
        platform.log.symlink_to(log)

        x = X(display.name)
        parvix = Run(platform, x, program.parent, work, "parvix")
        main_window = x.find_window(MAIN_TITLE)
        if main_window is None:
            check(False, "the main window opens")
            return 1
        paste(x, main_window, BITS, "7" * 30000)
        x.click(main_window, *CONVERT)
        errors = wait_for(parvix.err, 10)
        check(errors.count("\n") == 1 and '"Convert"' in errors, f"one line on standard error: {errors!r}")
        cause = errors.lower()
        check(("space" in cause or "disk" in cause) and "exists" not in cause,
              "the line names the full file system as the cause")
        check(log.read_bytes() == b"earlier\n", f"the log as it was ({log.stat().st_size} bytes)")

        filler.unlink()
        x.replace_field(main_window, *BITS, "5")
        x.click(main_window, *CONVERT)
        wait_for(lambda: log.read_bytes().endswith(b"HFS! 5"), 10)
        check(log.read_bytes() == b"earlier\nIt worked! HFS! 5", "with room, the next record is appended whole")
        check(parvix.err() == errors, "nothing more on standard error")
        check(close(x, main_window, (150, 515)), "Alt+F4 closes the window")
        check(parvix.wait(10) == 0, "the program ends with status 0")
    finally:
        if parvix is not None:
            parvix.stop()
        subprocess.run(["umount", "-l", str(small)], capture_output=True)
        platform.finish()
        display.close()
        if failures:
            print(f"output kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
