"""End-to-end tests of the calendar program in tmux: started through the launcher on a
fixture data directory with the clock fixed, browsed by keys and by mouse, and quit."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

TALLIMO = None
TAL_CAL = None

# 7 May 2026, a Thursday; May 2026 begins on a Friday.
TODAY = "2026-05-07 09:00:00"


def day_cell(day, first_weekday=6):
    """0-based (row, column) of a day's two-character cell in the month view."""
    position = first_weekday + day - 2
    return 7 + position // 7, 29 + 3 * (position % 7)


# Row 25: the month view leaves the desktop's pattern there, black on light grey; the event
# editor's key line is bright white on blue, its <F2=List> dim on a title field.
DESKTOP_ROW = "\u2592" * 80
EDITOR_KEY_LINE = ("   <F10=Save>    <Esc=Calender>    <F4=Delete Line>    <F2=List>    <F1=Help>   ")


def bottom_row_colours(term):
    return [(cell.fg, cell.bg) for cell in term.cells()[24]]


def make_data_directory():
    directory = tempfile.mkdtemp(prefix="tallimo-calendar-e2e-")
    with open(os.path.join(directory, "Tal_Evnt.dat"), "wb") as f:
        f.write(th.event_line(5, 10, 1960, 1, "Aunt Mary", "Birthday\u00a17\u00a1Yearly\u00a1"))
        f.write(th.event_line(5, 12, 2026, 2, "Dentist", "Personal\u00a11\u00a1Once\u00a1"))
    return directory


class MonthView(unittest.TestCase):
    def setUp(self):
        self.directory = make_data_directory()

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def test_browse_by_keys_and_mouse_then_quit(self):
        with th.Terminal() as term:
            term.start([TALLIMO, self.directory], faketime=TODAY)
            term.wait_for("Tallimo System 2.0")
            # The first frame can reach the pane in more than one read.
            rows = term.wait_stable()
            self.assertIn("May           2026", rows[3])
            self.assertIn("for: Thursday, May 7, 2026", rows[18])

            cells = term.cells()
            row, column = day_cell(7)
            self.assertEqual(rows[row][column:column + 2], " 7")
            self.assertEqual((cells[row][column + 1].fg, cells[row][column + 1].bg), (15, 4))
            for day in (10, 12):
                row, column = day_cell(day)
                self.assertEqual((cells[row][column].fg, cells[row][column].bg), (1, 3), day)
            row, column = day_cell(11)
            self.assertEqual((cells[row][column].fg, cells[row][column].bg), (0, 3))

            # Three days on by keys: the yearly birthday's panel.
            term.send_keys("Right", "Right", "Right")
            rows = term.wait_for("for: Sunday, May 10, 2026")
            self.assertIn("Aunt Mary", rows[19])
            self.assertIn("Birthday", rows[19])
            self.assertIn("Yearly", rows[19])

            # A click on the 12th.
            row, column = day_cell(12)
            term.click(row, column)
            rows = term.wait_for("for: Tuesday, May 12, 2026")
            self.assertIn("Dentist", rows[19])
            cells = term.cells()
            self.assertEqual((cells[row][column].fg, cells[row][column].bg), (15, 4))
            row, column = day_cell(10)
            self.assertEqual((cells[row][column].fg, cells[row][column].bg), (1, 3))

            # The year arrows of the button strip, then Page Up by key.
            term.click(14, 48)
            term.wait_for("May           2027")
            # A click of a fifth of a second on the next-month arrows steps once.
            term.press(14, 37)
            time.sleep(0.2)
            term.release(14, 37)
            term.wait_for("June          2027")
            time.sleep(0.3)
            self.assertIn("June          2027", term.screen()[3])
            # The wheel steps the month, over a day too, without selecting that day.
            term.mouse_report(65, 9, 35)
            term.wait_for("July          2027")
            term.mouse_report(64, 9, 35)
            term.wait_for("June          2027")
            term.send_keys("PPage", "PPage")
            rows = term.wait_for("April         2027")
            self.assertIn("for: Monday, April 12, 2027", rows[18])

            term.send_keys("Escape")
            self.assertEqual(term.wait_for_exit(), 0)
            rows = term.screen()
            modes = term.terminal_modes()

        self.assertTrue(all(r.strip() in ("", "[[exit 0]]") for r in rows), rows)
        self.assertIn(" icanon", modes)
        self.assertIn(" echo", modes)
        with open(os.path.join(self.directory, "Tal_Temp.bat"), "rb") as f:
            self.assertEqual(f.read(), b"\r\n")

    def test_monochrome_without_colours_and_no_strip_without_a_mouse(self):
        with th.Terminal() as term:
            term.start([TALLIMO, self.directory], faketime=TODAY,
                       env={"NO_COLOR": "1", "TALLIMO_MOUSE": "off"})
            term.wait_for("Tallimo System 2.0")
            # The first frame can reach the pane in more than one read.
            rows = term.wait_stable()
            self.assertNotIn("Month", rows[14])
            self.assertIn("╚══════════════════════╝", rows[13])
            cells = term.cells()
            row, column = day_cell(7)
            self.assertTrue(cells[row][column + 1].reverse)
            row, column = day_cell(10)
            self.assertTrue(cells[row][column].bold)
            self.assertFalse(cells[row][column].reverse)
            term.send_keys("M-q")
            self.assertEqual(term.wait_for_exit(), 0)


