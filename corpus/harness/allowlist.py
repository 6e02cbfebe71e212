"""The committed allow-list: the documents and operations that do not pass a stage yet, each with
a reason code. A failure it lists is expected; any other failure fails the run; an entry whose
document now passes its stage is stale, so that the list only shrinks.

One entry a line, four or five fields separated by tabs (document names hold spaces):

    document <TAB> operation <TAB> stage <TAB> reason [<TAB> note]

operation is "METHOD path" as the generator names it, or * for a failure of the whole document
(the generator's own failure, a compile error: not its operations' failures, which are listed
one by one); stage is one of STAGES; reason a short code ([a-z0-9-]) that the summary groups and
counts. Lines starting with # and blank lines are comments."""

import re
from dataclasses import dataclass
from pathlib import Path

# What a stage covers, for a document or (where said) one of its operations:
STAGES = {
    "generate": "the generator fails on the document, or leaves the operation out",
    "compile": "the generated project does not configure or compile",
    "warnings": "the generated project compiles with warnings",
    "roundtrip": "the operation fails its round trip, or the document's mock server or driver fails",
}
WHOLE_DOCUMENT = "*"
_REASON = re.compile(r"^[a-z0-9][a-z0-9-]*$")


@dataclass(frozen=True)
class Failure:
    document: str
    operation: str  # WHOLE_DOCUMENT when the document fails as a whole
    stage: str
    reason: str  # a code in the allow-list's form, for a proposed entry
    detail: str = ""  # what the log says, for the reader


@dataclass(frozen=True)
class Entry:
    document: str
    operation: str
    stage: str
    reason: str
    note: str = ""
    line: int = 0

    def format(self) -> str:
        fields = [self.document, self.operation, self.stage, self.reason]
        return "\t".join(fields + ([self.note] if self.note else []))


class AllowListError(Exception):
    pass


HEADER = """\
# Documents and operations of the public API directory that do not pass a stage of scripts/corpus
# yet, each with a reason code. Anything else that fails, fails the run; an entry that passes is
# stale (--strict fails on it) and goes: this list only shrinks.
# Fields, separated by tabs: document, operation ("METHOD path", or * for the whole document),
# stage (generate, compile, warnings, roundtrip), reason code, and an optional note.
# --update-allow-list writes the codes the run knows (a more telling one may replace them):
#   generate   generator-error, -crash, -timeout, -memory; left-out (an operation)
#   compile    configure-*, compile-error, -crash, -timeout, -memory; no-project
#   warnings   w<the commonest -W option>, e.g. wunused-parameter
#   roundtrip  request-violation, mock-<the mock server's problem>, invalid-response,
#              network-error, not-sent, no-result (an operation); mock-failed, no-driver,
#              driver-list-failed (the document)
"""


def read_allow_list(path: Path) -> list[Entry]:
    """The entries of the file; AllowListError names the first line that is not one."""
    entries: list[Entry] = []
    seen: set[tuple[str, str, str]] = set()
    text = path.read_text(encoding="utf-8") if path.exists() else ""
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) not in (4, 5) or not all(fields[:4]):
            raise AllowListError(f"{path}:{number}: expected document, operation, stage, reason "
                                 f"and an optional note, separated by tabs")
        document, operation, stage, reason = fields[:4]
        if stage not in STAGES:
            raise AllowListError(f"{path}:{number}: unknown stage '{stage}' ({', '.join(STAGES)})")
        if not _REASON.match(reason):
            raise AllowListError(f"{path}:{number}: the reason '{reason}' is not a code of a-z, 0-9 and -")
        key = (document, operation, stage)
        if key in seen:
            raise AllowListError(f"{path}:{number}: listed twice")
        seen.add(key)
        entries.append(Entry(document, operation, stage, reason, fields[4] if len(fields) == 5 else "", number))
    return entries


@dataclass
class Verdict:
    unexpected: list[Failure]  # failures no entry covers
    expected: list[tuple[Failure, Entry]]
    stale: list[Entry]


def judge(entries: list[Entry], failures: list[Failure], evaluated: set[tuple[str, str, bool]]) -> Verdict:
    """Sorts the run's failures by the allow-list. evaluated holds (document, stage, per
    operation) for what the run decided: (d, "generate", False) when the generator ran on d,
    (d, "generate", True) when it also told which operations it left out. An entry of something
    not decided (compile under --generate-only, the operations of a document that did not
    generate) is neither used nor stale."""
    by_key: dict[tuple[str, str, str], Entry] = {(e.document, e.stage, e.operation): e for e in entries}
    unexpected, expected = [], []
    used: set[Entry] = set()
    for failure in failures:
        entry = by_key.get((failure.document, failure.stage, failure.operation))
        if entry:
            expected.append((failure, entry))
            used.add(entry)
        else:
            unexpected.append(failure)
    stale = [e for e in entries if e not in used
             and (e.document, e.stage, e.operation != WHOLE_DOCUMENT) in evaluated]
    return Verdict(unexpected, expected, stale)


def updated(entries: list[Entry], verdict: Verdict) -> list[Entry]:
    """The list without its stale entries and with an entry for each unexpected failure."""
    stale = set(verdict.stale)
    kept = [e for e in entries if e not in stale]
    added = [Entry(f.document, f.operation, f.stage, f.reason, " ".join(f.detail.split())[:200])
             for f in verdict.unexpected]
    return sorted(kept + added, key=lambda e: (e.document, e.stage, e.operation != WHOLE_DOCUMENT, e.operation))


def write_allow_list(path: Path, entries: list[Entry]) -> None:
    text = HEADER + "".join(e.format() + "\n" for e in entries)
    path.write_text(text, encoding="utf-8")
