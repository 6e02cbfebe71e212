"""The machine's cores as slots that the documents' steps take, shared by the worker processes:
one for a generator run, several for the compile of a large project (its build runs that many
jobs). One taker at a time collects its slots as they come free, so a large compile is not passed
over for ever by small documents, and two large ones never each hold half of what they need."""

import contextlib


class Slots:
    def __init__(self, count: int, context):
        """context: the multiprocessing context of the workers (the slots pass to them when they
        start)."""
        self.count = count
        self._free = context.Semaphore(count)
        self._taking = context.Lock()

    @contextlib.contextmanager
    def hold(self, wanted: int):
        wanted = max(1, min(wanted, self.count))
        with self._taking:
            for _ in range(wanted):
                self._free.acquire()
        try:
            yield wanted
        finally:
            for _ in range(wanted):
                self._free.release()
