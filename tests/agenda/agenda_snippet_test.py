#!/usr/bin/env python3
"""Runs the README's shell-profile lines for the agenda, as a login shell would, with the
built tallimo installed in a scratch home: it prints the day's events, and does nothing
(and fails nothing) where tallimo is not installed."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def readme_snippet():
    with open(ARGS.readme, encoding="utf-8") as handle:
        text = handle.read()
    found = re.search(r"<!-- agenda-snippet -->\n```sh\n(.*?)```\n<!-- /agenda-snippet -->",
                      text, re.S)
    if not found:
        raise AssertionError("the README has no agenda snippet between its markers")
    return found.group(1)


class AgendaSnippetTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="tallimo-agenda-snippet-")
        data = os.path.join(self.home, ".local", "share", "tallimo")
        os.makedirs(data)
        with open(os.path.join(ARGS.source_data, "Tal_Opt.dat"), "rb") as handle:
            options = handle.read()
        with open(os.path.join(data, "Tal_Opt.dat"), "wb") as handle:
            handle.write(options)
        with open(os.path.join(data, "Tal_Evnt.dat"), "wb") as handle:
            handle.write(b'0,12,28,1990,1,"Ann\'s birthday","Birthday\xad7\xadYearly\xad"\r\n')
        self.environment = {"HOME": self.home, "PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8",
                            "TALLIMO_TODAY": "2026-12-25"}

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def run_snippet(self):
        return subprocess.run(["sh", "-c", readme_snippet()], env=self.environment,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=30)

    def test_prints_what_is_due_when_tallimo_is_installed(self):
        bin_dir = os.path.join(self.home, ".local", "bin")
        os.makedirs(bin_dir)
        os.symlink(os.path.abspath(ARGS.tallimo), os.path.join(bin_dir, "tallimo"))
        done = self.run_snippet()
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(done.stdout, "Ann's birthday (Birthday): This event will occur in "
                                      "3 days on Monday, December 28, 2026\n")

    def test_does_nothing_without_tallimo(self):
        done = self.run_snippet()
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "", ""))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--tallimo", required=True)
    parser.add_argument("--source-data", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
