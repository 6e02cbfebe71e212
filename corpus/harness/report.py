"""The summary of a run: totals per stage, the allow-list's verdict with its reasons grouped and
counted, as a table for the terminal and as JSON."""

import datetime
from collections import Counter
from dataclasses import asdict

from .allowlist import Verdict
from .pipeline import DocumentResult


def totals(results: list[DocumentResult], compiling: bool, roundtrip: bool) -> dict:
    def operations(rs):
        return sum(r.operations - len(r.left_out) for r in rs)

    generated = [r for r in results if r.generated]
    compiled = [r for r in results if r.compiled]
    trips = [r.roundtrip for r in results if r.roundtrip]
    stage_seconds, stage_cpu = Counter(), Counter()
    for r in results:
        stage_seconds.update(r.seconds)
        stage_cpu.update(r.cpu_seconds)
    return {
        "documents": len(results),
        "operations": sum(r.operations for r in results),
        "generated": {"documents": len(generated), "operations": operations(generated)},
        "compiled": {"documents": len(compiled), "operations": operations(compiled)} if compiling else None,
        "warnings": {"documents": sum(1 for r in results if r.compiler_warnings),
                     "warnings": sum(r.compiler_warnings for r in results)} if compiling else None,
        "skipped_documents": sum(1 for r in results if r.left_out),
        "skipped_operations": sum(len(r.left_out) for r in results),
        "roundtrip": {"documents": len(trips), "operations": sum(len(t.operations) for t in trips),
                      "passed": sum(t.passed for t in trips),
                      "passed_on_later_answers": _later_answers(trips)} if roundtrip else None,
        "step_seconds": {k: round(v, 1) for k, v in sorted(stage_seconds.items())},
        "step_cpu_seconds": {k: round(v, 1) for k, v in sorted(stage_cpu.items())},
    }


def _later_answers(trips) -> dict:
    """How many operations passed on each answer source after the examples."""
    return dict(sorted(Counter(source for t in trips for source in t.answered_by.values()).items()))


def verdict_summary(verdict: Verdict) -> dict:
    reasons = Counter((entry.stage, entry.reason) for _, entry in verdict.expected)
    return {
        "expected": len(verdict.expected),
        "by_reason": [{"stage": s, "reason": r, "count": n} for (s, r), n in sorted(reasons.items())],
        "unexpected": [asdict(f) for f in verdict.unexpected],
        "stale": [{"document": e.document, "operation": e.operation, "stage": e.stage, "reason": e.reason,
                   "line": e.line} for e in verdict.stale],
    }


def document_row(r: DocumentResult) -> dict:
    row = {
        "document": r.id, "operations": r.operations, "generated": r.generated,
        "skipped_operations": len(r.left_out), "generator_warnings": r.generator_warnings,
        "project": r.project, "compiled": r.compiled, "compiler_warnings": r.compiler_warnings,
        "seconds": r.seconds, "cpu_seconds": r.cpu_seconds, "peak_mib": r.peak_mib,
        "failures": [{"operation": f.operation, "stage": f.stage, "reason": f.reason} for f in r.failures],
    }
    if r.roundtrip:
        row["roundtrip"] = {"operations": len(r.roundtrip.operations), "passed": r.roundtrip.passed,
                            "answered_by": r.roundtrip.answered_by}
    return row


def summary(results: list[DocumentResult], verdict: Verdict, package: str, jobs: int, mode: str,
            compiling: bool, roundtrip: bool, notes: list[str], setup_seconds: float, seconds: float) -> dict:
    """The summary of a run: setup_seconds to install the corpus and build the generator, then
    seconds for the documents."""
    return {
        "title": f"scripts/corpus: {len(results):,} documents of {package}, {jobs} jobs, {mode}",
        "date": datetime.datetime.now().astimezone().isoformat(timespec="seconds"),
        "package": package,
        "jobs": jobs,
        "mode": mode,
        "setup_seconds": round(setup_seconds, 1),
        "seconds": round(seconds, 1),
        "totals": totals(results, compiling, roundtrip),
        "allow_list": verdict_summary(verdict),
        "notes": notes,
        "documents": [document_row(r) for r in results],
    }


def _cell(value) -> str:
    return "-" if value is None else f"{value:,}"


def format_table(summary: dict) -> str:
    t = summary["totals"]
    compiled, warnings, trips = t["compiled"] or {}, t["warnings"] or {}, t["roundtrip"] or {}
    rows = [
        ("in the run", t["documents"], t["operations"]),
        ("generated", t["generated"]["documents"], t["generated"]["operations"]),
        ("compiled", compiled.get("documents"), compiled.get("operations")),
        ("with warnings", warnings.get("documents"), None),
        ("skipped operations", t["skipped_documents"], t["skipped_operations"]),
        ("round trips passed", trips.get("documents"), trips.get("passed")),
    ]
    lines = [summary["title"], "", f"  {'':<20}{'documents':>11}{'operations':>13}"]
    lines += [f"  {name:<20}{_cell(d):>11}{_cell(o):>13}" for name, d, o in rows]
    if warnings:
        lines.append(f"  compiler warnings: {warnings['warnings']:,}")
    if trips:
        lines.append(f"  round trips: {trips['passed']:,} of {trips['operations']:,} operations passed")
        later = ", ".join(f"{source} {n:,}" for source, n in trips["passed_on_later_answers"].items())
        if later:
            lines.append(f"    of them on answers asked again (the mock server's answer broke the schemas): {later}")
    steps = ", ".join(f"{k} {v:,.1f} s" for k, v in t["step_seconds"].items())
    cpu = ", ".join(f"{k} {v:,.1f} s" for k, v in t["step_cpu_seconds"].items())
    lines += ["", f"  time: {summary['seconds']:,.1f} s for the documents, "
                  f"{summary['setup_seconds']:,.1f} s to build and install before",
              f"  steps' wall time, summed: {steps or '-'}", f"  steps' CPU time: {cpu or '-'}"]
    v = summary["allow_list"]
    lines.append(f"  allow-list: {v['expected']:,} failures listed, {len(v['unexpected']):,} not listed, "
                 f"{len(v['stale']):,} entries stale")
    for group in v["by_reason"]:
        lines.append(f"    {group['stage']:<10} {group['reason']:<32} {group['count']:>7,}")
    for note in summary["notes"]:
        lines.append(f"  note: {note}")
    shown = v["unexpected"][:40]
    if shown:
        lines += ["", "Failures outside the allow-list:"]
        lines += [f"  {f['document']}  {f['operation']}  {f['stage']}  {f['reason']}  {f['detail'][:160]}"
                  for f in shown]
        if len(v["unexpected"]) > len(shown):
            lines.append(f"  ... and {len(v['unexpected']) - len(shown):,} more (summary.json)")
    if v["stale"]:
        lines += ["", "Stale allow-list entries (they pass now; remove them):"]
        lines += [f"  line {e['line']}: {e['document']}  {e['operation']}  {e['stage']}  {e['reason']}"
                  for e in v["stale"][:40]]
    return "\n".join(lines)
