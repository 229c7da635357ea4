"""End-to-end tests of the launcher's cycle in tmux: the calendar's Options and Help hand
over to the notice program through Tal_Temp.bat and come back; Quit ends the cycle.

The programs are copied into a private bin directory, beside a stand-in notice program
that records how it was started and clears the command word as the real one does."""

import os
import shutil
import stat
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

TALLIMO = None
TAL_CAL = None
TODAY = "2026-05-07 09:00:00"

# Records its argument and directory, serves the command word by clearing it (line 2),
# and shows a marker with the run's number until a key is pressed, as the Options window
# would. The number keeps a test from taking an earlier run's marker, still on the screen
# the calendar gives back, for this run's.
NOTICE_STAND_IN = r"""#!/bin/sh
printf '%s|%s\n' "$1" "$(pwd)" >> "$1/notice-runs"
sed -n 2p "$1/Tal_Opt.dat" | tr -d '\r' >> "$1/notice-words"
sed -i '2s/.*/\r/' "$1/Tal_Opt.dat"
printf 'NOTICE PROGRAM RUNNING %s\n' "$(wc -l < "$1/notice-runs")"
read -r line
"""


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class Cycle(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tallimo-launcher-e2e-")
        self.bin = os.path.join(self.root, "bin")
        os.mkdir(self.bin)
        for program in (TALLIMO, TAL_CAL):
            shutil.copy2(program, self.bin)
        self.data = os.path.join(self.root, "data")  # does not exist yet

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def install_notice_stand_in(self):
        path = os.path.join(self.bin, "Tal_Sys")
        with open(path, "w") as f:
            f.write(NOTICE_STAND_IN)
        os.chmod(path, stat.S_IRWXU)

    def start(self, term):
        term.start([os.path.join(self.bin, "tallimo"), self.data], faketime=TODAY)
        term.wait_for("Tallimo System 2.0")
        term.wait_stable()

    def test_options_and_help_go_to_the_notice_program_and_back(self):
        self.install_notice_stand_in()
        prefix = self.data + "/"
        with th.Terminal() as term:
            self.start(term)
            # The first run set the directory up with the shipped options.
            options = read_bytes(os.path.join(self.data, "Tal_Opt.dat"))
            self.assertTrue(options.startswith(prefix.encode() + b"\r\n\r\n"), options)

            for run, key in ((1, "M-o"), (2, "M-h")):
                term.send_keys(key)
                term.wait_for(f"NOTICE PROGRAM RUNNING {run}")
                self.assertEqual(
                    read_bytes(os.path.join(self.data, "Tal_Temp.bat")),
                    b"echo off\r\nTal_Sys.exe " + prefix.encode() + b"\r\nTallimo.bat\r\n")
                term.send_keys("Enter")
                term.wait_for("Tallimo System 2.0")  # the calendar again
                term.wait_stable()

            term.send_keys("Escape")
            self.assertEqual(term.wait_for_exit(), 0)
        with open(os.path.join(self.data, "notice-runs")) as f:
            self.assertEqual(f.read(), f"{prefix}|{self.data}\n" * 2)
        with open(os.path.join(self.data, "notice-words")) as f:
            self.assertEqual(f.read(), "OPTIONS\nHELP\n")
        self.assertEqual(read_bytes(os.path.join(self.data, "Tal_Temp.bat")), b"\r\n")

    def test_a_blank_in_the_directory_name_keeps_the_cycle_going(self):
        self.install_notice_stand_in()
        self.data = os.path.join(self.root, "my calendar")
        prefix = self.data + "/"
        with th.Terminal() as term:
            self.start(term)
            term.send_keys("M-o")
            term.wait_for("NOTICE PROGRAM RUNNING 1")
            term.send_keys("Enter")
            term.wait_for("Tallimo System 2.0")
            term.wait_stable()
            term.send_keys("Escape")
            self.assertEqual(term.wait_for_exit(), 0)
        with open(os.path.join(self.data, "notice-runs")) as f:
            self.assertEqual(f.read(), f"{prefix}|{self.data}\n")
        lines = read_bytes(os.path.join(self.data, "Tal_Opt.dat")).split(b"\r\n")
        self.assertEqual(lines[1], b"")

    def test_without_the_notice_program_options_ends_with_a_note(self):
        with th.Terminal() as term:
            self.start(term)
            term.send_keys("M-o")
            self.assertEqual(term.wait_for_exit(), 0)
            rows = term.wait_for("[[exit 0]]")
            self.assertIn("notice program (Tal_Sys) is not installed", "".join(rows))
            modes = term.terminal_modes().split()
            for mode in ("icanon", "echo", "isig", "icrnl", "opost"):
                self.assertIn(mode, modes)
        # The word nobody served is taken back.
        lines = read_bytes(os.path.join(self.data, "Tal_Opt.dat")).split(b"\r\n")
        self.assertEqual(lines[1], b"")


class OpeningDay(unittest.TestCase):
    """The real programs: the day the calendar was on survives a hand-over to Help, not a new
    start."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tallimo-launcher-day-")
        self.data = os.path.join(self.root, "data")  # does not exist yet

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def start(self, term, today):
        term.start([TALLIMO, self.data], env={"TALLIMO_TODAY": today})

    def test_a_later_start_opens_on_its_own_today(self):
        with th.Terminal() as term:
            self.start(term, "2026-05-07")
            term.wait_for("for: Thursday, May 7, 2026")
            term.send_keys("Right", "Right")
            term.wait_for("for: Saturday, May 9, 2026")
            term.send_keys("M-h")
            term.wait_for("Help: Contents")
            term.wait_stable()
            term.send_keys("Escape")
            # Straight after Help, the calendar is back on the day it was on.
            term.wait_for("for: Saturday, May 9, 2026")
            term.wait_stable()
            term.send_keys("M-q")
            self.assertEqual(term.wait_for_exit(), 0)
        with th.Terminal() as term:
            self.start(term, "2026-05-20")
            term.wait_for("for: Wednesday, May 20, 2026")
            term.send_keys("M-q")
            self.assertEqual(term.wait_for_exit(), 0)


if __name__ == "__main__":
    th.run_tests(globals(), {"--tallimo": "TALLIMO", "--tal-cal": "TAL_CAL"})
