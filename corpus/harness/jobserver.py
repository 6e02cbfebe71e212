"""The run's cores as tokens in a pipe, the way GNU make shares job slots: every step of a
document holds one while it runs, and the make of a document's compile takes more from the same
pipe whenever it has sources to compile in parallel and gives them back as each finishes. So a
large project compiles on every core the small documents leave free, and a project with one long
source holds no core it does not use. The pipe passes to the workers when they are forked."""

import contextlib
import os
import select


class JobServer:
    def __init__(self, count: int):
        self.count = count
        self._read, self._write = os.pipe()
        os.write(self._write, b"+" * count)

    @contextlib.contextmanager
    def slot(self):
        token = self._take()
        try:
            yield
        finally:
            os.write(self._write, token)

    def _take(self) -> bytes:
        # make switches the pipe (shared by every process that holds it) to non-blocking reads,
        # so a token is waited for, then read, until this process is the one that gets it.
        while True:
            try:
                return os.read(self._read, 1)
            except BlockingIOError:
                select.select([self._read], [], [])

    def make_environment(self) -> dict[str, str]:
        """What a make started inside slot() needs to take further tokens (pass fds() to it)."""
        return {"MAKEFLAGS": f"-j --jobserver-auth={self._read},{self._write}"}

    def fds(self) -> tuple[int, int]:
        return self._read, self._write
