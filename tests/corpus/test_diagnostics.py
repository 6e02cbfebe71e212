"""What the harness reads from the generator's and the compiler's output."""

import unittest

from harness.diagnostics import read_compiler_log, read_generator_log


class GeneratorLogTest(unittest.TestCase):
    def test_warnings_errors_and_operations_left_out(self):
        log = "\n".join([
            "$ prlimit --as=4294967296 -- vessa-openapi-gen api.json -o out",
            "/corpus/hubapi.com/business units.json:12:5: warning: the operation GET /units/{id} all is left out: "
            "its request body could not be read [#/paths/~1units~1{id} all/get]",
            "api.json:3:1: warning: the operation POST /a is left out [#/paths/~1a/post]",
            # Named by its operationId, located at a part of it; at a component it keeps its name.
            'api.json:4:1: warning: the operation "upload" is left out: its multipart body has no object schema '
            '[#/paths/~1files~1{id}/put/requestBody/content/multipart~1form-data/schema]',
            'api.json:5:1: warning: the operation "send" is left out: no fields [#/components/schemas/Mail]',
            "warning: no operation has the tag \"pets\"",
            "api.json:9:9: warning: the path variable \"{x}\" of GET /b has no parameter; a required string "
            "parameter is assumed [#/paths/~1b/get]",
            "api.json:1:1: error: dangling reference \"#/x\" [#/paths]",
            "api.json: 2 operations, 1 schemas, 1 schema components; 4 warnings",
            "# 0.1 s, peak 20 MiB",
        ])
        report = read_generator_log(log)
        self.assertEqual(report.warnings, 6)
        self.assertEqual(report.errors, ['dangling reference "#/x"'])
        self.assertEqual(report.left_out, {
            "GET /units/{id} all": "its request body could not be read", "POST /a": "",
            "PUT /files/{id}": "its multipart body has no object schema", '"send"': "no fields"})


class CompilerLogTest(unittest.TestCase):
    def test_a_header_warning_counts_once_and_errors_are_kept(self):
        log = "\n".join([
            "[1/3] Building CXX object CMakeFiles/c.dir/A.cpp.o",
            "In file included from /r/out/A.cpp:2:",
            "/r/out/Model.h:7:10: warning: unused parameter 'x' [-Wunused-parameter]",
            "    7 |   void f(int x) {}",
            "/r/out/A.cpp:3:4: note: in expansion of macro",
            "[2/3] Building CXX object CMakeFiles/c.dir/B.cpp.o",
            "/r/out/Model.h:7:10: warning: unused parameter 'x' [-Wunused-parameter]",
            "/r/out/B.cpp:9:1: warning: format '%d' expects argument of type 'int' [-Wformat=]",
            "/r/out/B.cpp:10:3: warning: unused variable 'y' [-Wunused-variable]",
            "/r/out/B.cpp:11:3: warning: unused variable 'z' [-Wunused-variable]",
            "/r/out/B.cpp:12:1: error: expected ';' before '}' token",
            "/r/out/C.cpp:1:10: fatal error: Missing.h: No such file or directory",
            "ninja: build stopped: subcommand failed.",
        ])
        report = read_compiler_log(log)
        self.assertEqual(len(report.warnings), 4)
        self.assertEqual(report.commonest_flag(), "unused-variable")
        self.assertEqual(len(report.errors), 2)

    def test_no_warnings_name_no_flag(self):
        self.assertEqual(read_compiler_log("[1/1] Linking CXX static library libc.a").commonest_flag(), "")


if __name__ == "__main__":
    unittest.main()
