"""Every way the two programs end, in a real terminal: the normal end, the fatal messages,
SIGTERM, SIGHUP and a closed terminal. The message stays readable after the end, and the
terminal is left as the shell needs it."""

import os
import shutil
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

BIN_DIR = None
SOURCE_DIR = None
TODAY = "2026-05-07 09:00:00"


def assert_terminal_clean(test, term):
    flags = term.flags()
    test.assertEqual(
        {k: flags[k] for k in ("alternate_on", "cursor_flag", "mouse_any_flag")},
        {"alternate_on": "0", "cursor_flag": "1", "mouse_any_flag": "0"})
    modes = term.terminal_modes().split()
    for mode in ("icanon", "echo", "isig", "icrnl", "opost"):
        test.assertIn(mode, modes)


class Endings(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="tallimo-endings-e2e-")
        with open(os.path.join(SOURCE_DIR, "data", "Tal_Opt.dat"), "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[0] = (self.directory + "/").encode()
        self.options = b"\r\n".join(lines)
        with open(os.path.join(self.directory, "Tal_Evnt.dat"), "wb") as f:
            f.write(th.event_line(5, 10, 1960, 1, "Aunt Mary", "Birthday\u00a17\u00a1Yearly\u00a1"))

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def write_options(self):
        with open(os.path.join(self.directory, "Tal_Opt.dat"), "wb") as f:
            f.write(self.options)

    def start(self, term, program):
        if program == "TAL_CAL":
            term.start([os.path.join(BIN_DIR, "TAL_CAL")], cwd=self.directory, faketime=TODAY)
            term.wait_for("for: Thursday, May 7, 2026")
        else:
            term.start([os.path.join(BIN_DIR, "Tal_Sys"), self.directory], faketime=TODAY)
            term.wait_for("This event will occur in 3 days")
        term.wait_stable()

    def test_normal_ends(self):
        self.write_options()
        for program, key in (("TAL_CAL", "Escape"), ("Tal_Sys", "M-o")):
            with self.subTest(program=program), th.Terminal() as term:
                self.start(term, program)
                term.send_keys(key)
                self.assertEqual(term.wait_for_exit(), 0)
                rows = term.wait_for("[[exit 0]]")
                self.assertTrue(all(r.strip() in ("", "[[exit 0]]") for r in rows), rows)
                assert_terminal_clean(self, term)

    def test_without_the_options_file_the_message_stays_readable(self):
        cases = (
            ([os.path.join(BIN_DIR, "TAL_CAL")],
             "Please run Tallimo 2.0 from the TALLIMO sub directory..."),
            ([os.path.join(BIN_DIR, "Tal_Sys"), self.directory],
             "*  To run the Calendar program, change to the Tallimo sub-directory,"),
        )
        for argv, message in cases:
            with self.subTest(program=os.path.basename(argv[0])), th.Terminal() as term:
                term.start(argv, cwd=self.directory, faketime=TODAY)
                self.assertEqual(term.wait_for_exit(), 1)
                rows = term.wait_for("[[exit 1]]")
                self.assertIn(message, "\n".join(rows))
                assert_terminal_clean(self, term)

    def test_sigterm_and_sighup_leave_a_clean_terminal(self):
        self.write_options()
        for program in ("TAL_CAL", "Tal_Sys"):
            for name in ("SIGTERM", "SIGHUP"):
                number = getattr(signal, name)
                with self.subTest(program=program, signal=name), th.Terminal() as term:
                    self.start(term, program)
                    os.kill(term.program_pid(), number)
                    self.assertEqual(term.wait_for_exit(), 128 + number)
                    assert_terminal_clean(self, term)

    def test_a_notice_program_that_ends_at_once_leaves_the_terminal_alone(self):
        # Once a Day (line 18), the window already dismissed today (line 3).
        lines = self.options.split(b"\r\n")
        lines[2] = b"05-07-2026"
        lines[16], lines[17] = b" 0 ", b"-1 "
        with open(os.path.join(self.directory, "Tal_Opt.dat"), "wb") as f:
            f.write(b"\r\n".join(lines))
        with th.Terminal() as term:
            term.start(th.after_enter([os.path.join(BIN_DIR, "Tal_Sys"), self.directory]),
                       faketime=TODAY)
            term.wait_for(th.AFTER_ENTER)
            output = os.path.join(term.workdir, "output")
            term.pipe_output(output)
            term.send_keys("Enter")
            self.assertEqual(term.wait_for_exit(), 0)
            rows = term.wait_for("[[exit 0]]")
            term.stop_piping()
            with open(output, "rb") as f:
                sent = f.read()
            # Only the wrapper's own line: no screen set up, none given back, the cursor
            # where the shell left it.
            self.assertNotIn(b"\x1b", sent)
            self.assertEqual([r.strip() for r in rows[:3]], [th.AFTER_ENTER, "", "[[exit 0]]"])
            assert_terminal_clean(self, term)

    def test_a_closed_terminal_ends_both_programs(self):
        self.write_options()
        for program in ("TAL_CAL", "Tal_Sys"):
            with self.subTest(program=program), th.Terminal() as term:
                self.start(term, program)
                self.assertFalse(term.program_outlives_its_terminal(),
                                 f"{program} kept running without its terminal")


if __name__ == "__main__":
    th.run_tests(globals(), {"--bin-dir": "BIN_DIR", "--source-dir": "SOURCE_DIR"},
                 needs_faketime=True)
