"""Steps under their limits, and the job server that their makes share."""

import os
import sys
import time
import unittest
from pathlib import Path

from harness.jobserver import JobServer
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


class JobServerTest(unittest.TestCase):
    def test_a_make_shares_the_tokens_and_gives_them_back(self):
        folder = scratch(self)
        # Each recipe counts the recipes running beside it (itself included) into counts.
        recipe = "@mkdir running-$@; ls -d running-* | wc -l >> counts; sleep 0.2; rmdir running-$@"
        (folder / "Makefile").write_text("all: a b c d e f\na b c d e f:\n\t" + recipe + "\n")
        jobs = JobServer(3)
        with jobs.slot():
            result = run_step(["make", "-C", folder], folder / "make.log", 60, None,
                              env=dict(os.environ, **jobs.make_environment()), pass_fds=jobs.fds())
        self.assertTrue(result.ok, (folder / "make.log").read_text())
        self.assertNotIn("jobserver unavailable", (folder / "make.log").read_text())
        counts = [int(n) for n in (folder / "counts").read_text().split()]
        self.assertEqual(len(counts), 6)
        self.assertLessEqual(max(counts), 3)  # the slot held here, the make's own job and two tokens
        read, _ = jobs.fds()
        os.set_blocking(read, False)
        self.assertEqual(os.read(read, 100), b"+++")

if __name__ == "__main__":
    unittest.main()