def options_file(data_directory, short_format=False):
    """The shipped options file naming the data directory; with short_format the Options
    window's short date format is chosen (lines 8 and 9)."""
    shipped = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                           "Tal_Opt.dat")
    with open(shipped, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0] = data_directory.encode() + b"/"
    if short_format:
        lines[7], lines[8] = b" 0 ", b"-1 "
    return b"\r\n".join(lines)


class GoToDate(unittest.TestCase):
    def setUp(self):
        self.directory = make_data_directory()

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def start(self, term, short_format=False):
        with open(os.path.join(self.directory, "Tal_Opt.dat"), "wb") as f:
            f.write(options_file(self.directory, short_format))
        term.start([TAL_CAL], cwd=self.directory, faketime=TODAY)
        term.wait_for("for: Thursday, May 7, 2026")
        self.assert_desktop_row(term)

    def assert_desktop_row(self, term):
        term.wait_until(lambda r: r[24] == DESKTOP_ROW, what="the desktop's bottom row")
        self.assertEqual(term.wait_stable()[24], DESKTOP_ROW)
        self.assertEqual(bottom_row_colours(term), [(0, 7)] * 80)

    def go_to(self, term, typed):
        term.send_keys("F5")
        term.wait_for(" Go to date: ")
        term.type_text(typed)
        term.send_keys("Enter")

    def test_f5_takes_the_long_format_and_iso_and_refuses_the_rest(self):
        with th.Terminal() as term:
            self.start(term)
            self.go_to(term, "March 5, 2027")
            rows = term.wait_for("for: Friday, March 5, 2027")
            self.assertIn("March         2027", rows[3])
            # The cursor's day is the selected one: white on red.
            row, column = day_cell(5, first_weekday=2)
            cells = term.cells()
            self.assertEqual(rows[row][column:column + 2], " 5")
            self.assertEqual((cells[row][column + 1].fg, cells[row][column + 1].bg), (15, 4))

            self.go_to(term, "2026-05-12")
            rows = term.wait_for("for: Tuesday, May 12, 2026")
            self.assertIn("Dentist", rows[19])
            self.assert_desktop_row(term)

            # Refused with the reason, the text kept; Esc goes back where it was.
            self.go_to(term, "February 30, 2027")
            rows = term.wait_for("February 2027 has 28 days.")
            self.assertIn("<Ok>", rows[24])
            term.send_keys("Space")
            rows = term.wait_for(" Go to date: ")
            self.assertIn("30, 2027", rows[24])
            term.send_keys("Escape")
            self.assert_desktop_row(term)
            self.assertIn("for: Tuesday, May 12, 2026", term.screen()[18])

            self.go_to(term, "Mar. 5, 2027")
            term.wait_for("Not a date: type it as March 5, 2027 or 2027-03-05.")
            term.send_keys("Space", "Escape")
            self.assert_desktop_row(term)
            term.send_keys("Escape")
            self.assertEqual(term.wait_for_exit(), 0)

    def test_f5_takes_the_short_format_when_the_options_choose_it(self):
        with th.Terminal() as term:
            self.start(term, short_format=True)
            term.send_keys("F5")
            rows = term.wait_for(" Go to date: ")
            self.assertIn("Mar. 5, 2027 or 2027-03-05", rows[24])
            term.type_text("Fri, Mar. 5, 2027")
            term.send_keys("Enter")
            term.wait_for("for: Friday, March 5, 2027")
            self.go_to(term, "Monday, March 1, 2027")
            term.wait_for("Not a date: type it as Mar. 5, 2027 or 2027-03-05.")
            term.send_keys("Space", "Escape", "Escape")
            self.assertEqual(term.wait_for_exit(), 0)


