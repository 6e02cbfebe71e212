"""What the logs of a document's steps say: the generator's warnings, errors and the operations it
left out, and the compiler's warnings and errors."""

import re
from collections import Counter
from dataclasses import dataclass, field

# "file:line:column: warning: message [#/pointer]"; the location is left out when there is none.
_SEVERITY = re.compile(r"(?:^|: )(warning|error): ")
# An operation the generator leaves out of the client: "the operation GET /pets is left out: why"
# (or named otherwise, with the pointer of the operation or of a part of it).
_LEFT_OUT = re.compile(r"^the operation (.+?) is left out(?:: (.*))?$")
_METHOD_AND_PATH = re.compile(r"^[A-Z]+ /")
_OPERATION_POINTER = re.compile(r"^#/paths/([^/]*)/(get|put|post|delete|options|head|patch|trace)(?:/|$)")
_COMPILER = re.compile(r"^(.*?):(\d+):(?:(\d+):)? (warning|error|fatal error): (.*)$")
_WARNING_FLAG = re.compile(r"\[-W([^\]=]+)(?:=[^\]]*)?\]$")


@dataclass
class GeneratorReport:
    warnings: int = 0
    errors: list[str] = field(default_factory=list)
    # "METHOD path" of each operation left out (the name the generator gave, when neither it nor
    # the pointer tells the method and path), with the generator's reason.
    left_out: dict[str, str] = field(default_factory=dict)


def _message(line: str) -> tuple[str, str, str] | None:
    """Severity, message and JSON pointer ("" when none) of a diagnostic line."""
    match = _SEVERITY.search(line)
    if not match:
        return None
    message, pointer = line[match.end():], ""
    start = message.rfind(" [#")
    if start >= 0 and message.endswith("]"):
        message, pointer = message[:start], message[start + 2:-1]
    return match.group(1), message, pointer


def _operation(name: str, pointer: str) -> str:
    if _METHOD_AND_PATH.match(name):
        return name
    match = _OPERATION_POINTER.match(pointer)
    if match:
        path = match.group(1).replace("~1", "/").replace("~0", "~")
        return f"{match.group(2).upper()} {path}"
    return name


def read_generator_log(text: str) -> GeneratorReport:
    report = GeneratorReport()
    for line in text.splitlines():
        parsed = _message(line)
        if not parsed:
            continue
        severity, message, pointer = parsed
        if severity == "error":
            report.errors.append(message)
            continue
        report.warnings += 1
        left_out = _LEFT_OUT.match(message)
        if left_out:
            name, reason = left_out.groups()
            report.left_out[_operation(name, pointer)] = reason or ""
    return report


@dataclass
class CompilerReport:
    # Each warning once: a header's warning repeats in every file that includes it.
    warnings: set[str] = field(default_factory=set)
    errors: list[str] = field(default_factory=list)

    def commonest_flag(self) -> str:
        """The -W option most of the warnings name ("" when none names one)."""
        flags = Counter(m.group(1) for w in self.warnings if (m := _WARNING_FLAG.search(w)))
        return flags.most_common(1)[0][0] if flags else ""


def read_compiler_log(text: str) -> CompilerReport:
    report = CompilerReport()
    for line in text.splitlines():
        match = _COMPILER.match(line)
        if not match:
            continue
        if match.group(4) == "warning":
            report.warnings.add(line)
        else:
            report.errors.append(line)
    return report
