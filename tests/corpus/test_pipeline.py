"""A document through generate, configure and compile, with a stand-in generator
(fixtures/fake_generator.py) that writes a tiny project, or fails in one of the ways a real one can."""

import json
import unittest
from pathlib import Path

from harness.documents import Document, result_folder
from harness.pipeline import Settings, _precompiled_headers_off, run_document
from harness.jobserver import JobServer
from support import scratch

FIXTURES = Path(__file__).resolve().parent / "fixtures"
LEFT_OUT = "DELETE /things/{id}"


class PipelineTest(unittest.TestCase):
    def setUp(self):
        self.folder = scratch(self)
        self.settings = Settings(generator=FIXTURES / "fake_generator.py", prefix=self.folder / "prefix",
                                 results=self.folder / "results", mock_server=Path("/nonexistent"),
                                 timeout=5)
        self.jobs = JobServer(2)

    def run_fake(self, do: str, **settings):
        document = self.folder / f"{do}.json"
        document.write_text(json.dumps({"do": do}))
        for name, value in settings.items():
            setattr(self.settings, name, value)
        return run_document(Document(document.name, document, 3), self.settings, self.jobs)

    def failures(self, result):
        return {(f.operation, f.stage, f.reason) for f in result.failures}

    def test_each_way_a_document_ends(self):
        cases = [
            # do, failures, generated, project, compiled, decided stages
            ("clean", set(), True, True, True,
             {("generate", False), ("generate", True), ("compile", False), ("warnings", False)}),
            ("warning", {(LEFT_OUT, "generate", "left-out"), ("*", "warnings", "wunused-parameter")},
             True, True, True, {("generate", False), ("generate", True), ("compile", False), ("warnings", False)}),
            ("error", {(LEFT_OUT, "generate", "left-out"), ("*", "compile", "compile-error")},
             True, True, False, {("generate", False), ("generate", True), ("compile", False)}),
            ("no-project", {(LEFT_OUT, "generate", "left-out")}, True, False, False,
             {("generate", False), ("generate", True)}),
            ("fail", {("*", "generate", "generator-error")}, False, False, False, {("generate", False)}),
            ("crash", {("*", "generate", "generator-crash")}, False, False, False, {("generate", False)}),
            ("oom", {("*", "generate", "generator-memory")}, False, False, False, {("generate", False)}),
            ("hang", {("*", "generate", "generator-timeout")}, False, False, False, {("generate", False)}),
        ]
        for do, failures, generated, project, compiled, decided in cases:
            with self.subTest(do=do):
                result = self.run_fake(do, timeout=1 if do == "hang" else 60)
                self.assertEqual(self.failures(result), failures)
                self.assertEqual((result.generated, result.project, result.compiled), (generated, project, compiled))
                self.assertEqual({(stage, per) for _, stage, per in result.evaluated}, decided)
                if compiled:
                    compile_log = (result_folder(self.settings.results, f"{do}.json") / "compile.log").read_text()
                    self.assertNotIn("jobserver unavailable", compile_log)

    def test_details_point_at_what_went_wrong(self):
        error = self.run_fake("error")
        compile_failure = next(f for f in error.failures if f.stage == "compile")
        self.assertRegex(compile_failure.detail, r"answer\.cpp:1:\d+: error: ")
        self.assertEqual(self.run_fake("fail").failures[0].detail, "the document is broken")
        self.assertEqual(self.run_fake("warning").compiler_warnings, 1)

    def test_generate_only_compiles_nothing(self):
        result = self.run_fake("error", generate_only=True)
        self.assertFalse(result.compiled)
        self.assertNotIn("compile", {stage for _, stage, _ in result.evaluated})

    def test_a_failing_document_keeps_its_project_and_a_passing_one_only_its_logs(self):
        # Builds go either way: tens of MB each.
        self.run_fake("error")
        self.run_fake("clean")
        failing = result_folder(self.settings.results, "error.json")
        passing = result_folder(self.settings.results, "clean.json")
        self.assertTrue((failing / "out" / "answer.cpp").exists())
        self.assertFalse((failing / "build").exists())
        self.assertEqual(sorted(p.name for p in passing.iterdir()), ["compile.log", "configure.log", "generate.log"])


class UnityBuildTest(unittest.TestCase):
    def test_precompiled_headers_go_off_when_the_unity_build_has_two_sources_or_fewer(self):
        out = scratch(self)
        (out / "CMakeLists.txt").write_text('option(PETSCLIENT_PRECOMPILE_HEADERS "..." ON)\n')
        (out / "models").mkdir()
        for i in range(20):
            (out / "models" / f"M{i}.cpp").write_text("")
        off = ["-DPETSCLIENT_PRECOMPILE_HEADERS=OFF"]
        for batch, expected in [(0, off), (10, off), (16, off), (9, []), (1, [])]:
            with self.subTest(batch=batch):
                self.assertEqual(_precompiled_headers_off(out, batch), expected)
        (out / "CMakeLists.txt").write_text("add_library(PetsClient M0.cpp)\n")
        self.assertEqual(_precompiled_headers_off(out, 64), [])


if __name__ == "__main__":
    unittest.main()
