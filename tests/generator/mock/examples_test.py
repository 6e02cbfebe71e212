"""The OpenAPI Initiative's examples (petstore, petstore-expanded, uspto, link-example, from the
pinned @readme/oas-examples in tools/) end to end: the built tree installed into a scratch prefix,
each document generated with --roundtrip-driver and built as users build it (warnings as errors),
and every operation called against the validating mock server, which must find every request
valid, every answer decoding into its type.

    examples_test.py BUILD_DIR [FLAGS]   (FLAGS: extra compiler and linker flags, e.g. the sanitizers)

Exit code 77 (skipped) when the mock server or the examples are not installed."""

import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "corpus"))

from harness.roundtrip import MOCK_SERVER, run_roundtrip  # noqa: E402

EXAMPLES = ROOT / "tools" / "node_modules" / "@readme" / "oas-examples" / "3.0" / "json"
DOCUMENTS = ["petstore", "petstore-expanded", "uspto", "link-example"]


def run(argv, **kwargs):
    subprocess.run([str(a) for a in argv], check=True, stdout=subprocess.DEVNULL, **kwargs)


def main(build: Path, flags: str) -> int:
    if not (ROOT / MOCK_SERVER).exists() or not EXAMPLES.is_dir():
        print(f"skipped: no mock server at {MOCK_SERVER} or no examples at {EXAMPLES} (scripts/deps test)")
        return 77
    failures = []
    with tempfile.TemporaryDirectory(prefix="mock-examples-") as scratch:
        scratch = Path(scratch)
        prefix = scratch / "install"
        run(["cmake", "--install", build, "--prefix", prefix])
        for name in DOCUMENTS:
            document, folder = EXAMPLES / f"{name}.json", scratch / name
            out, project = folder / "out", folder / "build"
            run([prefix / "bin" / "vessa-openapi-gen", document, "-o", out, "--roundtrip-driver"])
            run(["cmake", "-S", out, "-B", project, "-G", "Ninja", f"-DCMAKE_PREFIX_PATH={prefix}",
                 f"-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror {flags}", f"-DCMAKE_EXE_LINKER_FLAGS={flags}"])
            run(["cmake", "--build", project])
            trip = run_roundtrip(document, [project / "roundtrip-driver"], ROOT / MOCK_SERVER, folder,
                                 timeout=120, memory_mib=None)
            found = []
            if trip.failure:
                found.append(f"{name}: the round trip did not run: {trip.failure}")
            if not trip.operations:
                found.append(f"{name}: the driver lists no operation")
            found += [f"{name}: {operation}: {reason}: {detail}" for operation, (reason, detail) in trip.failed.items()]
            if found:
                for log in ("roundtrip-driver.log", "roundtrip-mock.log"):
                    found.append(f"--- {log}\n{(folder / log).read_text(errors='replace')[-4000:]}")
            else:
                print(f"{name}: {len(trip.operations)} operations, every request valid")
            failures += found
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1]), sys.argv[2] if len(sys.argv) > 2 else ""))
