"""One step of a document's run (generate, configure, compile, the driver) as a process under a
time and a memory limit, its output appended to a log file.

The memory limit is the address space of each process (prlimit --as), inherited by every process
the step starts, so one pathological document cannot take the machine's memory; the time limit
ends the step's whole process group, and end_running_steps every group still running when the
harness is stopped."""

import contextlib
import os
import select
import signal
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

# The process groups of this process's steps and servers, for end_running_steps.
_running: set[int] = set()
# Seconds a step past its time has to end before it is killed.
TERMINATION_GRACE = 5


@dataclass
class StepResult:
    exit_code: int  # the exit status, or minus the signal that ended the process
    timed_out: bool  # ended by the time limit
    seconds: float  # wall time
    cpu_seconds: float  # user and system time of the step's processes
    peak_mib: float  # the largest resident set of the step's processes

    @property
    def ok(self) -> bool:
        return self.exit_code == 0 and not self.timed_out

    def describe(self) -> str:
        if self.timed_out:
            return f"ended after the time limit ({self.seconds:.0f} s)"
        if self.exit_code < 0:
            try:
                name = signal.Signals(-self.exit_code).name
            except ValueError:
                name = f"signal {-self.exit_code}"
            return f"ended by {name}"
        return f"exit code {self.exit_code}"


def run_step(argv, log: Path, timeout: float, memory_mib: int | None, cwd: Path | None = None,
             env: dict | None = None, stdout: Path | None = None, pass_fds: tuple = ()) -> StepResult:
    """Runs argv with stdin closed and its output appended to log (stdout to a file of its own
    when given). memory_mib None sets no memory limit. Past its time, the step's group is asked
    to end (SIGTERM: a make gives its job tokens back) and killed a few seconds later."""
    if memory_mib is not None:
        argv = ["prlimit", f"--as={memory_mib * 1024 * 1024}", "--", *argv]
    log.parent.mkdir(parents=True, exist_ok=True)
    with contextlib.ExitStack() as files:
        err = files.enter_context(open(log, "ab"))
        out = files.enter_context(open(stdout, "ab")) if stdout else err
        err.write(("$ " + " ".join(str(a) for a in argv) + "\n").encode())
        err.flush()
        start = time.monotonic()
        process = start_process(argv, out, err, cwd, env, pass_fds)
        try:
            timed_out = not _wait_exit(process.pid, timeout)
            if timed_out:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(process.pid, signal.SIGTERM)
                _wait_exit(process.pid, TERMINATION_GRACE)
        finally:
            status, usage = end_process(process)
        seconds = time.monotonic() - start
        err.write(f"# {seconds:.1f} s, peak {usage.ru_maxrss / 1024:.0f} MiB\n".encode())
    return StepResult(exit_code=os.waitstatus_to_exitcode(status), timed_out=timed_out, seconds=seconds,
                      cpu_seconds=usage.ru_utime + usage.ru_stime, peak_mib=usage.ru_maxrss / 1024)


def _wait_exit(pid: int, timeout: float) -> bool:
    """Waits for the process to exit without reaping it (so that its group's id cannot pass to
    another process before the processes it left behind are ended); False after timeout."""
    pidfd = os.pidfd_open(pid)
    try:
        poller = select.poll()
        poller.register(pidfd, select.POLLIN)
        return bool(poller.poll(int(timeout * 1000)))
    finally:
        os.close(pidfd)


def start_process(argv, out, err, cwd: Path | None = None, env: dict | None = None,
                  pass_fds: tuple = ()) -> subprocess.Popen:
    """Starts argv in a process group of its own (a step, or a server beside one); end it with
    end_process."""
    process = subprocess.Popen([str(a) for a in argv], stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                               cwd=cwd, env=env, start_new_session=True, pass_fds=pass_fds)
    _running.add(process.pid)
    return process


def has_exited(process: subprocess.Popen) -> bool:
    """Whether the process has exited, leaving it for end_process to reap."""
    return os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None


def end_process(process: subprocess.Popen):
    """Ends the process's group, whatever is left of it, and reaps the process; returns its wait
    status and resource usage (the peak of the process and the children it waited for)."""
    with contextlib.suppress(ProcessLookupError):
        os.killpg(process.pid, signal.SIGKILL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    _running.discard(process.pid)
    return status, usage


def end_running_steps() -> None:
    """Ends the groups of every step and server this process has running (it is being stopped;
    they would run on without it)."""
    for pid in list(_running):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(pid, signal.SIGKILL)
