"""End-to-end tests of the calendar's event list and big calendar in a real terminal (tmux),
on a fixture data directory with the clock fixed: moving by keys and by mouse, choosing an
event or a day, and the month view opening on the chosen date."""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

BIN_DIR = None
TODAY = "2026-05-07 09:00:00"  # a Thursday; 1 May 2026 is a Friday

# PC colours.
WHITE, BLACK, LIGHT_GREY = 15, 0, 7


EVENTS = [
    (2026, 5, 10, "Aunt Mary", "Birthday", "7", "Yearly"),
    (2026, 5, 20, "Team meeting", "Work", "1", "Once"),
    (2026, 6, 3, "Dentist", "Personal", "2", "Once"),
    (2026, 6, 12, "Picnic", "Occasion", "3", "Once"),
    (2026, 7, 4, "Fireworks", "Holiday", "1", "Once"),
    (2026, 8, 1, "Holidays start", "Vacation", "5", "Once"),
]


def make_data_directory(root):
    directory = os.path.join(root, "data")
    os.mkdir(directory)
    options = [directory + "/", "", "", ""] + ["-1 ", " 0 ", " 0 ", "-1 ", " 0 ", " 0 ", " 0 ",
                                                "-1 ", " 0 ", " 0 ", "-1 ", " 0 ", "-1 ", " 0 "]
    with open(os.path.join(directory, "Tal_Opt.dat"), "wb") as f:
        f.write("".join(line + "\r\n" for line in options).encode())
    with open(os.path.join(directory, "Tal_Evnt.dat"), "wb") as f:
        for number, event in enumerate(EVENTS, start=1):
            year, month, day, title, kind, days, notify = event
            detail = "\u00a1".join([kind, days, notify]) + "\u00a1"
            f.write(th.event_line(month, day, year, number, title, detail))
    return directory


def panel_text(term):
    return "\n".join(term.screen()[18:24])


class CalendarTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tallimo-e2e-")
        self.data = make_data_directory(self.root)
        self.term = th.Terminal()

    def tearDown(self):
        self.term.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def start_calendar(self):
        self.term.start([os.path.join(BIN_DIR, "TAL_CAL")], cwd=self.data, faketime=TODAY)
        self.term.wait_for("Tallimo System")
        self.term.wait_for("for: Thursday, May 7, 2026")
        self.term.wait_stable()


class EventList(CalendarTest):
    def highlighted_title(self):
        for row in range(1, 24):
            cell = self.term.cells()[row][10]
            if (cell.fg, cell.bg) == (BLACK, LIGHT_GREY) and self.term.screen()[row][0] == "║":
                return self.term.screen()[row][19:35].strip()
        return None

    def test_move_by_keys_and_mouse_and_choose(self):
        term = self.term
        self.start_calendar()
        term.send_keys("M-l")
        term.wait_for("Start Date")
        term.wait_stable()
        screen = "\n".join(term.screen())
        for event in EVENTS:
            self.assertIn(event[3], screen)
        self.assertIn("Sun. May 10 '26", screen)
        self.assertEqual(self.highlighted_title(), "Aunt Mary")

        term.send_keys("Down", "Down")
        term.wait_until(lambda rows: self.highlighted_title() == "Dentist", what="highlight on line 3")
        term.send_keys("Up")
        term.wait_until(lambda rows: self.highlighted_title() == "Team meeting", what="line 2")

        # Pointer motion steps the highlight one line for each poll that sees it move.
        term.move(12, 40)
        term.wait_stable()
        before = self.highlighted_title()
        term.move(13, 40)
        titles = [event[3] for event in EVENTS]
        term.wait_until(lambda rows: self.highlighted_title() != before, what="motion step")
        after = self.highlighted_title()
        self.assertEqual(titles.index(after), titles.index(before) + 1)

        term.send_keys("Enter")
        chosen = EVENTS[titles.index(after)]
        term.wait_for(f"{chosen[1]}")
        term.wait_stable()
        self.assertIn(chosen[3], panel_text(term))


    def test_a_click_chooses_the_clicked_line_and_ends_there(self):
        term = self.term
        self.start_calendar()
        term.send_keys("M-l")
        term.wait_for("Start Date")
        term.wait_stable()
        self.assertEqual(self.highlighted_title(), "Aunt Mary")
        # Fireworks is line 5 of 6, on row 15: under it lie the year arrows of the month
        # view, which the click must not reach.
        row = next(r for r, text in enumerate(term.screen()) if "Fireworks" in text)
        term.press(row, 40)
        time.sleep(0.15)
        term.release(row, 40)
        term.wait_for("for: Saturday, July 4, 2026")
        term.wait_stable()
        self.assertIn("Fireworks", panel_text(term))
        self.assertIn("July          2026", term.screen()[3])


class BigCalendar(CalendarTest):
    def test_step_months_switch_lines_and_pick_a_day(self):
        term = self.term
        self.start_calendar()
        term.send_keys("M-b")
        term.wait_for("May 2026")
        term.wait_for("Line:")
        term.wait_stable()
        rows = term.screen()
        self.assertIn("Aunt Mary", rows[10] + rows[11])  # 10 May: Sunday of the third band of six

        term.send_keys("NPage")
        term.wait_for("June 2026")
        term.wait_stable()
        self.assertIn("Dentist", "\n".join(term.screen()))
        term.send_keys("2")
        term.wait_until(lambda rows: "Dentist" not in "\n".join(term.screen()), what="line 2")
        cell = term.cells()[24][13]  # "<2>" shown in white on black
        self.assertEqual((cell.fg, cell.bg), (WHITE, BLACK))
        term.send_keys("1")
        term.wait_for("Dentist")

        # 12 June 2026 is the Friday of the second band (June starts on a Monday: 5 weeks).
        term.click(7, 60)
        term.wait_for("for: Friday, June 12, 2026")
        term.wait_stable()
        self.assertIn("Picnic", panel_text(term))

        term.send_keys("M-b")
        term.wait_for("June 2026")
        term.send_keys("Escape")
        term.wait_for("for: Friday, June 12, 2026")


if __name__ == "__main__":
    th.run_tests(globals(), {"--bin-dir": "BIN_DIR"}, needs_faketime=True)
