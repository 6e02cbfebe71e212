"""The allow-list: its file format, how a run's failures are judged by it, and its update."""

import unittest

from harness.allowlist import AllowListError, Entry, Failure, judge, read_allow_list, updated, write_allow_list
from support import scratch


def write(test: unittest.TestCase, text: str):
    path = scratch(test) / "allow-list.tsv"
    path.write_text(text)
    return path


class ReadTest(unittest.TestCase):
    def test_entries_with_spaces_comments_and_notes(self):
        path = write(self, "# comment\n\n"
                     "hubapi.com/business units.json\tGET /units/{id} list\tgenerate\tleft-out\n"
                     "a.json\t*\tcompile\tcompile-error\tthe note\n")
        self.assertEqual(read_allow_list(path), [
            Entry("hubapi.com/business units.json", "GET /units/{id} list", "generate", "left-out", "", 3),
            Entry("a.json", "*", "compile", "compile-error", "the note", 4),
        ])

    def test_a_missing_file_lists_nothing(self):
        self.assertEqual(read_allow_list(scratch(self) / "none.tsv"), [])

    def test_malformed_lines_name_their_line(self):
        cases = {
            "a.json *  compile  compile-error": "separated by tabs",  # spaces, not tabs
            "a.json\t*\tcompile": "separated by tabs",
            "a.json\t*\tcompile\tx\tnote\textra": "separated by tabs",
            "a.json\t\tcompile\tx": "separated by tabs",
            "a.json\t*\tlink\tx": "unknown stage 'link'",
            "a.json\t*\tcompile\tCompile Error": "is not a code",
            "a.json\t*\tcompile\tx\na.json\t*\tcompile\ty": "listed twice",
        }
        for text, message in cases.items():
            with self.subTest(text=text):
                with self.assertRaises(AllowListError) as raised:
                    read_allow_list(write(self, "# header\n" + text + "\n"))
                self.assertIn(message, str(raised.exception))
                self.assertRegex(str(raised.exception), r"allow-list.tsv:[23]:")


class JudgeTest(unittest.TestCase):
    entries = [
        Entry("a.json", "GET /x", "generate", "left-out"),
        Entry("a.json", "*", "compile", "compile-error"),
        Entry("b.json", "GET /y", "generate", "left-out"),
        Entry("c.json", "*", "generate", "generator-crash"),
    ]

    def test_listed_failures_are_expected_and_others_not(self):
        failures = [Failure("a.json", "GET /x", "generate", "left-out"),
                    Failure("a.json", "GET /z", "generate", "left-out"),
                    Failure("a.json", "*", "compile", "compile-error")]
        evaluated = {("a.json", "generate", False), ("a.json", "generate", True), ("a.json", "compile", False)}
        verdict = judge(self.entries, failures, evaluated)
        self.assertEqual(verdict.unexpected, [failures[1]])
        self.assertEqual([e for _, e in verdict.expected], self.entries[:2])
        self.assertEqual(verdict.stale, [])

    def test_a_whole_document_entry_covers_no_operation(self):
        failures = [Failure("c.json", "GET /q", "generate", "left-out")]
        evaluated = {("c.json", "generate", False), ("c.json", "generate", True)}
        verdict = judge(self.entries, failures, evaluated)
        self.assertEqual(verdict.unexpected, failures)
        self.assertEqual(verdict.stale, [self.entries[3]])  # the generator no longer fails on it

    def test_only_what_the_run_decided_goes_stale(self):
        # b.json failed as a whole: which operations it leaves out is unknown, so its operation
        # entry stays; a.json ran generate only: its compile entry stays, its operation entry
        # passes and is stale.
        failures = [Failure("b.json", "*", "generate", "generator-error")]
        evaluated = {("b.json", "generate", False), ("a.json", "generate", False), ("a.json", "generate", True)}
        verdict = judge(self.entries, failures, evaluated)
        self.assertEqual(verdict.stale, [self.entries[0]])
        self.assertEqual(verdict.unexpected, failures)


class UpdateTest(unittest.TestCase):
    def test_stale_entries_go_new_failures_come_and_the_file_reads_back(self):
        entries = [Entry("a.json", "GET /x", "generate", "left-out"), Entry("a.json", "*", "compile", "compile-error")]
        failures = [Failure("a.json", "*", "compile", "compile-error"),
                    Failure("0.json", "*", "warnings", "wunused-parameter", "x.cpp:1:2: warning:\tunused\nparameter")]
        verdict = judge(entries, failures, {("a.json", "generate", True), ("a.json", "compile", False),
                                            ("0.json", "warnings", False)})
        path = write(self, "")
        write_allow_list(path, updated(entries, verdict))
        self.assertEqual([(e.document, e.operation, e.stage, e.reason, e.note) for e in read_allow_list(path)], [
            ("0.json", "*", "warnings", "wunused-parameter", "x.cpp:1:2: warning: unused parameter"),
            ("a.json", "*", "compile", "compile-error", ""),
        ])


if __name__ == "__main__":
    unittest.main()
