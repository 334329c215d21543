#!/usr/bin/env python3
"""Writes real icon files into a folder, as seeds for the icon reader's fuzz target: the
program's own icon (resources/make_icon.py: 32-bit bitmaps with masks) and, where ImageMagick is
installed, icons it makes: bitmap entries of several sizes, and a 256-pixel entry, which it
stores as PNG.

Usage: make_icon_corpus.py FOLDER
"""

import shutil
import subprocess
import sys
from pathlib import Path

here = Path(__file__).resolve().parent
root = here.parent.parent


def main(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    subprocess.run([sys.executable, str(root / "resources" / "make_icon.py"), str(folder / "program.ico")],
                   check=True, stdout=subprocess.DEVNULL)
    convert = shutil.which("convert")
    if convert is None:
        print("make_icon_corpus: ImageMagick's convert is missing; only the program's icon", file=sys.stderr)
        return 0
    made = {
        "gradient.ico": ["-size", "48x48", "gradient:green-blue", "-define", "icon:auto-resize=48,32,16"],
        "small.ico": ["-size", "16x16", "xc:red", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"],
        "png-256.ico": ["-size", "256x256", "radial-gradient:white-black", "-define", "icon:auto-resize=256,24"],
    }
    for name, arguments in made.items():
        subprocess.run([convert, *arguments, str(folder / name)], check=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
