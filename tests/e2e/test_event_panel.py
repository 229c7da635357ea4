"""End to end in tmux: the event panel of the calendar program on days as imported and
synced calendars make them: events at times of day in time order, a day with more events
than the panel's rows, a repeating event's kind changed, and one date of it skipped."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

TAL_CAL = None

# 7 May 2026, a Thursday; May 2026 begins on a Friday. The calendar opens on 10 May.
TODAY = "2026-05-07 09:00:00"


def day_cell(day, first_weekday=6):
    """0-based (row, column) of a day's two-character cell in the month view."""
    position = first_weekday + day - 2
    return 7 + position // 7, 29 + 3 * (position % 7)


def options_file(data_directory):
    shipped = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                           "Tal_Opt.dat")
    with open(shipped, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0] = data_directory.encode()
    lines[3] = b"5-10-2026"
    return b"\r\n".join(lines)


# The editor's key line, and the panel's bottom row in editing mode: the box's line with
# the column separators and nothing on it.
EDITOR_KEY_LINE = "   <F10=Save>    <Esc=Calender>    <F4=Delete Line>    <F2=List>    <F1=Help>   "
PANEL_BOTTOM = "\u2514" + "\u2500" * 44 + "\u2534" + "\u2500" * 14 + "\u2534" + "\u2500" * 6 + \
    "\u2534" + "\u2500" * 11 + "\u2518"
# The F1 window in the panel's place: the editor's keys, F6 and F8 not among them.
HELP_LINES = [
    "[Esc]=Exit                [Tab]=Next Column     [Shft]+[Tab]=Previous Column",
    "[Ins]=Insert On/Off       [Ctrl] \u2500\u25ba=Next Word   [Ctrl] \u25c4\u2500 =Previous Word",
    "[Home]=First Character    [End]=Last Character  [Crtl]+[End]=Delete to End",
    "\u25c4- -\u25ba=Move one character  [F10]=Save            \u2191 \u2193 =Cursor Up/Down one line",
]
HELP_ROWS = (["\u2554" + "\u2550" * 33 + " Event Editor Help " + "\u2550" * 26 + "\u2557"]
             + ["\u2551 " + text.ljust(77) + "\u2551" for text in HELP_LINES]
             + ["\u255a" + "\u2550" * 78 + "\u255d"])


def line(month, day, year, number, title, detail):
    return th.event_line(month, day, year, number, title, detail)


