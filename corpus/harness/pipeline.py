"""One document through the stages: generate, configure and compile the generated project against
the installed library (with warnings on), and its round trip; what each found, as failures
for the allow-list to judge. The logs stay in the document's result folder."""

import os
import re
import shutil
from dataclasses import dataclass, field
from pathlib import Path

from .allowlist import WHOLE_DOCUMENT, Failure
from .diagnostics import read_compiler_log, read_generator_log
from .documents import Document, result_folder
from .jobserver import JobServer
from .roundtrip import RoundTrip, run_roundtrip
from .steps import StepResult, run_step

DRIVER_NAME = "roundtrip-driver"


@dataclass
class Settings:
    generator: Path
    prefix: Path  # where the library is installed
    results: Path
    mock_server: Path
    generate_only: bool = False
    roundtrip: bool = False
    timeout: float = 300  # generate, configure, each part of a round trip
    compile_timeout: float = 3600
    memory_mib: int = 4096  # per process
    cxxflags: str = "-Wall -Wextra"
    unity: int | None = None  # sources per unity source; None: no unity build
    keep: bool = False  # keep every generated project and its build


@dataclass
class DocumentResult:
    id: str
    operations: int
    generated: bool = False
    left_out: dict[str, str] = field(default_factory=dict)
    generator_warnings: int = 0
    project: bool = False  # the generator wrote a CMake project
    compiled: bool = False
    compiler_warnings: int = 0
    roundtrip: RoundTrip | None = None
    seconds: dict[str, float] = field(default_factory=dict)
    cpu_seconds: dict[str, float] = field(default_factory=dict)
    peak_mib: dict[str, float] = field(default_factory=dict)
    failures: list[Failure] = field(default_factory=list)
    # (document, stage, per operation) of what this run decided; see allowlist.judge.
    evaluated: set[tuple[str, str, bool]] = field(default_factory=set)

    def fail(self, stage: str, reason: str, detail: str, operation: str = WHOLE_DOCUMENT) -> None:
        self.failures.append(Failure(self.id, operation, stage, reason, detail))

    def decided(self, stage: str, per_operation: bool = False) -> None:
        self.evaluated.add((self.id, stage, per_operation))

    def record(self, name: str, step: StepResult) -> None:
        self.seconds[name] = round(step.seconds, 3)
        self.cpu_seconds[name] = round(step.cpu_seconds, 3)
        self.peak_mib[name] = round(step.peak_mib, 1)


# What a process says when it meets the memory limit (the compiler, a C++ program's runtime).
_OUT_OF_MEMORY = ("virtual memory exhausted", "out of memory allocating", "std::bad_alloc")


def _why(step: StepResult, prefix: str, log: str) -> str:
    """The reason code of a failed step: over its time, out of memory, crashed, or an error."""
    if step.timed_out:
        return f"{prefix}-timeout"
    if any(sign in log for sign in _OUT_OF_MEMORY):
        return f"{prefix}-memory"
    return f"{prefix}-crash" if step.exit_code < 0 else f"{prefix}-error"


def _read(path: Path) -> str:
    return path.read_text(encoding="utf-8", errors="replace") if path.exists() else ""


def _find_driver(build: Path) -> Path | None:
    for path in sorted(build.rglob(DRIVER_NAME)):
        if path.is_file() and os.access(path, os.X_OK):
            return path
    return None


def _precompiled_headers_off(out: Path, batch: int) -> list[str]:
    """The option that turns the project's precompiled headers off, when its unity build has two
    sources or fewer: parsing the headers once for the header and once for each source costs more
    than it saves (measured on three small clients: 0.9 to 2.4 CPU-s instead of 2.7 to 3.9)."""
    sources = sum(1 for _ in out.rglob("*.cpp"))
    if batch and sources > 2 * batch:
        return []
    found = _PRECOMPILE_OPTION.search(_read(out / "CMakeLists.txt"))
    return [f"-D{found.group(1)}=OFF"] if found else []


_PRECOMPILE_OPTION = re.compile(r"option\((\w+_PRECOMPILE_HEADERS)\b")


