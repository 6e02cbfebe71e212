"""The round-trip driver of a generated client, end to end: the built tree installed into a
scratch prefix, shop.yaml generated with --roundtrip-driver, the project built as users build it
(warnings as errors), and the driver run against the validating mock server, which must find
every request valid and every answer must decode.

    driver_test.py BUILD_DIR [FLAGS]   (FLAGS: extra compiler and linker flags, e.g. the sanitizers)

Exit code 77 (skipped) when the mock server is not installed."""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "corpus"))

from harness.roundtrip import MOCK_SERVER, VIOLATIONS_HEADER, read_lines, run_roundtrip  # noqa: E402

DOCUMENT = Path(__file__).resolve().parent / "shop.yaml"
OPERATIONS = ["GET /customers/{customerId}", "GET /orders", "POST /orders", "GET /orders/{orderId}",
              "PUT /orders/{orderId}", "DELETE /orders/{orderId}", "GET /orders/{orderId}/label",
              "PUT /orders/{orderId}/note", "POST /payments", "POST /receipts", "POST /refunds"]
# Its example breaks its schema: the answer made from it does not decode, the one made from the
# schema does.
STALE_EXAMPLE = "GET /customers/{customerId}"


def run(argv, **kwargs):
    subprocess.run([str(a) for a in argv], check=True, stdout=subprocess.DEVNULL, **kwargs)


def main(build: Path, flags: str) -> int:
    if not (ROOT / MOCK_SERVER).exists():
        print(f"skipped: no mock server at {MOCK_SERVER} (scripts/deps test installs it)")
        return 77
    with tempfile.TemporaryDirectory(prefix="roundtrip-driver-") as scratch:
        scratch = Path(scratch)
        prefix, out, project = scratch / "install", scratch / "out", scratch / "build"
        run(["cmake", "--install", build, "--prefix", prefix])
        run([prefix / "bin" / "vessa-openapi-gen", DOCUMENT, "-o", out, "--roundtrip-driver"])
        run(["cmake", "-S", out, "-B", project, "-G", "Ninja", f"-DCMAKE_PREFIX_PATH={prefix}",
             f"-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror {flags}", f"-DCMAKE_EXE_LINKER_FLAGS={flags}"])
        run(["cmake", "--build", project])

        trip = run_roundtrip(DOCUMENT, [project / "roundtrip-driver"], ROOT / MOCK_SERVER, scratch, timeout=120,
                             memory_mib=None)
        failures = []
        if trip.failure:
            failures.append(f"the round trip did not run: {trip.failure}")
        if trip.operations != OPERATIONS:
            failures.append(f"the driver lists {trip.operations}, the document has {OPERATIONS}")
        failures += [f"{operation}: {reason}: {detail}" for operation, (reason, detail) in trip.failed.items()]
        # Each answer decoded as its own kind: JSON, text, a form body's empty answer; the one from
        # a stale example only when asked again of a server that answers from the schemas.
        calls = {f"{c['method']} {c['path']}": c for c in read_lines(scratch / "roundtrip-calls.jsonl")}
        if calls.get(STALE_EXAMPLE, {}).get("outcome") != "InvalidResponse":
            failures.append(f"{STALE_EXAMPLE}: its example's answer decoded: {calls.get(STALE_EXAMPLE)}")
        calls[STALE_EXAMPLE] = next((c for c in read_lines(scratch / "roundtrip-calls-schemas.jsonl")
                                     if f"{c['method']} {c['path']}" == STALE_EXAMPLE), {})
        for operation, call in calls.items():
            if call.get("outcome") != "Succeeded" or VIOLATIONS_HEADER in call.get("headers", {}):
                failures.append(f"{operation}: {call}")
        for failure in failures:
            print(failure)
        if failures:
            for log in ("roundtrip-driver.log", "roundtrip-mock.log"):
                print(f"--- {log}\n{(scratch / log).read_text(errors='replace')[-4000:]}")
            return 1
        print(f"{len(calls)} operations: every request valid, every answer decoded")
        return 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1]), sys.argv[2] if len(sys.argv) > 2 else ""))
