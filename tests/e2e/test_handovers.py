"""The hand-overs between the programs in a real terminal, with the real programs and the
clock fixed: the calendar's Options and Help go to the notice program and come back on the
day the user was on; the notice window's Help opens the viewer and its window comes back
as it was. (The notice window's Calendar button is in test_notice.)"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

BIN_DIR = None
SOURCE_DIR = None
TODAY = "2026-05-07 09:00:00"


def make_data_directory():
    directory = tempfile.mkdtemp(prefix="tallimo-handover-e2e-")
    with open(os.path.join(SOURCE_DIR, "data", "Tal_Opt.dat"), "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0] = (directory + "/").encode()
    with open(os.path.join(directory, "Tal_Opt.dat"), "wb") as f:
        f.write(b"\r\n".join(lines))
    shutil.copy(os.path.join(SOURCE_DIR, "data", "Tal_Help.DOS"), directory)
    with open(os.path.join(directory, "Tal_Evnt.dat"), "wb") as f:
        f.write(th.event_line(5, 10, 1960, 1, "Aunt Mary", "Birthday\u00a17\u00a1Yearly\u00a1"))
        f.write(th.event_line(6, 9, 2026, 2, "Dentist", "Personal\u00a11\u00a1Once\u00a1"))
    return directory


class HandOvers(unittest.TestCase):
    def setUp(self):
        self.directory = make_data_directory()

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def test_the_calendar_comes_back_on_the_day_it_left_for_options_and_help(self):
        with th.Terminal() as term:
            term.start([os.path.join(BIN_DIR, "tallimo"), self.directory], faketime=TODAY)
            term.wait_for("for: Thursday, May 7, 2026")
            term.send_keys("NPage", "Right", "Right")  # 9 June
            term.wait_for("for: Tuesday, June 9, 2026")
            term.wait_stable()

            term.send_keys("M-o")
            term.wait_for("OPTIONS SCREEN")
            term.wait_stable()
            term.send_keys("M-s")  # Save and Exit
            rows = term.wait_for("for: Tuesday, June 9, 2026")
            self.assertIn("June          2026", rows[3])
            term.wait_stable()

            term.send_keys("M-h")
            term.wait_for("Help: Contents")
            term.wait_stable()
            term.send_keys("Escape")
            rows = term.wait_for("for: Tuesday, June 9, 2026")
            self.assertIn("Dentist", "\n".join(rows[18:24]))
            term.wait_stable()
            term.send_keys("Escape")
            self.assertEqual(term.wait_for_exit(), 0)
        with open(os.path.join(self.directory, "Tal_Opt.dat"), "rb") as f:
            self.assertEqual(f.read().split(b"\r\n")[1], b"")  # no word left behind

    def test_the_notice_windows_help_and_back_to_the_window_as_it_was(self):
        with th.Terminal() as term:
            term.start([os.path.join(BIN_DIR, "Tal_Sys"), self.directory], faketime=TODAY)
            before = term.wait_for("This event will occur in 3 days")
            before = term.wait_stable()
            term.send_keys("M-h")
            term.wait_for("Help: Contents")
            term.wait_stable()
            term.send_keys("Escape")
            # The event part as it was; the focus stays on the Help button that was pressed.
            term.wait_until(lambda rows: rows[:13] == before[:13], what="the window as it was")
            self.assertIn("Help", term.screen()[23])
            term.send_keys("M-o")  # Ok
            self.assertEqual(term.wait_for_exit(), 0)


if __name__ == "__main__":
    th.run_tests(globals(), {"--bin-dir": "BIN_DIR", "--source-dir": "SOURCE_DIR"},
                 needs_faketime=True)
