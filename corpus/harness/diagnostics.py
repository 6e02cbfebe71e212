"""What the logs of a document's steps say: the generator's warnings, errors and the operations it
left out, and the compiler's warnings and errors."""

import re
from collections import Counter
from dataclasses import dataclass, field

# "file:line:column: warning: message [#/pointer]"; the location is left out when there is none.
_SEVERITY = re.compile(r"(?:^|: )(warning|error): ")
# The generator's one form for an operation it leaves out of the client.
_LEFT_OUT = re.compile(r"^the operation ([A-Z]+) (.*?) is left out(?:: (.*))?$")
_COMPILER = re.compile(r"^(.*?):(\d+):(?:(\d+):)? (warning|error|fatal error): (.*)$")
_WARNING_FLAG = re.compile(r"\[-W([^\]=]+)(?:=[^\]]*)?\]$")


@dataclass
class GeneratorReport:
    warnings: int = 0
    errors: list[str] = field(default_factory=list)
    # "METHOD path" of each operation left out, with the generator's reason.
    left_out: dict[str, str] = field(default_factory=dict)


def _message(line: str) -> tuple[str, str] | None:
    match = _SEVERITY.search(line)
    if not match:
        return None
    message = line[match.end():]
    pointer = message.rfind(" [#")
    if pointer >= 0 and message.endswith("]"):
        message = message[:pointer]
    return match.group(1), message


def read_generator_log(text: str) -> GeneratorReport:
    report = GeneratorReport()
    for line in text.splitlines():
        parsed = _message(line)
        if not parsed:
            continue
        severity, message = parsed
        if severity == "error":
            report.errors.append(message)
            continue
        report.warnings += 1
        left_out = _LEFT_OUT.match(message)
        if left_out:
            method, path, reason = left_out.groups()
            report.left_out[f"{method} {path}"] = reason or ""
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
