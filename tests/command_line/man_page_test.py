#!/usr/bin/env python3
"""The man page against the programs: it formats without warnings, names exactly the
options each --help lists, and cmake --install puts it under share/man/man1."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def long_options(text):
    return set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", text))


def man_section(page, heading):
    """The roff source from the .SS line that starts with heading to the next .SS or .SH."""
    found = re.search(r"^\.SS \"?" + re.escape(heading) + r".*?$(.*?)(?=^\.S[SH] )", page,
                      re.S | re.M)
    if not found:
        raise AssertionError(f"the man page has no section {heading!r}")
    return found.group(1).replace("\\-", "-")


def usage(*arguments):
    done = subprocess.run([ARGS.tallimo, *arguments], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=30)
    assert done.returncode == 0, done.stderr
    return done.stdout


def own_answer(program, *arguments):
    """What program prints for arguments, run in an empty folder without a terminal: it must
    end with 0 and leave the folder empty."""
    scratch = tempfile.mkdtemp(prefix="tallimo-usage-")
    try:
        done = subprocess.run([program, *arguments], cwd=scratch, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              env={"PATH": "/usr/bin:/bin", "HOME": scratch}, timeout=30)
        assert (done.returncode, done.stderr) == (0, ""), (program, arguments, done.stderr)
        assert os.listdir(scratch) == [], os.listdir(scratch)
        return done.stdout
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


class ManPageTest(unittest.TestCase):
    def setUp(self):
        with open(ARGS.man_page, encoding="utf-8") as handle:
            self.page = handle.read()

    def test_formats_without_warnings(self):
        groff = shutil.which("groff")
        if groff is None:
            self.skipTest("groff is not installed")
        done = subprocess.run([groff, "-man", "-ww", "-z", ARGS.man_page],
                              stderr=subprocess.PIPE, text=True, timeout=30)
        self.assertEqual((done.returncode, done.stderr), (0, ""))

    def test_the_options_section_and_tallimo_help_name_the_same_options(self):
        options = re.search(r"^\.SH OPTIONS$(.*?)^\.SH ", self.page, re.S | re.M).group(1)
        self.assertEqual(long_options(options.replace("\\-", "-")), long_options(usage("--help")))

    def test_each_command_section_and_its_help_name_the_same_options(self):
        commands = re.findall(r"^  (\w+) ", usage("--help").split("Subcommands:")[1], re.M)
        self.assertIn("agenda", commands)
        for command in commands:
            section = man_section(self.page, "tallimo " + command)
            # Every command takes --help; the page says so once, under OPTIONS.
            self.assertEqual(long_options(section) | {"--help"},
                             long_options(usage(command, "--help")), command)

    def test_the_synopsis_lists_every_command(self):
        synopsis = re.search(r"^\.SH SYNOPSIS$(.*?)^\.SH ", self.page, re.S | re.M).group(1)
        for command in re.findall(r"^  (\w+) ", usage("--help").split("Subcommands:")[1], re.M):
            self.assertRegex(synopsis, r"\.B tallimo " + command + r"\b")

    def test_every_usage_fits_in_80_columns_and_tallimo_puts_the_data_directory_last(self):
        main = usage("--help")
        self.assertIn("\nUsage: tallimo [DATADIR]\n"
                      "       tallimo COMMAND [OPTIONS] [ARGUMENTS] [DATADIR]\n"
                      "       tallimo --help | --version\n", main)
        texts = {"tallimo --help": main}
        for command in re.findall(r"^  (\w+) ", main.split("Subcommands:")[1], re.M):
            texts[f"tallimo {command} --help"] = usage(command, "--help")
        for program in (ARGS.tal_sys, ARGS.tal_cal):
            texts[program] = own_answer(program, "--help")
        for name, text in texts.items():
            for line in text.splitlines():
                self.assertLessEqual(len(line), 80, f"{name}: {line}")

    def test_the_two_programs_answer_help_and_version_without_a_terminal(self):
        for program, name, usage_line in ((ARGS.tal_sys, "Tal_Sys", "Tal_Sys [DATADIR]"),
                                          (ARGS.tal_cal, "TAL_CAL", "TAL_CAL [WHAT]")):
            for word in ("--help", "-h"):
                self.assertTrue(own_answer(program, word).startswith(
                    f"Usage: {usage_line}\n       {name} --help | --version\n"), word)
            self.assertRegex(own_answer(program, "--version"), "^" + name + r" \d+\.\d+\n$")

    def test_cmake_install_puts_it_in_share_man_man1(self):
        prefix = tempfile.mkdtemp(prefix="tallimo-man-")
        try:
            done = subprocess.run([ARGS.cmake, "--install", ARGS.build_dir, "--prefix", prefix],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                  timeout=120)
            self.assertEqual(done.returncode, 0, done.stdout)
            with open(os.path.join(prefix, "share", "man", "man1", "tallimo.1"),
                      encoding="utf-8") as handle:
                self.assertEqual(handle.read(), self.page)
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tallimo", required=True)
    parser.add_argument("--tal-sys", required=True)
    parser.add_argument("--tal-cal", required=True)
    parser.add_argument("--man-page", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