class EventPanel(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="tallimo-panel-e2e-")
        with open(os.path.join(self.directory, "Tal_Opt.dat"), "wb") as f:
            f.write(options_file(self.directory + "/"))
        self.event_file = os.path.join(self.directory, "Tal_Evnt.dat")

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def write_events(self, lines):
        with open(self.event_file, "wb") as f:
            f.write(b"".join(lines))

    def read_events(self):
        with open(self.event_file, "rb") as f:
            return f.read()

    def start(self, term):
        term.start([TAL_CAL], cwd=self.directory, faketime=TODAY)
        term.wait_for("Tallimo System 2.0")
        term.wait_for("for: Sunday, May 10, 2026")
        return term.wait_stable()

    def quit(self, term):
        term.send_keys("Escape")
        self.assertEqual(term.wait_for_exit(timeout=10), 0)

    def test_timed_and_whole_day_events_in_time_order(self):
        # In file order: the concert, a weekly choir from January, the birthday, the dentist.
        self.write_events([
            line(1, 4, 2026, 1, "18:00 Choir", "Misc.\u00a11\u00a1Weekly\u00a1"),
            line(5, 10, 1990, 2, "Ann", "Birthday\u00a17\u00a1Yearly\u00a1"),
            line(5, 10, 2026, 3, "19:00-21:30 Concert", "Soiree\u00a12\u00a1Once\u00a1"),
            line(5, 10, 2026, 4, "10:30 Dentist", "Personal\u00a11\u00a1Once\u00a1"),
        ])
        before = self.read_events()
        with th.Terminal() as term:
            rows = self.start(term)
            self.assertEqual([rows[r][3:25].rstrip() for r in range(19, 23)],
                             ["Ann", "10:30 Dentist", "18:00 Choir", "19:00-21:30 Concert"])
            # Row 3 edits the choir, wherever its line stands.
            term.send_keys("Enter")
            term.wait_for("<F10=Save>")
            term.send_keys("Down", "Down", "Tab", "Tab", "End")
            term.type_text("4")
            term.send_keys("F10")
            term.wait_until(lambda r: "<F10=Save>" not in r[24], what="editor left")
            rows = term.wait_stable()
            self.assertEqual(rows[21][3:25].rstrip(), "18:00 Choir")
            self.assertEqual(rows[21][63:66], "14 ")
            self.quit(term)
        saved = [l for l in self.read_events().split(b"\r\n") if l]
        self.assertEqual(len(saved), 4)
        self.assertIn(b'"18:00 Choir","Misc.\xad14\xadWeekly\xad', saved[0])
        self.assertIn(b'"Ann",', saved[1])
        self.assertIn(b'"19:00-21:30 Concert",', saved[2])
        self.assertIn(b'"10:30 Dentist",', saved[3])
        self.assertNotEqual(before, self.read_events())

    def test_a_day_of_six_events_says_how_many_more_and_the_list_has_them_all(self):
        titles = ["19:00 Concert", "Ann", "12:00 Lunch", "18:00 Choir", "07:00 Run",
                  "Mother's day"]
        self.write_events([line(5, 10, 2026, n + 1, t, "Misc.\u00a11\u00a1Once\u00a1")
                           for n, t in enumerate(titles)])
        with th.Terminal() as term:
            rows = self.start(term)
            self.assertEqual([rows[r][3:25].rstrip() for r in range(19, 23)],
                             ["Ann", "Mother's day", "07:00 Run", "12:00 Lunch"])
            self.assertEqual(rows[23][36:45], " +2 more ")
            # Another day has no count.
            term.send_keys("Right")
            rows = term.wait_for("for: Monday, May 11, 2026")
            self.assertNotIn("more", rows[23])
            term.send_keys("Left")
            rows = term.wait_for("for: Sunday, May 10, 2026")
            self.assertIn(" +2 more ", rows[23])
            # The list of all events shows all six.
            term.send_keys("M-l")
            rows = term.wait_for("Start Date")
            listed = [r for r in rows if "May 10 '26" in r]
            self.assertEqual(len(listed), 6, rows)
            for title in titles:
                self.assertTrue(any(title in r for r in listed), title)
            term.send_keys("Escape")
            term.wait_for("for: Sunday, May 10, 2026")
            self.quit(term)

    def test_kind_change_of_a_ruled_event_is_told_before_the_save(self):
        items = ("id=choir@phone.example\u00a1rule=FREQ=WEEKLY;INTERVAL=2;BYDAY=SU\u00a1"
                 "skip=20260524\u00a1x-other=kept\u00a1")
        self.write_events([
            line(5, 10, 2026, 1, "18:00 Choir", "Misc.\u00a11\u00a1Weekly\u00a1" + items),
        ])
        before = self.read_events()
        with th.Terminal() as term:
            self.start(term)
            term.send_keys("Enter")
            term.wait_for("<F10=Save>")
            # The notify list: Once, Yearly, Monthly.
            term.send_keys("Tab", "Tab", "Tab", "F2")
            term.wait_for("NOTIFY")
            term.send_keys("Down", "Down", "Enter")
            rows = term.wait_for("Monthly replaces its repeat rule at the save; Weekly keeps it.")
            self.assertIn("<Ok>", rows[24])
            self.assertEqual(self.read_events(), before)
            term.send_keys("Enter")
            term.wait_for("<F10=Save>")
            term.send_keys("F10")
            term.wait_until(lambda r: "<F10=Save>" not in r[24], what="editor left")
            self.quit(term)
        saved = self.read_events()
        self.assertIn(b'"18:00 Choir","Misc.\xad1\xadMonthly\xadid=choir@phone.example\xad'
                      b'skip=20260524\xadx-other=kept\xad"\r\n', saved)
        self.assertNotIn(b"rule=", saved)

    def test_f8_skips_one_date_of_a_repeating_event(self):
        # A weekly choir from Sunday 3 May; a one-time dentist on the 12th.
        self.write_events([
            line(5, 3, 2026, 1, "18:00 Choir", "Misc.\u00a11\u00a1Weekly\u00a1id=choir\u00a1"),
            line(5, 12, 2026, 2, "10:30 Dentist", "Personal\u00a11\u00a1Once\u00a1id=dentist\u00a1"),
        ])
        with th.Terminal() as term:
            self.start(term)
            term.send_keys("Enter")
            term.wait_until(lambda r: r[24] == EDITOR_KEY_LINE, what="the editor's key line")
            rows = term.wait_stable()
            self.assertEqual(rows[23], PANEL_BOTTOM)
            self.assertEqual(rows[24], EDITOR_KEY_LINE)
            # F1 lists the editor's own keys; F8 is in the help file instead.
            term.send_keys("F1")
            term.wait_for(" Event Editor Help ")
            rows = term.wait_stable()
            self.assertEqual(rows[18:24], HELP_ROWS)
            term.send_keys("Escape")
            term.wait_until(lambda r: r[23] == PANEL_BOTTOM, what="the panel again")
            term.send_keys("F8")
            term.wait_until(lambda r: "<F10=Save>" not in r[24], what="editor left")
            term.wait_until(lambda r: "Choir" not in r[19], what="the choir gone from the 10th")
            # Off the 10th, it is drawn as a day without events; the 17th still has the choir.
            term.send_keys("Right")
            term.wait_for("for: Monday, May 11, 2026")
            term.wait_stable()
            cells = term.cells()
            row, column = day_cell(10)
            self.assertEqual((cells[row][column].fg, cells[row][column].bg), (0, 3))
            row, column = day_cell(17)
            self.assertEqual((cells[row][column].fg, cells[row][column].bg), (1, 3))
            row, column = day_cell(3)
            self.assertEqual((cells[row][column].fg, cells[row][column].bg), (1, 3))

            # A one-time event has no date to skip: the tone and a message, nothing saved.
            term.send_keys("Right")
            term.wait_for("for: Tuesday, May 12, 2026")
            before = self.read_events()
            term.send_keys("Enter")
            term.wait_for("<F10=Save>")
            term.send_keys("F8")
            rows = term.wait_for("A one-time event has no other dates: F4 deletes it.")
            self.assertIn("<Ok>", rows[24])
            term.send_keys("Enter")
            term.wait_for("<F10=Save>")
            term.send_keys("Escape")
            term.wait_until(lambda r: "<F10=Save>" not in r[24], what="editor left")
            self.assertEqual(self.read_events(), before)
            self.quit(term)
        saved = self.read_events()
        self.assertIn(b'"18:00 Choir","Misc.\xad1\xadWeekly\xadid=choir\xadskip=20260510\xad"'
                      b'\r\n', saved)


if __name__ == "__main__":
    th.run_tests(globals(), {"--tal-cal": "TAL_CAL"}, needs_faketime=True)
