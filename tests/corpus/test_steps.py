"""Steps under their limits, and the slots the documents share."""

import multiprocessing
import sys
import threading
import time
import unittest
from pathlib import Path

from harness.slots import Slots
from harness.steps import run_step
from support import scratch


def running(pid: int) -> bool:
    """Whether the process is there and not a zombie, within a second."""
    for _ in range(20):
        try:
            state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
        except OSError:
            return False
        if state in "ZX":
            return False
        time.sleep(0.05)
    return True


class StepTest(unittest.TestCase):
    def setUp(self):
        self.folder = scratch(self)
        self.log = self.folder / "step.log"

    def test_the_time_limit_ends_the_whole_group(self):
        pid_file = self.folder / "pid"
        script = f"sleep 60 & echo $! > {pid_file}; wait"
        result = run_step(["sh", "-c", script], self.log, timeout=0.5, memory_mib=None)
        self.assertTrue(result.timed_out)
        self.assertFalse(result.ok)
        self.assertIn("time limit", result.describe())
        self.assertFalse(running(int(pid_file.read_text())))

    def test_the_memory_limit_holds_for_each_process(self):
        allocate = [sys.executable, "-c", "bytearray(512 * 1024 * 1024)"]
        self.assertFalse(run_step(allocate, self.log, timeout=60, memory_mib=256).ok)
        self.assertIn("MemoryError", self.log.read_text())
        self.assertTrue(run_step(allocate, self.log, timeout=60, memory_mib=2048).ok)

    def test_exit_codes_signals_and_output(self):
        result = run_step(["sh", "-c", "echo out; echo err >&2; kill -SEGV $$"], self.log, 60, None,
                          stdout=self.folder / "out.txt")
        self.assertEqual((result.exit_code, result.timed_out), (-11, False))
        self.assertEqual(result.describe(), "ended by SIGSEGV")
        self.assertEqual((self.folder / "out.txt").read_text(), "out\n")
        self.assertIn("err\n", self.log.read_text())
        self.assertEqual(run_step(["sh", "-c", "exit 3"], self.log, 60, None).describe(), "exit code 3")


class SlotsTest(unittest.TestCase):
    def test_takers_never_hold_more_than_there_are(self):
        slots = Slots(4, multiprocessing.get_context("fork"))
        held, peak, lock = [0], [0], threading.Lock()

        def take(wanted):
            with slots.hold(wanted) as got:
                with lock:
                    held[0] += got
                    peak[0] = max(peak[0], held[0])
                time.sleep(0.01)
                with lock:
                    held[0] -= got

        # Large takers among small ones, one asking for more than there are (it gets all four).
        threads = [threading.Thread(target=take, args=(n,)) for n in [1, 4, 1, 3, 9, 1, 2, 4, 1] * 3]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=30)
        self.assertFalse(any(t.is_alive() for t in threads))
        self.assertLessEqual(peak[0], 4)
        self.assertEqual(held[0], 0)


if __name__ == "__main__":
    unittest.main()