def run_document(document: Document, settings: Settings, jobs: JobServer) -> DocumentResult:
    """The document's stages, each only when the one before passed. Its logs stay; so does the
    generated project of a document that failed (its build is removed: tens of MB a document)."""
    result = DocumentResult(document.id, document.operations)
    folder = result_folder(settings.results, document.id)
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    try:
        _run_stages(document, settings, jobs, result, folder)
    finally:
        if not settings.keep:
            shutil.rmtree(folder / "build", ignore_errors=True)
            if not result.failures:
                shutil.rmtree(folder / "out", ignore_errors=True)
    return result


def _run_stages(document: Document, settings: Settings, jobs: JobServer, result: DocumentResult,
                folder: Path) -> None:
    out, build = folder / "out", folder / "build"
    env = dict(os.environ, LC_ALL="C.UTF-8")

    argv = [settings.generator, document.path, "-o", out]
    if settings.roundtrip:
        argv.append("--" + DRIVER_NAME)
    with jobs.slot():
        step = run_step(argv, folder / "generate.log", settings.timeout, settings.memory_mib, env=env)
    result.record("generate", step)
    log = _read(folder / "generate.log")
    report = read_generator_log(log)
    result.generator_warnings = report.warnings
    result.decided("generate")
    if not step.ok:
        first = report.errors[0] if report.errors else step.describe()
        result.fail("generate", _why(step, "generator", log), first)
        return
    result.generated = True
    result.left_out = report.left_out
    result.decided("generate", per_operation=True)
    for operation, reason in report.left_out.items():
        result.fail("generate", "left-out", reason, operation)

    result.project = (out / "CMakeLists.txt").is_file()
    if settings.generate_only or not result.project:
        return

    result.decided("compile")
    # Makefiles, not Ninja: make takes its parallel jobs from the run's job server.
    configure = ["cmake", "-S", out, "-B", build, "-G", "Unix Makefiles", f"-DCMAKE_PREFIX_PATH={settings.prefix}",
                 f"-DCMAKE_CXX_FLAGS={settings.cxxflags} -fdiagnostics-color=never"]
    if settings.unity is not None:
        configure += ["-DCMAKE_UNITY_BUILD=ON", f"-DCMAKE_UNITY_BUILD_BATCH_SIZE={settings.unity}",
                      *_precompiled_headers_off(out, settings.unity)]
    with jobs.slot():
        step = run_step(configure, folder / "configure.log", settings.timeout, settings.memory_mib, env=env)
    result.record("configure", step)
    if not step.ok:
        result.fail("compile", _why(step, "configure", _read(folder / "configure.log")),
                    step.describe() + " (configure.log)")
        return
    with jobs.slot():
        step = run_step(["make", "-C", build], folder / "compile.log", settings.compile_timeout,
                        settings.memory_mib, env=dict(env, **jobs.make_environment()), pass_fds=jobs.fds())
    result.record("compile", step)
    log = _read(folder / "compile.log")
    compiler = read_compiler_log(log)
    result.compiler_warnings = len(compiler.warnings)
    if not step.ok:
        first = compiler.errors[0] if compiler.errors else step.describe()
        result.fail("compile", _why(step, "compile", log), first)
        return
    result.compiled = True
    result.decided("warnings")
    if compiler.warnings:
        flag = compiler.commonest_flag()
        result.fail("warnings", f"w{flag.lower()}" if flag else "warnings", sorted(compiler.warnings)[0])

    if settings.roundtrip:
        _roundtrip(document, settings, jobs, result, folder, build)


def _roundtrip(document: Document, settings: Settings, jobs: JobServer, result: DocumentResult, folder: Path,
               build: Path) -> None:
    result.decided("roundtrip")
    driver = _find_driver(build)
    if driver is None:
        result.fail("roundtrip", "no-driver", f"the generated project built no {DRIVER_NAME}")
        return
    with jobs.slot():
        trip = run_roundtrip(document.path, [driver], settings.mock_server, folder, settings.timeout,
                             settings.memory_mib)
    result.roundtrip = trip
    result.seconds["roundtrip"] = round(trip.seconds, 3)
    if trip.failure:
        result.fail("roundtrip", *trip.failure)
        return
    result.decided("roundtrip", per_operation=True)
    for operation, (reason, detail) in trip.failed.items():
        result.fail("roundtrip", reason, detail, operation)
