"""End-to-end tests of the help viewer in tmux: opened from the today's events window and,
through the launcher, by the calendar's Help command; links followed by Tab and Enter and
by a click, Back, Search, and leaving it."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

TAL_SYS = None
TALLIMO = None
HELP_FILE = None

# 7 May 2026, a Thursday.
TODAY = "2026-05-07 09:00:00"

# Lines 5 to 18 of the options file: the Options window's first values.
SETTINGS = [-1, 0, 0, -1, 0, 1, 0, -1, 0, 0, -1, 0, -1, 0]

# The help window's text area begins on this screen row (0-based).
TEXT_TOP = 7


def make_data_directory():
    directory = tempfile.mkdtemp(prefix="tallimo-help-e2e-")
    with open(os.path.join(directory, "Tal_Evnt.dat"), "wb") as f:
        f.write(th.event_line(5, 7, 2026, 1, "Dentist", "Personal\u00a11\u00a1Once\u00a1"))
    lines = [directory + "/", "", "", ""] + [f"{value} " if value < 0 else f" {value} "
                                            for value in SETTINGS]
    with open(os.path.join(directory, "Tal_Opt.dat"), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp437"))
    shutil.copy(HELP_FILE, os.path.join(directory, "Tal_Help.DOS"))
    return directory


def settled(term, text):
    term.wait_for(text)
    return term.wait_stable()


def link_cell(rows, name):
    """The screen cell of a link's first letter."""
    marked = "\u25c4" + name + "\u25ba"
    for row, text in enumerate(rows):
        column = text.find(marked)
        if column >= 0:
            return row, column + 1
    raise AssertionError(f"no link {name!r} on the screen:\n" + "\n".join(rows))


class HelpViewer(unittest.TestCase):
    def setUp(self):
        self.directory = make_data_directory()

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def test_from_the_todays_events_window(self):
        with th.Terminal() as term:
            term.start([TAL_SYS, self.directory], faketime=TODAY)
            settled(term, "Dentist")
            term.send_keys("M-h")
            rows = settled(term, "Help: Contents")
            self.assertIn("Tallimo: your calendar and event reminders", rows[TEXT_TOP])

            # Tab selects the first link, drawn light cyan on cyan; Enter follows it.
            term.send_keys("Tab")
            row, column = link_cell(term.wait_stable(), "The today's events window")
            cell = term.cells()[row][column]
            self.assertEqual((cell.fg, cell.bg), (11, 3))
            term.send_keys("Enter")
            rows = settled(term, "Help: The today's events window")
            self.assertIn("The today's events window", rows[TEXT_TOP])

            term.send_keys("b")
            rows = settled(term, "Help: Contents")

            row, column = link_cell(rows, "The month view")
            term.click(row, column + 3)
            rows = settled(term, "Help: The month view")
            # Page Down scrolls a page: the text moves up by the text area's 14 rows.
            first = rows[TEXT_TOP]
            term.send_keys("NPage")
            rows = term.wait_until(lambda r: r[TEXT_TOP] != first, what="the page to scroll")
            # A notch of the wheel up over the text: the line above comes in at the top.
            paged = rows[TEXT_TOP]
            term.mouse_report(64, TEXT_TOP + 5, 30)
            rows = term.wait_until(lambda r: r[TEXT_TOP + 1] == paged, what="the wheel")

            # Search: every topic by name; End picks the last, Enter shows it.
            term.send_keys("s")
            settled(term, "Select topic to display:")
            term.send_keys("End", "Enter")
            rows = settled(term, "Help: Years far from today")
            self.assertNotIn("Select topic to display:", "\n".join(rows))

            # History: the topic before this one is offered first.
            term.send_keys("t")
            settled(term, "History")
            term.send_keys("Enter")
            settled(term, "Help: The month view")

            # Esc closes help; the today's events window is as it was.
            term.send_keys("Escape")
            term.wait_until(lambda r: not any("Help:" in line for line in r),
                            what="help to close")
            rows = term.wait_stable()
            self.assertIn("Tallimo System 2.0", rows[0])
            self.assertTrue(any("Dentist" in line for line in rows))
            term.send_keys("M-o")
            self.assertEqual(term.wait_for_exit(), 0)

    def test_through_the_calendars_help_command(self):
        with th.Terminal() as term:
            term.start([TALLIMO, self.directory], faketime=TODAY)
            term.wait_for("May           2026")
            term.send_keys("M-h")
            rows = settled(term, "Help: Contents")
            self.assertNotIn("May           2026", "\n".join(rows))
            row, column = link_cell(rows, "The event editor")
            term.click(row, column)
            rows = settled(term, "Help: The event editor")
            term.send_keys("C-End")
            rows = term.wait_until(
                lambda r: any("Back to \u25c4Contents\u25ba." in line for line in r),
                what="the end of the topic")
            # Quit ends the notice program's run and the calendar comes back.
            term.send_keys("M-q")
            settled(term, "May           2026")
            with open(os.path.join(self.directory, "Tal_Opt.dat"), "rb") as f:
                self.assertEqual(f.read().split(b"\r\n")[1], b"")
            # Once more, left with Esc this time.
            term.send_keys("M-h")
            settled(term, "Help: Contents")
            term.send_keys("Escape")
            settled(term, "May           2026")
            term.send_keys("M-q")
            self.assertEqual(term.wait_for_exit(), 0)


if __name__ == "__main__":
    th.run_tests(globals(), {"--tal-sys": "TAL_SYS", "--tallimo": "TALLIMO",
                             "--help-file": "HELP_FILE"}, needs_faketime=True)
