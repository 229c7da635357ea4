"""End-to-end tests of TALLIMO_TODAY in tmux, without a fake clock: the notice program shows
the notices of the day it names, in the words `tallimo agenda` prints for that day; the
calendar opens on that day's month; a value that is no date stops the program with a
readable message and the terminal as it was."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

TAL_SYS = None
TALLIMO = None

# Lines 5 to 18: as entered, long format, date shown, no time, sound off, no tones for
# today's events, banner yes, each boot up.
SETTINGS = [-1, 0, 0, -1, 0, 1, 0, -1, 0, 0, -1, 0, -1, 0]


def make_data_directory():
    directory = tempfile.mkdtemp(prefix="tallimo-today-e2e-")
    with open(os.path.join(directory, "Tal_Evnt.dat"), "wb") as f:
        f.write(th.event_line(3, 3, 1970, 1, "Aunt Mary", "Birthday\u00a17\u00a1Yearly\u00a1"))
        f.write(th.event_line(2, 28, 2031, 2, "Dentist", "Personal\u00a11\u00a1Once\u00a1"))
    lines = [directory + "/", "", "", ""] + [f"{value} " if value < 0 else f" {value} "
                                            for value in SETTINGS]
    with open(os.path.join(directory, "Tal_Opt.dat"), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp437"))
    return directory


class TodayFromTheEnvironment(unittest.TestCase):
    def setUp(self):
        self.directory = make_data_directory()

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def agenda(self, today):
        done = subprocess.run([TALLIMO, "agenda", self.directory], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30,
                              env={**os.environ, "TALLIMO_TODAY": today, "LC_ALL": "C.UTF-8"})
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.decode("utf-8").splitlines()

    def test_the_notice_program_and_the_agenda_tell_of_the_same_day(self):
        # 28 February 2031, a Friday: the dentist today, the birthday on 3 March.
        agenda = self.agenda("2031-02-28")
        self.assertEqual(agenda, [
            "Today is: Friday, February  28, 2031",
            "Aunt Mary (Birthday): This event will occur in 3 days on Monday, March 3, 2031",
            "Dentist (Personal): This event happens TODAY!"])
        with th.Terminal() as term:
            term.start([TAL_SYS, self.directory], env={"TALLIMO_TODAY": "2031-02-28"})
            term.wait_for("Tallimo System 2.0")
            rows = term.wait_stable()
            self.assertIn("Aunt Mary", rows[4])
            self.assertIn(agenda[1].split(": ", 1)[1], rows[7])
            self.assertIn("Today is:  Friday, February  28, 2031", rows[19])
            term.send_keys("M-n")
            term.wait_for(agenda[2].split(": ", 1)[1])
            term.send_keys("M-o")
            self.assertEqual(term.wait_for_exit(), 0)
        # The notice program recorded the day it was told, as it would on that day.
        with open(os.path.join(self.directory, "Tal_Opt.dat"), "rb") as f:
            self.assertEqual(f.read().split(b"\r\n")[2], b"02-28-2031")

    def test_the_calendar_opens_on_the_month_of_the_day(self):
        with th.Terminal() as term:
            term.start([TALLIMO, self.directory], env={"TALLIMO_TODAY": "2031-02-14"})
            rows = term.wait_until(lambda rows: any("February" in r and "2031" in r
                                                    for r in rows), what="February 2031")
            self.assertIn("Friday, February 14, 2031", "\n".join(rows))
            term.send_keys("M-q")
            self.assertEqual(term.wait_for_exit(), 0)

    def test_a_bad_value_stops_with_a_message_and_the_terminal_as_it_was(self):
        with th.Terminal() as term:
            term.start([TAL_SYS, self.directory], env={"TALLIMO_TODAY": "2031-02-29"})
            self.assertEqual(term.wait_for_exit(), 1)
            rows = term.screen()
            modes = term.terminal_modes()
        self.assertIn('TALLIMO_TODAY="2031-02-29" is not a date', "\n".join(rows))
        self.assertIn(" icanon", modes)
        self.assertIn(" echo", modes)
        self.assertEqual(sorted(os.listdir(self.directory)), ["Tal_Evnt.dat", "Tal_Opt.dat"])


if __name__ == "__main__":
    th.run_tests(globals(), {"--tal-sys": "TAL_SYS", "--tallimo": "TALLIMO"})
