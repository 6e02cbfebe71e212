"""The run's progress: a bar that redraws itself on a terminal; elsewhere (a CI log) a line per
tenth of the documents, so that the log stays short."""

import shutil
import sys
import threading
import time


class Progress:
    def __init__(self, documents: int, operations: int, stream=sys.stderr):
        self.documents, self.operations = documents, operations
        self.done_documents = self.done_operations = self.failing = 0
        self.stream = stream
        self.terminal = stream.isatty()
        self.start = time.monotonic()
        self._lock = threading.Lock()
        self._next_tenth = 1

    def finished(self, operations: int, failing: bool) -> None:
        with self._lock:
            self.done_documents += 1
            self.done_operations += operations
            self.failing += failing
            if self.terminal:
                self._draw()
            elif self.done_documents * 10 >= self._next_tenth * self.documents:
                self._next_tenth = self.done_documents * 10 // max(1, self.documents) + 1
                print(self._text(), file=self.stream, flush=True)

    def note(self, text: str) -> None:
        """A line above the bar (a failure as it happens)."""
        with self._lock:
            if self.terminal:
                self.stream.write("\r\033[K")
            print(text, file=self.stream, flush=True)
            if self.terminal:
                self._draw()

    def close(self) -> None:
        if self.terminal:
            self.stream.write("\r\033[K")
            self.stream.flush()

    def _text(self) -> str:
        elapsed = int(time.monotonic() - self.start)
        share = self.done_operations / self.operations if self.operations else 1.0
        width = len(str(self.documents))
        return (f"{self.done_documents:>{width}}/{self.documents} documents, {share:4.0%} of the operations, "
                f"{self.failing} failing, {elapsed // 60}:{elapsed % 60:02d}")

    def _draw(self) -> None:
        text = self._text()
        width = shutil.get_terminal_size((80, 20)).columns - len(text) - 4
        share = self.done_documents / self.documents if self.documents else 1.0
        bar = ""
        if width >= 10:
            filled = int(width * share)
            bar = "[" + "#" * filled + "." * (width - filled) + "] "
        self.stream.write("\r" + bar + text)
        self.stream.flush()
