"""End-to-end tests of the notice program in tmux: Tal_Sys on a fixture data directory with
the clock fixed shows the due events, pages, lists, opens the Options window and saves; a
missing options file ends with the usage text; and the calendar's Options command reaches
the Options window through the launcher and comes back."""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

TAL_SYS = None
TALLIMO = None

# 7 May 2026, a Thursday.
TODAY = "2026-05-07 09:00:00"

# Lines 5 to 18: as entered, long format, date shown, no time, sound off, no tones for
# today's events, banner yes, each boot up.
SETTINGS = [-1, 0, 0, -1, 0, 1, 0, -1, 0, 0, -1, 0, -1, 0]


def make_data_directory(with_options=True):
    directory = tempfile.mkdtemp(prefix="tallimo-notice-e2e-")
    with open(os.path.join(directory, "Tal_Evnt.dat"), "wb") as f:
        f.write(th.event_line(5, 10, 1960, 1, "Aunt Mary", "Birthday\u00a17\u00a1Yearly\u00a1"))
        f.write(th.event_line(5, 7, 2026, 2, "Dentist", "Personal\u00a11\u00a1Once\u00a1"))
    if with_options:
        lines = [directory + "/", "", "", ""] + [f"{value} " if value < 0 else f" {value} "
                                                for value in SETTINGS]
        with open(os.path.join(directory, "Tal_Opt.dat"), "wb") as f:
            f.write("".join(line + "\r\n" for line in lines).encode("cp437"))
    return directory


def options_lines(directory):
    with open(os.path.join(directory, "Tal_Opt.dat"), "rb") as f:
        return f.read().decode("cp437").split("\r\n")


def settled(term, text):
    """The screen once `text` is on it and the drawing has finished."""
    term.wait_for(text)
    return term.wait_stable()


def wait_for_command_word(directory, word, timeout=10.0):
    """The options file's command word once it reads `word` (the save follows the redraw)."""
    deadline = time.monotonic() + timeout
    while True:
        lines = options_lines(directory)
        if len(lines) > 1 and lines[1] == word:
            return lines
        if time.monotonic() > deadline:
            raise AssertionError(f"command word {lines[1:2]!r}, not {word!r}")
        time.sleep(0.05)


def hold_files(directory):
    return [name for name in os.listdir(directory) if name.lower() == "hldevent.dat"]


