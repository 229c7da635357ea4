"""The whole product on its most common road, in tmux with the clock fixed: a new user runs
tallimo (which sets up the default data directory), enters a yearly birthday on 10 May with
7 notice days through both lists and F10, and sees the day coloured; a year later, on
7 May, the README's login lines start Tal_Sys, which announces the birthday in 3 days until
the user presses OK."""

import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

BIN_DIR = None
README = None


def login_snippet():
    with open(README, encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"<!-- login-snippet -->\n```sh\n(.*?)```\n<!-- /login-snippet -->", text,
                      re.S)
    if not found:
        raise AssertionError("the README has no login snippet")
    return found.group(1)


class TypicalRoad(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="tallimo-road-")
        # The programs where an install to ~/.local puts them, as the login lines expect.
        bin_dir = os.path.join(self.home, ".local", "bin")
        os.makedirs(bin_dir)
        for program in ("tallimo", "TAL_CAL", "Tal_Sys"):
            os.symlink(os.path.join(BIN_DIR, program), os.path.join(bin_dir, program))
        self.data = os.path.join(self.home, ".local", "share", "tallimo")
        self.env = {"HOME": self.home}

    def tearDown(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def test_enter_a_birthday_and_be_reminded_a_year_later(self):
        with th.Terminal() as term:
            term.start([os.path.join(self.home, ".local", "bin", "tallimo")],
                       env=self.env, faketime="2026-05-07 09:00:00")
            term.wait_for("for: Thursday, May 7, 2026")
            term.wait_stable()
            term.send_keys("Right", "Right", "Right")
            term.wait_for("for: Sunday, May 10, 2026")
            term.send_keys("Enter")
            term.wait_for("<F10=Save>")
            term.type_yearly_birthday("Aunt Mary", "7")
            term.send_keys("F10")
            term.wait_until(lambda rows: "<F10=Save>" not in rows[24], what="editor left")
            # Another day selected: 10 May keeps the event-day colour, blue on cyan. May 2026
            # begins on a Friday, so the 10th stands on row 10, columns 30-31.
            term.send_keys("Right")
            term.wait_for("for: Monday, May 11, 2026")
            term.wait_stable()
            cell = term.cells()[9][30]
            self.assertEqual((cell.char, cell.fg, cell.bg), ("0", 1, 3))
            term.send_keys("Escape")
            self.assertEqual(term.wait_for_exit(), 0)

        with open(os.path.join(self.data, "Tal_Evnt.dat"), "rb") as f:
            saved = f.read()
        # The save gives the line an id of its own after the three pieces of its detail field.
        self.assertRegex(saved, rb'^2461171,5,10,2026,1,"Aunt Mary","Birthday\xad7\xad'
                                rb'Yearly\xadid=[0-9a-f]{32}@tallimo\xad"\r\n$')

        # A year later, at login, in the home directory: the profile lines start Tal_Sys,
        # which finds the default data directory without an argument.
        with th.Terminal() as term:
            term.start(["sh", "-c", login_snippet()], cwd=self.home, env=self.env,
                       faketime="2027-05-07 08:30:00")
            rows = term.wait_for("This event will occur in 3 days on Monday, May 10, 2027")
            term.wait_stable()
            rows = term.screen()
            text = "\n".join(rows)
            self.assertIn("Aunt Mary", text)
            self.assertIn("Type: Birthday", text)
            self.assertIn("Event: 1 of 1", text)
            term.send_keys("Enter")  # on Ok, which has the focus
            self.assertEqual(term.wait_for_exit(), 0)

        with open(os.path.join(self.data, "Tal_Opt.dat"), "rb") as f:
            lines = f.read().split(b"\r\n")
        self.assertEqual(lines[2], b"05-07-2027")  # dismissed today
        self.assertFalse(any(name.lower() == "hldevent.dat" for name in os.listdir(self.data)))


if __name__ == "__main__":
    th.run_tests(globals(), {"--bin-dir": "BIN_DIR", "--readme": "README"},
                 needs_faketime=True)
