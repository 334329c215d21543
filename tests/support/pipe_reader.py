"""The far end of a program's standard output or error when it is a pipe: a reader that takes
what arrives as fast as it comes, at a set rate, or not at all while paused, as a slow terminal,
a pager or a stalled consumer does."""

import os
import threading
import time


class PipeReader:
    """Reads a pipe on a thread of its own, at most `rate` bytes a second while not paused
    (`running` cleared pauses it); keeps what it read. The thread ends at the pipe's end."""

    def __init__(self, descriptor, rate=None, paused=False):
        self.descriptor = descriptor
        self.rate = rate
        self.running = threading.Event()
        if not paused:
            self.running.set()
        self.received = bytearray()
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        step = 0.05
        while True:
            self.running.wait()
            size = int(self.rate * step) if self.rate else 1 << 16
            began = time.monotonic()
            try:
                piece = os.read(self.descriptor, size)
            except OSError:
                return
            if not piece:
                return
            with self.lock:
                self.received += piece
            if self.rate:
                time.sleep(max(0.0, step - (time.monotonic() - began)))

    def size(self):
        with self.lock:
            return len(self.received)

    def text(self):
        with self.lock:
            return self.received.decode(errors="replace")
