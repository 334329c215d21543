#!/usr/bin/env python3
"""What the build writes from parvix-cli's table of options, used as a user's shell and man
use them: bash's completion run in a real bash, the manual page rendered by man, and each
option with its choices in the fish and zsh completions.

Usage: generated_files.py PARVIX_CLI PACKAGING_FOLDER
"""

import os
import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
from checks import check, failures  # noqa: E402  (after the path to it)


def complete(bash_file, program_folder, words, cwd):
    """What bash's completion offers for the command line `words`, the last being the word
    under the cursor (bash breaks "--to=" into "--to" and "=")."""
    script = (f'source "{bash_file}"\n'
              'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()\n'
              '_parvix_cli\n'
              'printf "%s\\n" "${COMPREPLY[@]}"\n')
    environment = dict(os.environ, PATH=f"{program_folder}:{os.environ['PATH']}")
    done = subprocess.run(["bash", "-c", script, "bash"] + words, capture_output=True, text=True,
                          env=environment, cwd=cwd, timeout=60)
    return [line for line in done.stdout.splitlines() if line]


def help_options(program):
    """The options of the help, each with the words of its choices."""
    text = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=60).stdout
    options = {}
    current = None
    for line in text.splitlines():
        found = re.match(r"  (?:-\w, )?--([\w-]+)", line)
        if found:
            current = options.setdefault(found.group(1), [])
        elif current is not None and re.match(r" {28}\S", line):
            current.append(line.split()[0])
        elif not line.startswith(" "):
            current = None
    return options


def main():
    program, packaging = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    completions = packaging / "completions"
    bash_file = completions / "parvix-cli"
    units = subprocess.run([program, "--list-units"], capture_output=True, text=True).stdout.split()
    work = packaging  # a folder with known files for file completion
    # (command line, what must be offered, what must not)
    cases = [
        ("a unit list after --to=", ["parvix-cli", "--to", "="], ["auto", "KB", "MiB", "Gibit"], []),
        ("after --to=K", ["parvix-cli", "--to", "=", "K"], ["KB", "KiB", "Kibit"], ["MB"]),
        ("after --to KB,M", ["parvix-cli", "--to", "KB,M"], ["KB,MB", "KB,MiB"], ["MB"]),
        ("the roundings after --round", ["parvix-cli", "--round", ""],
         ["floor", "up", "towards-zero", "from-zero", "exact"], []),
        ("after --round=n", ["parvix-cli", "--round", "=", "n"], ["nearest"], ["floor"]),
        ("units after --from=", ["parvix-cli", "--from", "=", ""], ["bytes", "KiB"], ["auto"]),
        ("an abbreviated option", ["parvix-cli", "--fr"], ["--from"], ["--format"]),
        ("the options", ["parvix-cli", "--"], ["--to", "--zero-terminated", "--help", "--list-units"], ["--dump"]),
        ("units after a value", ["parvix-cli", "12", ""], units, []),
        ("files with --from", ["parvix-cli", "--from", "B", "comp"], ["completions"], []),
        ("nothing for a number", ["parvix-cli", "--decimals", ""], [], ["KB", "completions"]),
        ("no files for a negative value", ["parvix-cli", "-5", ""], ["KB"], ["completions"]),
    ]
    for what, words, wanted, unwanted in cases:
        offered = complete(bash_file, program.parent, words, work)
        missing = [word for word in wanted if word not in offered]
        extra = [word for word in unwanted if word in offered]
        check(not missing and not extra,
              f"bash, {what}: offered {offered[:8]} (missing {missing}, unwanted {extra})")

    options = help_options(program)
    check({"to", "round", "format", "invalid", "header"} <= options.keys() and options["round"],
          f"the help lists the options and their choices ({sorted(options)})")
    fish = (completions / "parvix-cli.fish").read_text()
    zsh = (completions / "_parvix-cli").read_text()
    man_source = (packaging / "doc" / "parvix-cli.1").read_text()
    for name, choices in options.items():
        fish_line = next((line for line in fish.splitlines() if f" -l {name} " in line + " "), "")
        zsh_line = next((line for line in zsh.splitlines() if f"--{name}" in line), "")
        check(fish_line and all(choice in fish_line for choice in choices),
              f"fish completes --{name} with {choices}: {fish_line!r}")
        check(zsh_line and all(choice in zsh_line for choice in choices),
              f"zsh completes --{name} with {choices}: {zsh_line!r}")
        man_name = "\\-\\-" + name.replace("-", "\\-")
        check(man_name in man_source and all(f".B {choice.replace('-', chr(92) + '-')}\n" in man_source
                                              for choice in choices),
              f"the manual page describes --{name} and its choices")
    check("__parvix_cli_after_value" in fish and "_parvix_cli_operand" in zsh,
          "fish and zsh offer units after a value, as bash does")

    title = next(line for line in man_source.splitlines() if line.startswith(".TH"))
    check(re.match(r'\.TH PARVIX-CLI 1 "\d{4}-\d\d-\d\d"', title) is not None, f"the manual page has a date: {title}")
    rendered = subprocess.run(["man", "--warnings", "-l", str(packaging / "doc" / "parvix-cli.1")],
                              capture_output=True, text=True, env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING=""),
                              timeout=60)
    check(rendered.returncode == 0 and rendered.stderr == "" and "--unit-separator TEXT" in rendered.stdout,
          f"man renders the page without a warning ({rendered.stderr[:300]!r})")

    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
