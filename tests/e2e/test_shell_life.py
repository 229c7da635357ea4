"""The programs as a shell user meets them, in tmux: stopped with Ctrl+Z or kill -TSTP, the
shell's own screen comes back and takes commands; after fg the calendar is back and reads
keys at once. Started in an 80 x 24 terminal (tmux does not take the resize request), they
say how large it is and how to quit, and Esc, Ctrl+C and Alt+Q quit."""

import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

BIN_DIR = None
SOURCE_DIR = None
TODAY = "2026-05-07 09:00:00"
PROMPT = "shell$ "


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(child) for child in f.read().split()]
    except FileNotFoundError:
        return []


class JobControl(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="tallimo-shell-e2e-")
        with open(os.path.join(SOURCE_DIR, "data", "Tal_Opt.dat"), "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[0] = (self.directory + "/").encode()
        with open(os.path.join(self.directory, "Tal_Opt.dat"), "wb") as f:
            f.write(b"\r\n".join(lines))
        with open(os.path.join(self.directory, "Tal_Evnt.dat"), "wb") as f:
            f.write(th.event_line(5, 10, 1960, 1, "Aunt Mary", "Birthday\u00a17\u00a1Yearly\u00a1"))

    def tearDown(self):
        shutil.rmtree(self.directory, ignore_errors=True)

    def start_shell(self, term):
        if shutil.which("bash") is None:
            self.skipTest("bash is not installed")
        term.start(["bash", "--norc", "--noprofile", "-i"], cwd=self.directory,
                   env={"PS1": PROMPT}, faketime=TODAY)
        term.wait_for(PROMPT)

    def calendar_pid(self, term):
        deadline = time.monotonic() + 5
        shell = th.Terminal.program_pid(term)
        while time.monotonic() < deadline:
            found = children(shell)
            if found:
                return found[0]
            time.sleep(0.02)
        raise AssertionError("the calendar process was not found")

    def assert_shell_screen(self, term, rows):
        flags = term.flags()
        self.assertEqual({k: flags[k] for k in ("alternate_on", "cursor_flag", "mouse_any_flag")},
                         {"alternate_on": "0", "cursor_flag": "1", "mouse_any_flag": "0"})
        # The shell's own screen: the command that started the calendar, then the stop.
        self.assertTrue(rows[0].startswith(PROMPT + os.path.join(BIN_DIR, "TAL_CAL")), rows[0])
        self.assertFalse(any("Tallimo System" in r for r in rows), rows)

    def test_stopped_the_shell_has_its_screen_and_fg_brings_the_calendar_back(self):
        with th.Terminal() as term:
            self.start_shell(term)
            term.type_text(os.path.join(BIN_DIR, "TAL_CAL"))
            term.send_keys("Enter")
            term.wait_for("for: Thursday, May 7, 2026")
            term.wait_stable()
            for stop in ("Ctrl+Z", "kill -TSTP"):
                with self.subTest(stop=stop):
                    if stop == "Ctrl+Z":
                        term.send_keys("C-z")
                    else:
                        os.kill(self.calendar_pid(term), signal.SIGTSTP)
                    rows = term.wait_until(
                        lambda r: any("Stopped" in line for line in r) and r[-1] != "" and
                        any(line.rstrip() == PROMPT.rstrip() for line in r),
                        what="the shell's prompt after the stop")
                    self.assert_shell_screen(term, rows)
                    # The shell takes commands; then fg.
                    term.type_text("echo still-here")
                    term.send_keys("Enter")
                    term.wait_for("still-here")
                    term.type_text("fg")
                    term.send_keys("Enter")
                    rows = term.wait_for("for: Thursday, May 7, 2026")
                    self.assertFalse(any("still-here" in r or PROMPT in r for r in rows), rows)
                    self.assertEqual(term.flags()["alternate_on"], "1")
                    # Keys reach the calendar at once, in raw mode (no Enter needed).
                    term.send_keys("Right")
                    term.wait_for("for: Friday, May 8, 2026")
                    term.send_keys("Left")
                    term.wait_for("for: Thursday, May 7, 2026")
                    term.wait_stable()
            term.send_keys("Escape")
            rows = term.wait_until(lambda r: sum(PROMPT.rstrip() in line for line in r) >= 4,
                                   what="the prompt after the calendar ended")
            self.assertEqual(term.flags()["alternate_on"], "0")

    def test_the_calendar_under_the_launcher_stops_the_whole_job(self):
        # The launcher waits for the calendar: it must stop too, or the shell never hears of
        # the stop and the terminal is nobody's.
        with th.Terminal() as term:
            self.start_shell(term)
            term.type_text(f"{os.path.join(BIN_DIR, 'tallimo')} {self.directory}/")
            term.send_keys("Enter")
            term.wait_for("for: Thursday, May 7, 2026")
            term.wait_stable()
            term.send_keys("C-z")
            rows = term.wait_until(lambda r: any("Stopped" in line for line in r) and
                                   any(line.rstrip() == PROMPT.rstrip() for line in r),
                                   what="the shell's prompt after the stop")
            self.assertEqual(term.flags()["alternate_on"], "0")
            term.type_text("fg")
            term.send_keys("Enter")
            term.wait_for("for: Thursday, May 7, 2026")
            term.send_keys("Right")
            term.wait_for("for: Friday, May 8, 2026")
            term.send_keys("Escape")
            term.wait_until(lambda r: sum(PROMPT.rstrip() in line for line in r) >= 3,
                            what="the prompt after the launcher ended")


class EightyByTwentyFour(JobControl):
    def test_the_request_shows_the_size_and_the_keys_that_quit(self):
        for program in ("TAL_CAL", "Tal_Sys"):
            for key in ("Escape", "C-c", "M-q"):
                with self.subTest(program=program, key=key), th.Terminal(height=24) as term:
                    argv = [os.path.join(BIN_DIR, program)]
                    if program == "Tal_Sys":
                        argv.append(self.directory)
                    term.start(th.after_enter(argv), cwd=self.directory, faketime=TODAY)
                    term.wait_for(th.AFTER_ENTER)
                    output = os.path.join(term.workdir, "output")
                    term.pipe_output(output)
                    term.send_keys("Enter")
                    rows = term.wait_for("Please enlarge")
                    self.assertEqual(
                        [r.rstrip() for r in rows[:3]],
                        ["Please enlarge the terminal to at least 80 x 25 (it is 80 x 24 now).",
                         "Esc, Ctrl+C or Alt+Q quits.", ""])
                    term.send_keys(key)
                    self.assertEqual(term.wait_for_exit(), 0)
                    term.stop_piping()
                    with open(output, "rb") as f:
                        sent = f.read()
                    # Asked for one more row; tmux keeps its size, so none is given back.
                    self.assertIn(b"\x1b[8;25;80t", sent)
                    self.assertNotIn(b"\x1b[8;24;80t", sent)
                    self.assertEqual(term.flags()["pane_height"], "24")
                    self.assertEqual(term.flags()["alternate_on"], "0")

    test_stopped_the_shell_has_its_screen_and_fg_brings_the_calendar_back = None
    test_the_calendar_under_the_launcher_stops_the_whole_job = None


if __name__ == "__main__":
    th.run_tests(globals(), {"--bin-dir": "BIN_DIR", "--source-dir": "SOURCE_DIR"},
                 needs_faketime=True)