class MoveEvent(unittest.TestCase):
    ID = "0f1e2d3c4b5a69788796a5b4c3d2e1f0@tallimo"

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="tallimo-calendar-e2e-")
        with open(os.path.join(self.directory, "Tal_Evnt.dat"), "wb") as f:
            f.write(th.event_line(5, 5, 2026, 1, "Swim",
                                  "Sport\u00a11\u00a1Weekly\u00a1skip=20260519\u00a1"))
            f.write(th.event_line(5, 12, 2026, 2, "Dentist",
                                  f"Personal\u00a13\u00a1Once\u00a1id={self.ID}\u00a1"))
        with open(os.path.join(self.directory, "Tal_Opt.dat"), "wb") as f:
            f.write(options_file(self.directory))

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def event_file(self):
        with open(os.path.join(self.directory, "Tal_Evnt.dat"), "rb") as f:
            return f.read()

    def edit(self, term):
        """Enter on the month: the editor's key line, exactly, with the cursor on a title."""
        term.send_keys("Enter")
        term.wait_until(lambda r: r[24] == EDITOR_KEY_LINE, what="the editor's key line")
        self.assertEqual(term.wait_stable()[24], EDITOR_KEY_LINE)
        self.assertEqual(bottom_row_colours(term),
                         [(15, 1)] * 55 + [(7, 1)] * 9 + [(15, 1)] * 16)

    def wait_for_desktop_row(self, term):
        term.wait_until(lambda r: r[24] == DESKTOP_ROW, what="the desktop's bottom row")
        self.assertEqual(term.wait_stable()[24], DESKTOP_ROW)
        self.assertEqual(bottom_row_colours(term), [(0, 7)] * 80)

    def test_f6_moves_the_rows_event_and_its_series_and_the_calendar_follows(self):
        with th.Terminal() as term:
            term.start([TAL_CAL], cwd=self.directory, faketime=TODAY)
            term.wait_for("for: Thursday, May 7, 2026")
            term.send_keys("F5")
            term.wait_for(" Go to date: ")
            term.type_text("2026-05-12")
            term.send_keys("Enter")
            rows = term.wait_for("for: Tuesday, May 12, 2026")
            self.assertIn("Swim", rows[19])
            self.assertIn("Dentist", rows[20])

            # Dentist, on the second row, to the 20th.
            self.edit(term)
            term.send_keys("Down", "F6")
            term.wait_for(" Move to date: ")
            term.type_text("May 20, 2026")
            term.send_keys("Enter")
            rows = term.wait_for("for: Wednesday, May 20, 2026")
            self.assertIn("Dentist", rows[19])
            self.wait_for_desktop_row(term)
            data = self.event_file()
            self.assertIn(b'2461181,5,20,2026,', data)
            self.assertIn(f"id={self.ID}".encode(), data)
            self.assertEqual(data.count(b"Dentist"), 1)

            # The weekly swim, shown on the 26th, two days on: its start and skipped date too.
            term.send_keys("F5")
            term.wait_for(" Go to date: ")
            term.type_text("May 26, 2026")
            term.send_keys("Enter")
            rows = term.wait_for("for: Tuesday, May 26, 2026")
            self.assertIn("Swim", rows[19])
            self.edit(term)
            term.send_keys("F6")
            term.wait_for(" Move to date: ")
            term.type_text("Thursday, May 28, 2026")
            term.send_keys("Enter")
            rows = term.wait_for("for: Thursday, May 28, 2026")
            self.assertIn("Swim", rows[19])
            data = self.event_file()
            self.assertIn(b'2461168,5,7,2026,', data)
            self.assertIn(b"skip=20260521\xad", data)

            # A refusal leaves the file as it is.
            self.edit(term)
            term.send_keys("F6")
            term.wait_for(" Move to date: ")
            term.type_text("June 31, 2026")
            term.send_keys("Enter")
            term.wait_for("June 2026 has 30 days.")
            term.send_keys("Space", "Escape")
            term.wait_until(lambda r: r[24] == EDITOR_KEY_LINE, what="the key line again")
            term.send_keys("Escape")
            self.wait_for_desktop_row(term)
            term.send_keys("Escape")
            self.assertEqual(term.wait_for_exit(), 0)
        self.assertEqual(self.event_file(), data)


class VersionRequest(unittest.TestCase):
    def test_what_prints_the_version_line_and_touches_nothing(self):
        directory = tempfile.mkdtemp(prefix="tallimo-calendar-e2e-")
        try:
            result = subprocess.run([TAL_CAL, "what"], cwd=directory, capture_output=True,
                                    timeout=20, stdin=subprocess.DEVNULL)
            self.assertEqual(result.returncode, 0)
            self.assertEqual(result.stdout, b"\nDOS verion\n")
            self.assertEqual(os.listdir(directory), [])
        finally:
            shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    th.run_tests(globals(), {"--tallimo": "TALLIMO", "--tal-cal": "TAL_CAL"})
