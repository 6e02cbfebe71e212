"""Round trips of one document: the generated driver calls every operation against the pinned
validating mock server, which serves the same document; an operation passes when the mock
server reports no violation of the request and the answer decodes without an error.

The driver's contract (scripts/corpus describes it in full): `roundtrip-driver --list` prints
one JSON object a line per operation ({"method", "path", "operation"}); `roundtrip-driver
--base-url URL --header NAME...` calls each and prints one JSON object a line per call, with
"outcome" (the result's outcome: Succeeded, HttpError, NetworkError, Cancelled,
InvalidResponse, NotSent), "status", "contentType", "headers" (the named response headers that
came), "error" and, for any outcome but Succeeded, the first 4 KiB of the "body"."""

import json
import os
import re
import socket
import time
from dataclasses import dataclass, field
from pathlib import Path

from . import steps
from .served import served_document

# The documents a round trip run takes when none are named: the feature examples of the
# description format's own project (in the tools' npm package) and three large real APIs.
EXAMPLES_PACKAGE = Path("tools/node_modules/@readme/oas-examples")
EXAMPLES = ("3.0/json/petstore.json", "3.0/json/petstore-expanded.json", "3.0/json/uspto.json",
            "3.0/json/link-example.json", "3.0/json/callbacks.json", "3.1/json/webhooks.json",
            "3.1/json/train-travel.json")
DIRECTORY_DOCUMENTS = ("stripe.com.json", "kubernetes.io.json", "github.com/api.github.com.json")

MOCK_SERVER = Path("tools/node_modules/.bin/prism")
# Loaded into the mock server: its reader of deepObject parameters, mended (the file says how).
MOCK_SERVER_FIX = Path(__file__).resolve().parent / "mock_server_deep_object.js"
# The mock server lists what it found wrong with a request or its own answer in this header, as
# JSON: [{"location": ["request", "query"], "severity": "Error", "code": ..., "message": ...}].
VIOLATIONS_HEADER = "sl-violations"
# ... and answers a request it cannot serve (no such path, invalid without a documented error
# response, credentials missing) with a problem document of one of these types.
_MOCK_PROBLEM = re.compile(r"https://stoplight\.io/prism/errors#([A-Z_]+)")
# The violations header is cut at 8 KiB (and prefixed "Too many violations!"): the entries it
# still holds are found in the text.
_LISTED_ERROR = r'"location":\["{}"[^\]]*\],"severity":"Error"'
PASSING_OUTCOMES = ("Succeeded", "HttpError")
# Where the mock server takes its answers from, in the order they are tried: the document's
# examples; for the operations whose answers broke the document's own schemas (GitHub's examples
# often lag behind them), answers the server makes from the schemas without randomness; for those
# still broken, answers it draws at random from the schemas, seeded so that a run repeats (a seed
# gives the same answer to every request). The static answers from the schemas break them where
# one schema is reached over many paths: Kubernetes' pod templates come with null among strings
# and required members missing. An operation passes on the first source whose answer decodes;
# the mock server still judges every request, and every answer is decoded in full.
ANSWER_SOURCES = (("examples", []), ("schemas", ["--ignoreExamples"]),
                  *((f"seed-{seed}", ["--dynamic", "--seed", str(seed)]) for seed in (1, 2, 3)))


def operation_key(line: dict) -> str:
    """"METHOD path", the name the generator and the allow-list give an operation."""
    return f"{str(line.get('method', '')).upper()} {line.get('path', '')}"


def _has_error(violations: str, side: str) -> bool:
    """Whether the violations header lists an error of the request or of the response (side)."""
    try:
        entries = json.loads(violations)
    except ValueError:
        return bool(re.search(_LISTED_ERROR.format(side), violations))
    return isinstance(entries, list) and any(
        isinstance(e, dict) and (e.get("location") or [None])[0] == side and e.get("severity") == "Error"
        for e in entries)


def classify(call: dict) -> str | None:
    """Why one call of the driver fails its round trip, as a reason code; None when it passes."""
    headers = call.get("headers") if isinstance(call.get("headers"), dict) else {}
    violations = headers.get(VIOLATIONS_HEADER)
    violations = violations if isinstance(violations, str) else ""
    if _has_error(violations, "request"):
        return "request-violation"
    problem = _MOCK_PROBLEM.search(str(call.get("body") or ""))
    if problem and "problem+json" in str(call.get("contentType") or ""):
        return "mock-" + problem.group(1).lower().replace("_", "-")
    outcome = call.get("outcome")
    if outcome in PASSING_OUTCOMES:
        return None
    # An answer that did not decode because the mock server made it against its own document
    # (it says so in the same header): still no pass, but the mock server's fault.
    if outcome == "InvalidResponse" and _has_error(violations, "response"):
        return "mock-invalid-response"
    if not isinstance(outcome, str) or not outcome:
        return "no-outcome"
    return re.sub(r"(?<!^)(?=[A-Z])", "-", outcome).lower()


def read_lines(path: Path) -> list[dict]:
    """The JSON objects of a driver's output with a method and a path; other lines are left."""
    calls = []
    if not path.exists():
        return calls
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        try:
            value = json.loads(line)
        except ValueError:
            continue
        if isinstance(value, dict) and value.get("method") and value.get("path"):
            calls.append(value)
    return calls