class NoticeProgram(unittest.TestCase):
    def setUp(self):
        self.directory = make_data_directory()

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def test_due_events_paging_list_options_and_leaving(self):
        with th.Terminal() as term:
            term.start([TAL_SYS, self.directory], faketime=TODAY)
            rows = settled(term, "Tallimo System 2.0")
            # File order: the yearly birthday three days on, then today's dentist.
            self.assertIn("Aunt Mary", rows[4])
            self.assertIn("This event will occur in 3 days on Sunday, May 10, 2026", rows[7])
            self.assertIn("Event: 1 of 2", rows[10])
            self.assertIn("Type: Birthday", rows[10])
            self.assertIn("Today is:  Thursday, May  7, 2026", rows[19])
            self.assertEqual(hold_files(self.directory), ["HldEvent.Dat"])
            cells = term.cells()
            self.assertEqual((cells[7][30].fg, cells[7][30].bg), (14, 3))  # yellow on cyan
            self.assertEqual(cells[19][23].bg, 7)

            term.send_keys("M-n")
            rows = settled(term, "This event happens TODAY!")
            self.assertIn("Dentist", rows[4])
            self.assertIn("Event: 2 of 2", rows[10])

            term.send_keys("M-l")
            rows = settled(term, "Event Date")
            self.assertIn("  1\u2502 Aunt Mary", rows[5])
            self.assertIn("\u2502  3 Days   \u2502 Sun, May 10", rows[5])
            self.assertIn("  2\u2502 Dentist", rows[6])
            self.assertIn("\u2502  Today    \u2502 Thu, May 7", rows[6])
            self.assertIn(" Single ", rows[23])

            term.click(23, 22)  # O&ptions
            rows = settled(term, "OPTIONS SCREEN")
            self.assertIn("Upper Case", rows[4])
            term.click(4, 12)  # the Upper Case option button
            term.wait_until(lambda rows: "(\u2022) Upper Case" in rows[4], what="Upper Case on")
            term.send_keys("M-s")
            rows = settled(term, "EVENT DATE")
            self.assertIn("AUNT MARY", rows[5])
            self.assertIn("Today is:  Thursday, May  7, 2026", rows[19])

            term.send_keys("M-o")
            self.assertEqual(term.wait_for_exit(), 0)
            rows = term.screen()
            modes = term.terminal_modes()

        self.assertTrue(all(r.strip() in ("", "[[exit 0]]") for r in rows), rows)
        self.assertIn(" icanon", modes)
        self.assertIn(" echo", modes)
        lines = options_lines(self.directory)
        self.assertEqual(lines[0], self.directory + "/")
        self.assertEqual(lines[1:4], ["", "05-07-2026", ""])
        self.assertEqual([line.strip() for line in lines[4:7]], ["0", "-1", "0"])
        self.assertEqual(hold_files(self.directory), [])

    def test_the_calendar_button_hands_over_the_screen_and_gets_it_back(self):
        with th.Terminal() as term:
            term.start([TAL_SYS, self.directory], faketime=TODAY)
            term.wait_for("This event will occur in 3 days")
            term.send_keys("M-c")
            # The calendar opens on the shown event's date, handed over in the options file.
            rows = settled(term, "for: Sunday, May 10, 2026")
            self.assertNotIn("This event will occur", "\n".join(rows))
            self.assertEqual(options_lines(self.directory)[3], "5-10-2026")
            term.send_keys("M-q")
            rows = settled(term, "This event will occur in 3 days")
            self.assertIn("Aunt Mary", rows[4])
            self.assertIn("Event: 1 of 2", rows[10])
            wait_for_command_word(self.directory, "")
            # The calendar's Options command, run from here, is dropped: the window stays.
            term.send_keys("M-c")
            term.wait_for("for: Sunday, May 10, 2026")
            term.send_keys("M-o")
            rows = settled(term, "This event will occur in 3 days")
            self.assertNotIn("OPTIONS SCREEN", "\n".join(rows))
            wait_for_command_word(self.directory, "")
            term.send_keys("M-o")
            self.assertEqual(term.wait_for_exit(), 0)
        lines = options_lines(self.directory)
        self.assertEqual(lines[1:4], ["", "05-07-2026", ""])
        self.assertEqual(hold_files(self.directory), [])

    def test_a_failing_calendars_message_stays_until_a_key(self):
        # Tal_Sys runs the TAL_CAL beside itself: here one that fails with a message.
        bin_directory = tempfile.mkdtemp(prefix="tallimo-notice-e2e-bin-")
        try:
            shutil.copy2(TAL_SYS, bin_directory)
            calendar = os.path.join(bin_directory, "TAL_CAL")
            with open(calendar, "w") as f:
                f.write("#!/bin/sh\necho 'TAL_CAL: cannot save the options: disk full' >&2\n"
                        "exit 1\n")
            os.chmod(calendar, 0o755)
            with th.Terminal() as term:
                term.start([os.path.join(bin_directory, "Tal_Sys"), self.directory],
                           faketime=TODAY)
                term.wait_for("This event will occur in 3 days")
                term.send_keys("M-c")
                term.wait_for("Press any key to go back")
                rows = term.wait_stable(quiet=0.5)
                text = "\n".join(rows)
                self.assertIn("TAL_CAL: cannot save the options: disk full", text)
                self.assertIn("TAL_CAL ended with status 1.", text)
                self.assertNotIn("Tallimo System 2.0", text)
                term.send_keys("Enter")
                rows = settled(term, "This event will occur in 3 days")
                self.assertNotIn("disk full", "\n".join(rows))
                term.send_keys("M-o")
                self.assertEqual(term.wait_for_exit(), 0)
        finally:
            shutil.rmtree(bin_directory, ignore_errors=True)

    def test_resizing_leaves_nothing_outside_the_screen(self):
        # The window's bottom right corner is the last cell of the 80 x 25 screen.
        with th.Terminal() as term:
            term.start([TAL_SYS, self.directory], faketime=TODAY)
            settled(term, "This event will occur in 3 days")
            term.resize(79, 25)
            term.wait_for("Please enlarge the terminal")
            for width, height in ((100, 25), (81, 26), (120, 40)):
                term.resize(width, height)
                term.wait_until(
                    lambda rows: "This event will occur in 3 days" in "\n".join(rows),
                    what="the window again")
                term.wait_stable()
                text = term.tmux("capture-pane", "-p", "-t", "t")
                rows = text.split("\n")
                outside = [(row, line[80:]) for row, line in enumerate(rows[:25])
                           if line[80:].strip()]
                outside += [(row, line) for row, line in enumerate(rows[25:height], 25)
                            if line.strip()]
                self.assertEqual(outside, [], f"{width} x {height}")
                self.assertEqual(rows[24][79], "\u2518")
            term.send_keys("M-o")
            self.assertEqual(term.wait_for_exit(), 0)

    def test_a_missing_options_file_ends_with_the_usage_text(self):
        empty = tempfile.mkdtemp(prefix="tallimo-notice-e2e-")
        try:
            with th.Terminal() as term:
                term.start([TAL_SYS, empty], faketime=TODAY)
                self.assertEqual(term.wait_for_exit(), 1)
                rows = term.screen()
                cells = term.cells()
            text = "\n".join(rows)
            self.assertIn("*  To run the Calendar program, change to the Tallimo sub-directory,",
                          text)
            self.assertIn("   Example: C:\\TAL_DOS\\SETUP C:\\TAL_DOS\\", text)
            # The line for this system first, before the long-standing text.
            self.assertLess(text.index("*  Run tallimo once to set up the default data "
                                       "directory, then Tal_Sys [DIR]."),
                            text.index("*  To run the Calendar program"))
            row = next(i for i, r in enumerate(rows) if "then type TALLIMO." in r)
            self.assertTrue(cells[row][13].bold)
            self.assertFalse(cells[row][3].bold)
            self.assertEqual(os.listdir(empty), [])
        finally:
            shutil.rmtree(empty, ignore_errors=True)


class OptionsThroughTheLauncher(unittest.TestCase):
    def setUp(self):
        self.directory = make_data_directory()

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def test_the_calendars_options_command_and_back(self):
        with th.Terminal() as term:
            term.start([TALLIMO, self.directory], faketime=TODAY)
            term.wait_for("May           2026")
            term.send_keys("M-o")
            rows = settled(term, "OPTIONS SCREEN")
            self.assertNotIn("May           2026", "\n".join(rows))
            term.click(5, 12)  # the Lower Case option button
            term.wait_until(lambda rows: "(\u2022) Lower Case" in rows[5], what="Lower Case on")
            term.send_keys("M-s")
            term.wait_for("May           2026")
            lines = wait_for_command_word(self.directory, "")
            self.assertEqual([line.strip() for line in lines[4:7]], ["0", "0", "-1"])
            term.send_keys("M-q")
            self.assertEqual(term.wait_for_exit(), 0)
        self.assertEqual(hold_files(self.directory), [])


if __name__ == "__main__":
    th.run_tests(globals(), {"--tal-sys": "TAL_SYS", "--tallimo": "TALLIMO"},
                 needs_faketime=True)
