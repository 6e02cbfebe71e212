"""Helpers of the harness's tests."""

import shutil
import tempfile
import unittest
from pathlib import Path


def scratch(test: unittest.TestCase) -> Path:
    """A folder of the test's own, removed when it ends."""
    path = Path(tempfile.mkdtemp(prefix="corpus-harness-"))
    test.addCleanup(shutil.rmtree, path, True)
    return path