@dataclass
class RoundTrip:
    operations: list[str] = field(default_factory=list)  # what the driver listed
    failed: dict[str, tuple[str, str]] = field(default_factory=dict)  # operation: reason, detail
    # Set when the document's round trip could not run at all: reason, detail.
    failure: tuple[str, str] | None = None
    # The operations that passed on a later answer source than the examples: operation: source.
    answered_by: dict[str, str] = field(default_factory=dict)
    seconds: float = 0.0

    @property
    def passed(self) -> int:
        return len(self.operations) - len(self.failed)


def _free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _wait_listening(port: int, server, timeout: float) -> bool:
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and not steps.has_exited(server):
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return True
        time.sleep(0.2)
    return False


def _detail(call: dict) -> str:
    """The status, outcome and error of a call, with what the mock server found wrong."""
    parts = [f"HTTP {call.get('status', 0)}", str(call.get("outcome", "")), str(call.get("error") or "")]
    headers = call.get("headers") if isinstance(call.get("headers"), dict) else {}
    parts.append(str(headers.get(VIOLATIONS_HEADER) or "")[:300])
    try:
        problem = json.loads(call.get("body") or "")
    except (TypeError, ValueError):
        problem = None
    if isinstance(problem, dict):
        found = problem.get("validation")
        messages = [str(v.get("message")) for v in found if isinstance(v, dict)] if isinstance(found, list) else []
        parts.append("; ".join(messages)[:300] or str(problem.get("title") or ""))
    return " ".join(p for p in parts if p)


def run_roundtrip(document: Path, driver: list, mock_server: Path, folder: Path, timeout: float,
                  memory_mib: int | None) -> RoundTrip:
    """Lists the driver's operations, serves document with the mock server on a free port of
    127.0.0.1 and runs the driver against it. Logs: roundtrip-*.log and roundtrip-*.jsonl in
    folder."""
    result = RoundTrip()
    start = time.monotonic()
    try:
        _run(document, driver, mock_server, folder, timeout, memory_mib, result)
    finally:
        result.seconds = time.monotonic() - start
    return result


def _run(document: Path, driver: list, mock_server: Path, folder: Path, timeout: float, memory_mib: int | None,
         result: RoundTrip) -> None:
    listing = folder / "roundtrip-operations.jsonl"
    step = steps.run_step([*driver, "--list"], folder / "roundtrip-driver.log", timeout, memory_mib,
                          stdout=listing)
    if not step.ok:
        result.failure = ("driver-list-failed", step.describe())
        return
    result.operations = list(dict.fromkeys(operation_key(line) for line in read_lines(listing)))
    if not result.operations:
        return

    served = served_document(document, folder)
    (first, options), *later = ANSWER_SOURCES
    failure = _calls(served, driver, mock_server, folder, timeout, memory_mib, result, first, options)
    if failure:
        result.failure = failure
        return
    for source, options in later:
        retried = RoundTrip(operations=[op for op, (reason, _) in result.failed.items()
                                        if reason == "mock-invalid-response"])
        if not retried.operations:
            break
        if _calls(served, driver, mock_server, folder, timeout, memory_mib, retried, source, options):
            continue
        # What the last answer did stands: an answer the mock server found valid that does not
        # decode is this client's fault, not the server's.
        for operation in retried.operations:
            if operation in retried.failed:
                result.failed[operation] = retried.failed[operation]
            else:
                del result.failed[operation]
                result.answered_by[operation] = source


def _calls(served: Path, driver: list, mock_server: Path, folder: Path, timeout: float, memory_mib: int | None,
           result: RoundTrip, source: str, options: list[str]) -> tuple[str, str] | None:
    """Serves the document on a free port with the mock server's options of one answer source,
    runs the driver against it and judges the calls of result.operations into result.failed;
    the document's failure when the server does not start. Logs: roundtrip-mock.log and
    roundtrip-calls.jsonl (with -SOURCE for a source after the first)."""
    suffix = "" if source == ANSWER_SOURCES[0][0] else f"-{source}"
    # No --errors: a response that breaks the document's own schemas is still sent, and only
    # fails the call when it does not decode.
    port = _free_port()
    with open(folder / f"roundtrip-mock{suffix}.log", "ab") as log:
        preload = f'--require "{MOCK_SERVER_FIX}"'
        env = dict(os.environ, NODE_OPTIONS=f'{os.environ.get("NODE_OPTIONS", "")} {preload}'.strip())
        server = steps.start_process([mock_server, "mock", *options, "-h", "127.0.0.1", "-p", port, served], log, log,
                                     env=env)
        try:
            if not _wait_listening(port, server, timeout):
                why = "exited" if steps.has_exited(server) else "did not listen in time"
                return "mock-failed", f"the mock server {why} (roundtrip-mock{suffix}.log)"
            calls = folder / f"roundtrip-calls{suffix}.jsonl"
            step = steps.run_step([*driver, "--base-url", f"http://127.0.0.1:{port}", "--header", VIOLATIONS_HEADER],
                                  folder / "roundtrip-driver.log", timeout, memory_mib, stdout=calls)
            answered: dict[str, dict] = {}
            for call in read_lines(calls):
                answered.setdefault(operation_key(call), call)
        finally:
            steps.end_process(server)
    ended = "" if step.ok else f" (the driver {step.describe()})"
    for operation in result.operations:
        call = answered.get(operation)
        if call is None:
            result.failed[operation] = ("no-result", "the driver printed no line for it" + ended)
        elif reason := classify(call):
            result.failed[operation] = (reason, _detail(call))
    return None
