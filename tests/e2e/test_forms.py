"""End-to-end test of the forms facility: forms_demo, a window with every kind of control,
drawn in a real terminal (tmux) and answering keys and clicks."""

import argparse
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

DEMO = None


def status(rows):
    return rows[1][2:60].rstrip()


def focus(rows):
    return rows[22][2:40].rstrip()


class FormsInATerminal(unittest.TestCase):
    def wait_status(self, term, text):
        return term.wait_until(lambda rows: status(rows) == "Status: " + text, 5.0,
                               f"status {text!r}")

    def wait_focus(self, term, name):
        return term.wait_until(lambda rows: focus(rows) == "Focus: " + name, 5.0,
                               f"focus on {name}")

    def test_every_control_draws_and_answers_keys_and_clicks(self):
        with th.Terminal() as term:
            term.start([DEMO])
            rows = term.wait_for("Forms Demo")
            rows = self.wait_focus(term, "CmdNext")

            # Drawing: border and caption, button faces, choices, frame caption, list,
            # picture box contents, scroll bar arrows.
            self.assertEqual(rows[0][0], "┌")
            self.assertIn(" Forms Demo ", rows[0])
            self.assertEqual(rows[3][3:17], "╔════════════╗")  # the focused 3-row button
            self.assertEqual(rows[4][3:17], "║    Next    ║")
            self.assertEqual(rows[3][19:32], "[  Message  ]")
            self.assertEqual(rows[7][3:13], "┌ Choice ─")
            self.assertEqual(rows[8][5:14], "(•) Alpha")
            self.assertEqual(rows[9][5:13], "( ) Beta")
            self.assertEqual(rows[12][3:11], "[ ] Flag")
            self.assertEqual(rows[15][27:33], "Apple ")
            self.assertEqual(rows[16][27:33], "Banana")
            self.assertEqual(rows[3][53:64], "Picture box")
            self.assertEqual(rows[5][55:64], "kept text")
            self.assertEqual(rows[11][53], "▲")
            self.assertEqual(rows[18][53], "▼")
            self.assertEqual(rows[20][26], "◄")
            self.assertEqual(rows[8][49], "▲")  # the text box's own bar
            cells = term.cells()
            self.assertEqual(cells[3][53].bg, 3)   # picture box colours
            self.assertEqual(cells[5][55].fg, 11)
            self.assertEqual(cells[23][70].bg, 7)  # the form
            self.assertEqual((cells[18][3].fg, cells[18][3].bg), (4, 14))  # a bright background
            self.assertFalse(cells[18][3].blink)

            # Keys: Tab order, access keys, Space, typing.
            term.send_keys("Tab")
            self.wait_focus(term, "CmdMessage")
            term.send_keys("BTab")
            self.wait_focus(term, "CmdNext")
            term.send_keys("M-n")
            self.wait_status(term, "clicked Next")
            term.send_keys("M-f")
            rows = self.wait_status(term, "check 1")
            self.assertEqual(rows[12][3:11], "[X] Flag")
            term.send_keys("Space")
            self.wait_status(term, "check 0")
            term.send_keys("Tab")
            self.wait_focus(term, "TxtName")
            term.type_text("Hi")
            rows = self.wait_status(term, "text Hi")
            self.assertEqual(rows[15][4:6], "Hi")

            # Clicks: an option button, a double-click in the list, the scroll bar, the
            # picture box.
            term.click(9, 6)
            rows = self.wait_status(term, "option Beta")
            self.assertEqual(rows[9][5:13], "(•) Beta")
            self.assertEqual(rows[8][5:14], "( ) Alpha")
            term.click(16, 28)
            term.click(16, 28)
            self.wait_status(term, "chosen Banana")
            term.click(18, 53)
            self.wait_status(term, "scroll 1")
            term.click(17, 53)  # the track below the thumb: a page
            self.wait_status(term, "scroll 6")
            term.click(20, 55)
            self.wait_status(term, "hscroll 1")
            term.click(5, 56)
            self.wait_status(term, "mouse 3,2")

            # The message box: modal, centred, OK by Enter.
            term.send_keys("M-m")
            rows = term.wait_for("Hello from the box")
            self.assertTrue(any(" Demo " in row for row in rows))
            term.send_keys("Enter")
            rows = self.wait_status(term, "message returned")
            self.assertFalse(any("Hello from the box" in row for row in rows))

            term.send_keys("M-q")
            self.assertEqual(term.wait_for_exit(), 0)


def main():
    global DEMO
    parser = argparse.ArgumentParser()
    parser.add_argument("--demo", required=True)
    args, rest = parser.parse_known_args()
    DEMO = os.path.abspath(args.demo)
    th.require_tmux()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
