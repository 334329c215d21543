"""Starting a built program as a user starts it, and stopping it, for every test that drives one
from Python: one place that knows how the process is made, what it is handed (files for its
output, stand-ins for the browser), how busy it is and how it is taken down again, whatever
happens to the test."""

import os
import resource
import signal
import subprocess
import time
from pathlib import Path


def wait_for(predicate, seconds=10.0, step=0.05):
    """Asks `predicate` every `step` seconds until it gives something true, for at most
    `seconds`; returns its last answer."""
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


def start_server(command, **options):
    """Starts a server that writes where it can be reached as its first line on a descriptor of
    its own, as Xvfb -displayfd and dbus-daemon --print-address do: `command(descriptor)` gives
    its command line, `options` go to subprocess.Popen. Returns the process and that line,
    stripped ("" when the server ended without one)."""
    read_end, write_end = os.pipe()
    try:
        process = subprocess.Popen(command(write_end), pass_fds=[write_end], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **options)
    finally:
        os.close(write_end)
    with os.fdopen(read_end) as said:
        return process, said.readline().strip()


class Program:
    """One run of a program, started as a shell starts it: in a session (and so a process group)
    of its own, in `folder`, with `env` as its whole environment.

    stdin, stdout and stderr are each what subprocess takes (a file, a descriptor, DEVNULL or
    None for this process's own). They are handed over: once the program has its copies, the
    descriptors (above 2) and files given here are closed, so that the reader of a pipe sees its
    end when the program goes. The same descriptor may be given twice (`2>&1`).

    `closed` lists standard descriptors the program starts without, as `>&-` leaves them.
    `file_size_limit`, in bytes, is the largest file it may write, as `ulimit -f` sets it.

    stop() ends the program and everything it started, if it still runs; a `with` block calls
    it on the way out."""

    def __init__(self, command, folder, env, stdin=subprocess.DEVNULL, stdout=None, stderr=None,
                 closed=(), file_size_limit=None):
        closed = list(closed)

        def preparing():
            for descriptor in closed:
                os.close(descriptor)
            if file_size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

        prepared = closed or file_size_limit is not None
        streams = (stdin, stdout, stderr)
        try:
            self.process = subprocess.Popen([str(part) for part in command], cwd=folder, env=env,
                                            stdin=stdin, stdout=stdout, stderr=stderr,
                                            preexec_fn=preparing if prepared else None,
                                            start_new_session=True)
        finally:
            handed = set()
            for stream in streams:
                if isinstance(stream, int) and stream > 2 and stream not in handed:
                    handed.add(stream)
                    os.close(stream)
                elif hasattr(stream, "close"):
                    stream.close()
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait(self, seconds):
        """The exit status, or None if the program still runs after `seconds`."""
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def processor_ticks(self):
        """The processor time the program has used so far (user and system), in clock ticks."""
        fields = Path(f"/proc/{self.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def done_working(self, seconds=60.0, quiet_for=0.25, ticks=2):
        """Waits, for at most `seconds`, until the program has used no more than `ticks` clock
        ticks of processor time in `quiet_for` seconds: what is left for it then is waiting
        (on a slow reader, say), which costs none."""
        last = self.processor_ticks()
        quiet_since = time.monotonic()
        deadline = quiet_since + seconds
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = self.processor_ticks()
            if now - last > ticks:
                quiet_since = time.monotonic()
            last = now
            if time.monotonic() - quiet_since >= quiet_for:
                return

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


class Recorded(Program):
    """A Program whose standard output and error go to the files NAME.out and NAME.err in
    `work`; out() and err() read what they hold so far, with the system's `line_end` turned into
    \\n."""

    def __init__(self, command, folder, env, work, name, line_end="\n", **more):
        self.line_end = line_end
        self.out_path, self.err_path = work / f"{name}.out", work / f"{name}.err"
        super().__init__(command, folder, env, stdout=open(self.out_path, "wb"),
                         stderr=open(self.err_path, "wb"), **more)

    def _text(self, path):
        return path.read_bytes().decode(errors="replace").replace(self.line_end, "\n")

    def out(self):
        return self._text(self.out_path)

    def err(self):
        return self._text(self.err_path)


class BrowserStandIns:
    """Stand-ins for x-www-browser and xdg-open in the folder `work`/bin that, instead of
    opening a browser, add a line to the file `work`/browser-requests (emptied here): the name
    they were started by and the address, or the two shell words that `record(name)` gives. A
    program finds them first once its PATH is first_on(PATH)."""

    def __init__(self, work, record=lambda name: f"'{name}' \"$1\""):
        self.folder = work / "bin"
        self.folder.mkdir(exist_ok=True)
        self.requests = work / "browser-requests"
        self.requests.unlink(missing_ok=True)
        for name in ("x-www-browser", "xdg-open"):
            script = self.folder / name
            script.write_text(f"#!/bin/sh\nprintf '%s %s\\n' {record(name)} >> '{self.requests}'\n")
            script.chmod(0o755)

    def first_on(self, path):
        return f"{self.folder}:{path or '/usr/bin:/bin'}"


def browser_requests(record):
    """The lines of a file of browser requests (none while it does not exist), without the CR
    that a Windows stand-in ends them with."""
    if not record.exists():
        return []
    return [line.rstrip("\r") for line in record.read_text().splitlines()]


def environment_with(*sessions, **more):
    """os.environ with each session's settings (None removes a variable) and `more` on top."""
    environment = dict(os.environ)
    for settings in [session.environment for session in sessions] + [more]:
        for key, value in settings.items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = value
    return environment
