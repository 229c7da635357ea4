#!/usr/bin/env python3
"""Runs the README's login snippet, as a shell profile would, with a stand-in Tal_Sys that
records each start: it starts the program only in a terminal, and only once per login."""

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
    found = re.search(r"<!-- login-snippet -->\n```sh\n(.*?)```\n<!-- /login-snippet -->", text,
                      re.S)
    if not found:
        raise AssertionError("the README has no login snippet between its markers")
    return found.group(1)


class LoginSnippetTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="tallimo-login-")
        self.log = os.path.join(self.home, "starts")
        program = os.path.join(self.home, ".local", "bin", "Tal_Sys")
        os.makedirs(os.path.dirname(program))
        with open(program, "w", encoding="utf-8") as handle:
            handle.write(f"#!/bin/sh\necho \"started $#\" >> '{self.log}'\n")
        os.chmod(program, 0o755)
        self.snippet = readme_snippet()
        # No PATH entry leads to the program: the snippet must name it by its path.
        self.environment = {"HOME": self.home, "PATH": "/usr/bin:/bin"}

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def starts(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as handle:
            return handle.read().splitlines()

    def run_shell(self, shell, script, stdin, stdout):
        done = subprocess.run([shell, "-c", script], stdin=stdin, stdout=stdout,
                              stderr=subprocess.PIPE, env=self.environment, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)

    def shells(self):
        return [shell for shell in ("sh", "bash", "dash") if shutil.which(shell)]

    def test_does_nothing_without_a_terminal(self):
        reader, writer = os.openpty()
        try:
            for shell in self.shells():
                for stdin, stdout in ((subprocess.DEVNULL, subprocess.PIPE),
                                      (reader, subprocess.PIPE),   # input from a terminal
                                      (subprocess.DEVNULL, writer)):  # output to one
                    self.run_shell(shell, self.snippet, stdin, stdout)
        finally:
            os.close(reader)
            os.close(writer)
        self.assertEqual(self.starts(), [])

    def test_starts_the_program_once_per_login_in_a_terminal(self):
        # The profile read twice, and a shell started from the login shell reading it again.
        quoted = "'" + self.snippet.replace("'", "'\\''") + "'"
        script = f"{self.snippet}\n{self.snippet}\nsh -c {quoted}\n"
        for shell in self.shells():
            with self.subTest(shell=shell):
                if os.path.exists(self.log):
                    os.remove(self.log)
                reader, writer = os.openpty()
                try:
                    self.run_shell(shell, script, reader, writer)
                finally:
                    os.close(reader)
                    os.close(writer)
                self.assertEqual(self.starts(), ["started 0"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
