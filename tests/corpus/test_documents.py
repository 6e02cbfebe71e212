"""Which documents a run takes, how their operations are counted, and where their logs go."""

import json
import unittest
from pathlib import Path

from harness.documents import CI_BANDS, CI_CASES, LARGE_DOCUMENT, ci_sample, count_operations, resolve, result_folder, sample
from support import scratch


class CountTest(unittest.TestCase):
    def test_only_the_methods_of_path_items_count(self):
        cases = [
            ({"paths": {"/a": {"get": {}, "post": {}, "parameters": [], "summary": "s", "x-get": {}},
                        "/b": {"$ref": "#/x"}, "/c": None, "/d": {"trace": {}, "GET": {}}}}, 3),
            ({"paths": []}, 0),
            ({}, 0),
            ([], 0),
        ]
        for document, expected in cases:
            with self.subTest(document=document):
                path = scratch(self) / "d.json"
                path.write_text(json.dumps(document))
                self.assertEqual(count_operations(path), expected)


class SampleTest(unittest.TestCase):
    index = {f"doc{i:03}.json": (LARGE_DOCUMENT + i if i % 10 == 0 else i % 10) for i in range(300)}

    def test_every_large_document_and_a_fixed_slice_of_the_rest(self):
        chosen = sample(self.index, 20, seed=21)
        large = [i for i, n in self.index.items() if n >= LARGE_DOCUMENT]
        self.assertEqual(len(large), 30)
        self.assertTrue(set(large) <= set(chosen))
        self.assertEqual(len(chosen), 50)
        self.assertEqual(len(set(chosen)), 50)
        reordered = dict(reversed(list(self.index.items())))
        self.assertEqual(sample(reordered, 20, seed=21), chosen)
        self.assertNotEqual(sample(self.index, 20, seed=22), chosen)

    def test_a_slice_larger_than_the_rest_takes_everything(self):
        self.assertEqual(sorted(sample(self.index, 10_000, seed=1)), sorted(self.index))


class CiSampleTest(unittest.TestCase):
    def test_the_hard_cases_and_a_fixed_draw_from_each_band(self):
        index = {f"doc{i:03}.json": 1 + i % 300 for i in range(900)}
        index.update({case: 5 for case in list(CI_CASES)[:-1]})  # one case is missing from the directory
        chosen = ci_sample(index, seed=21)
        self.assertEqual(len(set(chosen)), len(chosen))
        self.assertEqual(set(chosen) & set(CI_CASES), set(list(CI_CASES)[:-1]))
        for low, high, count in CI_BANDS:
            drawn = [i for i in chosen if i not in CI_CASES and low <= index[i] <= high]
            self.assertEqual(len(drawn), count, (low, high))
        self.assertFalse([i for i in chosen if index[i] > CI_BANDS[-1][1]])
        self.assertEqual(ci_sample(dict(reversed(list(index.items()))), seed=21), chosen)
        self.assertNotEqual(ci_sample(index, seed=22), chosen)


class ResolveTest(unittest.TestCase):
    def test_directory_names_files_and_missing_names(self):
        root = scratch(self)
        api = root / "api"
        (api / "b.com").mkdir(parents=True)
        (api / "b.com" / "x y.json").write_text('{"paths": {"/": {"get": {}}}}')
        (root / "mine.json").write_text("{}")
        inside = resolve("b.com/x y.json", api, root)
        self.assertEqual((inside.id, inside.operations), ("b.com/x y.json", 1))
        self.assertEqual(resolve(str(root / "mine.json"), api, root).id, "mine.json")
        self.assertIsNone(resolve("missing.json", api, root))


class ResultFolderTest(unittest.TestCase):
    def test_every_id_gets_its_own_folder_inside_the_results(self):
        results = Path("/r")
        ids = ["a.com/x y.json", "a.com/x_y.json", "a.com/x&y.json", "v/(v1).json", "../../etc.json", "/abs/p.json"]
        folders = [result_folder(results, i) for i in ids]
        self.assertEqual(len(set(folders)), len(ids))
        for folder in folders:
            self.assertTrue(folder.is_relative_to(results / "documents"))
            self.assertNotIn("..", folder.parts)
            self.assertRegex(folder.as_posix(), r"^[A-Za-z0-9._/-]+$")
        self.assertEqual(folders[1], results / "documents" / "a.com" / "x_y.json")


if __name__ == "__main__":
    unittest.main()
