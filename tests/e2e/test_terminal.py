"""End-to-end tests of the terminal backend, through term_probe in tmux."""

import os
import re
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

PROBE = None
REFERENCE = None

# tmux key name -> (scan, ascii, shift) the probe must report.
KEYS = [
    ("Enter", (28, 13, 0)),
    ("KPEnter", (28, 13, 0)),
    # tmux's keypad in application mode sends the VT100 keypad's sequences, which
    # tmux-256color does not list: with NumLock off they are the keys printed on it.
    ("KP8", (72, 0, 0)),
    ("KP2", (80, 0, 0)),
    ("KP4", (75, 0, 0)),
    ("KP6", (77, 0, 0)),
    ("KP7", (71, 0, 0)),
    ("KP1", (79, 0, 0)),
    ("KP9", (73, 0, 0)),
    ("KP3", (81, 0, 0)),
    ("KP5", (76, 0, 0)),
    ("KP0", (82, 0, 0)),
    ("KP.", (83, 0, 0)),
    ("KP+", (13, ord("+"), 2)),
    ("KP-", (12, ord("-"), 0)),
    ("Escape", (1, 27, 0)),
    ("Tab", (15, 9, 0)),
    ("BTab", (15, 0, 2)),
    ("BSpace", (14, 8, 0)),
    ("Space", (57, 32, 0)),
    ("Up", (72, 0, 0)),
    ("Left", (75, 0, 0)),
    ("Right", (77, 0, 0)),
    ("Down", (80, 0, 0)),
    ("PPage", (73, 0, 0)),
    ("NPage", (81, 0, 0)),
    ("Home", (71, 0, 0)),
    ("End", (79, 0, 0)),
    ("IC", (82, 0, 0)),
    ("DC", (83, 0, 0)),
    ("C-PPage", (132, 0, 4)),
    ("C-NPage", (118, 0, 4)),
    ("C-Left", (115, 0, 4)),
    ("C-Right", (116, 0, 4)),
    ("C-End", (117, 0, 4)),
    *[(f"F{n}", (58 + n, 0, 0)) for n in range(1, 11)],
    ("M-e", (18, 0, 8)),
    ("M-b", (48, 0, 8)),
    ("M-o", (24, 0, 8)),
    ("M-t", (20, 0, 8)),
    ("M-h", (35, 0, 8)),
    ("M-l", (38, 0, 8)),
    ("M-q", (16, 0, 8)),
    ("M-a", (30, 0, 8)),
    ("M-z", (44, 0, 8)),
    *[(f"M-{d}", (120 + (d - 1) % 10, 0, 8)) for d in [1, 2, 3, 4, 5, 6, 7, 8, 9, 0]],
    ("C-d", (32, 4, 4)),
    ("C-a", (30, 1, 4)),
    ("C-c", (70, 0, 4)),
    ("y", (21, ord("y"), 0)),
    ("Y", (21, ord("Y"), 2)),
    ("n", (49, ord("n"), 0)),
    ("N", (49, ord("N"), 2)),
    ("q", (16, ord("q"), 0)),
    ("Q", (16, ord("Q"), 2)),
    ("1", (2, ord("1"), 0)),
    ("0", (11, ord("0"), 0)),
]

# Typed as UTF-8 text: None when the character must be refused.
TEXT = [
    ("é", (86, 130, 0)),
    ("ü", (86, 129, 0)),
    ("£", (86, 156, 0)),
    ("€", (255, 0, 0)),   # not in CP437: a key without a character
    ("中", (255, 0, 0)),
]

REPORT = re.compile(r"^((?:KEY|MOUSE|POINTER|CHILD|CURSOR|CLIPBOARD|BELL|TONE) .*) #(\d+)\s*$")


def last_report(rows):
    match = REPORT.match(rows[24])
    return (match.group(1), int(match.group(2))) if match else (None, 0)


def start_probe(term, *args, env=None):
    term.start([PROBE, *args], env=env)
    return term.wait_for("READY")


class Reports:
    """Waits for the probe's next numbered report after each input."""

    def __init__(self, term):
        self.term = term
        self.count = 0

    def next(self, timeout=5.0):
        want = self.count + 1
        rows = self.term.wait_until(lambda r: last_report(r)[1] >= want, timeout,
                                    f"report #{want}")
        text, number = last_report(rows)
        if number != want:
            raise AssertionError(f"expected report #{want}, got #{number}: {text}")
        self.count = number
        return text

    def none_within(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            text, number = last_report(self.term.screen())
            if number != self.count:
                return text
            time.sleep(0.02)
        return None


def key_text(expected):
    scan, ascii, shift = expected
    return f"KEY scan={scan} ascii={ascii} shift={shift}"


# What tmux draws for the characters of its line-drawing set (shifted out, G1 the VT100's).
LINE_SET = {"q": "─", "x": "│", "l": "┌", "k": "┐", "m": "└", "j": "┘", "t": "├", "u": "┤",
            "v": "┴", "w": "┬", "n": "┼", "a": "▒", "`": "◆", "f": "°", "g": "±", "~": "·",
            "+": "→", ",": "←", "-": "↑", ".": "↓", "0": "█", "h": "░", "y": "≤", "z": "≥",
            "{": "π", "}": "£"}


def line_set_rows(term):
    """The pane's rows with the cells tmux keeps in its line-drawing set shown as it draws
    them (capture-pane marks them with shift-out and shift-in)."""
    text = term.tmux("capture-pane", "-p", "-e", "-N", "-t", "t")
    rows = []
    for line in text.split("\n")[: term.height]:
        row, shifted, i = "", False, 0
        while i < len(line):
            m = re.match(r"\x1b\[[0-9;:?]*[ -/]*[@-~]|\x1b.", line[i:])
            if m:
                i += len(m.group(0))
                continue
            if line[i] in "\x0e\x0f":
                shifted = line[i] == "\x0e"
            else:
                row += LINE_SET.get(line[i], line[i]) if shifted else line[i]
            i += 1
        rows.append(row.ljust(term.width))
    return rows


class KeyDecoding(unittest.TestCase):
    def test_every_key_decodes_to_its_pc_codes(self):
        with th.Terminal() as term:
            start_probe(term, "keys")
            reports = Reports(term)
            for name, expected in KEYS:
                with self.subTest(key=name):
                    term.send_keys(name)
                    self.assertEqual(reports.next(), key_text(expected))

    def test_utf8_characters_arrive_as_cp437_or_are_refused(self):
        with th.Terminal() as term:
            start_probe(term, "keys")
            reports = Reports(term)
            for text, expected in TEXT:
                with self.subTest(text=text):
                    term.type_text(text)
                    if expected is None:
                        # Nothing may be reported; the next key must be the next report.
                        term.type_text("z")
                        self.assertEqual(reports.next(), key_text((44, ord("z"), 0)))
                    else:
                        self.assertEqual(reports.next(), key_text(expected))

    def test_raw_sequences_outside_the_key_tables(self):
        cases = [
            (b"\x1b[A", key_text((72, 0, 0))),         # Up outside keypad mode
            (b"\x1b[3~", key_text((83, 0, 0))),        # Del
            (b"\x1b[99~", None),                       # no such key
            # The VT100 keypad with NumLock off (urxvt, st, tmux), which tmux-256color lacks.
            (b"\x1bOx", key_text((72, 0, 0))),
            (b"\x1bOr", key_text((80, 0, 0))),
            (b"\x1bOt", key_text((75, 0, 0))),
            (b"\x1bOv", key_text((77, 0, 0))),
            (b"\x1bOk", key_text((13, ord("+"), 2))),
            (b"\x1bOc", key_text((116, 0, 4))),        # urxvt's Ctrl+Right
            (b"\x1bOZ", None),                         # no such key: not Alt+O
            (b"\x1b[" + b"1" * 80 + b"m", None),       # too long for any terminal
            (b"\x1b[<0;-2147483648;1M", None),         # a mouse report past any screen
        ]
        with th.Terminal() as term:
            start_probe(term, "keys")
            reports = Reports(term)
            for data, expected in cases:
                with self.subTest(data=data):
                    term.send_bytes(data)
                    if expected is None:
                        term.type_text("z")
                        self.assertEqual(reports.next(), key_text((44, ord("z"), 0)))
                    else:
                        self.assertEqual(reports.next(), expected)

    def test_lone_escape_comes_quickly(self):
        with th.Terminal() as term:
            start_probe(term, "keys")
            reports = Reports(term)
            started = time.monotonic()
            term.send_keys("Escape")
            self.assertEqual(reports.next(), key_text((1, 27, 0)))
            # Polling and tmux round trips included; the backend's own share is about 35 ms.
            self.assertLess(time.monotonic() - started, 0.5)


    def test_escdelay_gives_the_rest_of_a_sequence_its_time(self):
        with th.Terminal() as term:
            start_probe(term, "keys", env={"ESCDELAY": "1500"})
            reports = Reports(term)
            term.send_bytes(b"\x1b")
            time.sleep(0.4)  # a slow link, far past the default delay
            term.send_bytes(b"[A")
            self.assertEqual(reports.next(), key_text((72, 0, 0)))

    def test_a_paste_is_text_and_its_line_ends_blanks(self):
        with th.Terminal() as term:
            start_probe(term, "keys")
            reports = Reports(term)
            term.paste("a\nb\tc\x1a")
            term.type_text("z")
            expected = [key_text(k) for k in [(30, ord("a"), 0), (57, 32, 0), (48, ord("b"), 0),
                                              (57, 32, 0), (46, ord("c"), 0), (44, ord("z"), 0)]]
            rows = term.wait_until(lambda r: last_report(r)[1] >= len(expected),
                                   what="the pasted keys")
            self.assertEqual([re.sub(r" #\d+\s*$", "", r) for r in rows[13:13 + len(expected)]],
                             expected)
            # After the paste Enter is Enter again.
            reports.count = len(expected)
            term.send_keys("Enter")
            self.assertEqual(reports.next(), key_text((28, 13, 0)))


# Bracketed paste and, in an xterm, Meta sent as Esc: asked with the screen and given back
# wherever the screen is.
MODES_ON = b"\x1b[?1036;1039s\x1b[?1036;1039h\x1b[?2004h"
MODES_OFF = b"\x1b[?2004l\x1b[?1036;1039r"


class InputModes(unittest.TestCase):
    def start_piped(self, term, *args):
        """Starts the probe under TERM=xterm-256color with every byte it sends piped to a
        file; returns a function that reads that file once the modes were given back."""
        term.start(th.after_enter([PROBE, *args]), env={"TERM": "xterm-256color"})
        term.wait_for(th.AFTER_ENTER)
        output = os.path.join(term.workdir, "output")
        term.pipe_output(output)
        term.send_keys("Enter")
        term.wait_for("READY")

        def sent():
            def given_back(_):
                data = th.read_file_or_empty(output)
                return MODES_ON in data and data.rfind(MODES_OFF) > data.rfind(MODES_ON)
            try:
                term.wait_until(given_back, timeout=5, what="the modes given back")
            except Exception:  # the assertions below say what came
                pass
            return th.read_file_or_empty(output)
        return sent

    def assert_given_back(self, sent):
        self.assertIn(MODES_ON, sent)
        self.assertGreater(sent.rfind(MODES_OFF), sent.rfind(MODES_ON))

    def test_every_ending_gives_the_modes_back(self):
        endings = [
            ("normal", lambda term: term.send_keys("C-x"), 0),
            ("error", lambda term: term.type_text("E"), 1),
            ("signal", lambda term: os.kill(term.program_pid(), signal.SIGTERM),
             128 + signal.SIGTERM),
        ]
        for name, end, status in endings:
            with self.subTest(ending=name), th.Terminal() as term:
                sent = self.start_piped(term, "colours")
                end(term)
                self.assertEqual(term.wait_for_exit(), status)
                self.assert_given_back(sent())

    def test_a_child_gets_the_terminal_without_them(self):
        with th.Terminal() as term, tempfile.TemporaryDirectory() as directory:
            sent = self.start_piped(term, "child", directory, "/bin/sh", "-c",
                                    "echo CHILD-WAITING; read line")
            term.send_keys("Enter")
            term.wait_for("CHILD-WAITING")
            self.assert_given_back(sent())
            term.send_keys("Enter")
            term.wait_for("CHILD started=1 status=0 #")
            term.send_keys("C-x")
            self.assertEqual(term.wait_for_exit(), 0)


class Mouse(unittest.TestCase):
    def test_click_drag_and_motion_report_cells_and_buttons(self):
        with th.Terminal() as term:
            rows = start_probe(term, "keys")
            self.assertIn("mouse=1", rows[0])
            reports = Reports(term)
            steps = [
                (lambda: term.press(3, 10), "MOUSE press button=1 held=1 cell=3,10"),
                (lambda: term.release(3, 10), "MOUSE release button=1 held=0 cell=3,10"),
                (lambda: term.press(5, 5), "MOUSE press button=1 held=1 cell=5,5"),
                (lambda: term.move(6, 8, held_button=0), "MOUSE move button=0 held=1 cell=6,8"),
                (lambda: term.move(7, 79, held_button=0), "MOUSE move button=0 held=1 cell=7,79"),
                (lambda: term.release(7, 79), "MOUSE release button=1 held=0 cell=7,79"),
                (lambda: term.move(24, 0), "MOUSE move button=0 held=0 cell=24,0"),
                (lambda: term.press(2, 2, button=2), "MOUSE press button=2 held=2 cell=2,2"),
                (lambda: term.release(2, 2, button=2), "MOUSE release button=2 held=0 cell=2,2"),
            ]
            for send, expected in steps:
                with self.subTest(expected=expected):
                    send()
                    self.assertEqual(reports.next(), expected)

    def test_polled_pointer_follows_clicks_deltas_moves_and_limits(self):
        with th.Terminal() as term:
            start_probe(term, "pointer")
            reports = Reports(term)
            steps = [
                (lambda: term.press(3, 10), "POINTER held=1 at=3,10"),
                (lambda: term.release(3, 10), "POINTER held=0 at=3,10"),
                (lambda: term.type_text("m"), "POINTER held=0 at=10,10"),
                # Motion moves the pointer by the distance from the last report (3,10).
                (lambda: term.move(4, 12), "POINTER held=0 at=11,12"),
                (lambda: term.type_text("l"), None),
                (lambda: term.move(24, 79), "POINTER held=0 at=15,30"),
                (lambda: term.press(0, 0), "POINTER held=1 at=5,5"),
            ]
            for send, expected in steps:
                with self.subTest(expected=expected):
                    send()
                    if expected is None:
                        self.assertIsNone(reports.none_within(0.2))
                    else:
                        self.assertEqual(reports.next(), expected)

    def test_mouse_can_be_turned_off(self):
        with th.Terminal() as term:
            rows = start_probe(term, "keys", env={"TALLIMO_MOUSE": "off"})
            self.assertIn("mouse=0", rows[0])
            self.assertEqual(term.flags()["mouse_any_flag"], "0")
            # Reports that come all the same, in either encoding, give no event and no keys.
            reports = Reports(term)
            for data in (b"\x1b[<0;10;5M\x1b[<0;10;5m", b"\x1b[M *%\x1b[M#*%"):
                with self.subTest(data=data):
                    term.send_bytes(data)
                    term.type_text("z")
                    self.assertEqual(reports.next(), key_text((44, ord("z"), 0)))


class Drawing(unittest.TestCase):
    def test_all_colour_combinations_and_blink(self):
        # A terminal of 8 colours shows the bright foregrounds as bold; one of 256 colours or
        # direct colour gets the VGA palette's values (light grey #aaaaaa), one of 88 (no
        # VGA grey among them) its own sixteen.
        cases = [
            ({"TERM": "tmux-256color"}, 16, "\x1b[47m", "5;248m"),
            ({"TERM": "tmux-256color", "COLORTERM": "truecolor"}, 16, "5;248m", "2;170;170;170m"),
            ({"TERM": "rxvt-unicode"}, 16, "5;248m", "\x1b[48;5;7m"),
            ({"TERM": "linux"}, 8, "5;248m", "\x1b[47m"),
        ]
        for env, colours, absent, grey in cases:
            with self.subTest(env=env), th.Terminal() as term:
                rows = start_probe(term, "colours", env=env)
                self.assertIn("mono=0", rows[0])
                raw = term.tmux("capture-pane", "-p", "-e", "-N", "-t", "t")
                self.assertIn(grey, raw)
                self.assertNotIn(absent, raw)
                cells = term.cells()

                def expected(char, foreground, background, blink):
                    if colours == 16:
                        return (char, foreground, background, False, blink)
                    return (char, foreground & 7, background, foreground >= 8, blink)

                for background in range(8):
                    for foreground in range(16):
                        cell = cells[2 + background][4 + foreground * 3]
                        self.assertEqual((cell.char, cell.fg, cell.bg, cell.bold, cell.blink),
                                         expected("X", foreground, background, False),
                                         f"foreground {foreground} background {background}")
                for foreground in range(16):
                    cell = cells[11][4 + foreground * 3]
                    self.assertEqual((cell.char, cell.fg, cell.bg, cell.bold, cell.blink),
                                     expected("B", foreground, 1, True), f"blinking {foreground}")

    def test_no_color_draws_monochrome(self):
        with th.Terminal() as term:
            rows = start_probe(term, "colours", env={"NO_COLOR": "1"})
            self.assertIn("mono=1", rows[0])
            cells = term.cells()
            self.assertEqual({(c.fg, c.bg) for row in cells for c in row}, {(None, None)})
            # Light grey on blue: a background shows as reverse video.
            self.assertTrue(cells[3][4 + 7 * 3].reverse)

    def test_every_cp437_byte_shows_its_glyph(self):
        expected = {}
        with open(REFERENCE, encoding="utf-8") as table:
            for line in table:
                if line.startswith("#"):
                    continue
                byte, code = line.split("\t")[:2]
                expected[int(byte, 16)] = chr(int(code[2:], 16))
        self.assertEqual(len(expected), 256)
        with th.Terminal() as term:
            start_probe(term, "glyphs")
            rows = term.screen()
            for byte in range(256):
                with self.subTest(byte=byte):
                    self.assertEqual(rows[2 + byte // 32][8 + byte % 32], expected[byte])

    def test_an_ascii_locale_gets_lines_from_the_line_set_and_no_eight_bit_byte(self):
        # In the C locale a terminal takes bytes above 0x7F as nothing it can show. xterm's
        # description has a line-drawing set, which tmux draws; tmux's own has the UTF-8
        # flag (U8: the set may be ignored in UTF-8), so plain stand-ins there.
        common = {0x82: "e", 0xE4: "S", 0x41: "A", 0x9C: None, 0xF8: None}
        cases = [
            ("xterm-256color", b"\x1b(0", {0xC4: "─", 0xB3: "│", 0xC9: "┌", 0xCD: "─",
                                             0xBC: "┘", 0xB1: "▒", 0x10: ">", 0x9C: "£",
                                             0xF8: "°"}),
            ("tmux-256color", None, {0xC4: "-", 0xB3: "|", 0xC9: "+", 0xCD: "=", 0xBC: "+",
                                     0xB1: "#", 0x10: ">", 0x9C: "L", 0xF8: "o"}),
        ]
        for term_type, shift, shown in cases:
            with self.subTest(term=term_type), th.Terminal() as term:
                term.start(th.after_enter([PROBE, "glyphs"]),
                           env={"LC_ALL": "C", "TERM": term_type})
                term.wait_for(th.AFTER_ENTER)
                output = os.path.join(term.workdir, "output")
                term.pipe_output(output)
                term.send_keys("Enter")
                term.wait_for("READY")
                rows = line_set_rows(term)
                for byte, glyph in {**common, **shown}.items():
                    self.assertEqual(rows[2 + byte // 32][8 + byte % 32], glyph, byte)
                term.send_keys("C-x")
                self.assertEqual(term.wait_for_exit(), 0)
                term.stop_piping()
                with open(output, "rb") as f:
                    sent = f.read()
                self.assertEqual([b for b in sent if b >= 0x80], [])
                if shift is None:
                    self.assertNotIn(b"\x0e", sent)
                    self.assertNotIn(b"\x1b(0", sent)
                else:
                    self.assertIn(shift, sent)

    def test_a_latin1_locale_reads_its_typed_characters(self):
        with th.Terminal() as term:
            start_probe(term, "keys", env={"LC_ALL": "de_DE.ISO-8859-1"})
            reports = Reports(term)
            for data, expected in ((b"\xe9", (86, 130, 0)), (b"\xfc", (86, 129, 0)),
                                   (b"\xa3", (86, 156, 0))):
                with self.subTest(data=data):
                    term.send_bytes(data)
                    self.assertEqual(reports.next(), key_text(expected))

    def test_control_bytes_in_data_change_only_their_cells(self):
        with th.Terminal() as term:
            start_probe(term, "escape")
            rows = term.screen()
            drawn = {
                4: "←[2J",
                5: "←]52;c;SU5KRUNURUQ=•",
                6: "••←[?1049l←c",
            }
            for row in range(1, 13):
                with self.subTest(row=row):
                    line = [chr(ord("a") + (row + column) % 26) for column in range(80)]
                    if row in drawn:
                        line[10:10 + len(drawn[row])] = list(drawn[row])
                    self.assertEqual(rows[row], "".join(line))
            self.assertTrue(rows[0].startswith("PROBE escape READY"))
            flags = term.flags()
            self.assertEqual(flags["alternate_on"], "1")
            self.assertEqual(flags["pane_height"], "25")
            # A real clipboard write would have filled tmux's buffer (set-clipboard is on),
            # and a real BEL would have raised the bell flag.
            self.assertIsNone(term.buffer())
            self.assertEqual(flags["window_bell_flag"], "0")

    def test_cursor_position_visibility_and_shape(self):
        with th.Terminal() as term:
            start_probe(term, "colours")
            self.assertEqual(term.flags()["cursor_flag"], "0")
            output = os.path.join(term.workdir, "output")
            term.pipe_output(output)
            reports = Reports(term)
            term.type_text("B")
            self.assertEqual(reports.next(), "CURSOR BLOCK")
            flags = term.flags()
            self.assertEqual((flags["cursor_flag"], flags["cursor_x"], flags["cursor_y"]),
                             ("1", "33", "7"))
            term.type_text("u")
            self.assertEqual(reports.next(), "CURSOR UNDERLINE")
            term.type_text("h")
            self.assertEqual(reports.next(), "CURSOR HIDDEN")
            self.assertEqual(term.flags()["cursor_flag"], "0")
            term.stop_piping()
            with open(output, "rb") as f:
                sent = f.read()
            self.assertIn(b"\x1b[1 q", sent)  # blinking block
            self.assertIn(b"\x1b[3 q", sent)  # blinking underline

    def test_small_terminal_asks_to_be_enlarged_then_redraws(self):
        with th.Terminal() as term:
            start_probe(term, "glyphs")
            before = term.screen()
            term.resize(60, 20)
            rows = term.wait_for("Please enlarge the terminal")
            self.assertNotIn("PROBE", "".join(rows))
            term.resize(80, 25)
            term.wait_for("PROBE glyphs READY")
            self.assertEqual(term.screen()[:12], before[:12])

    def test_input_waits_while_the_screen_is_hidden_but_alt_q(self):
        with th.Terminal() as term:
            start_probe(term, "keys")
            reports = Reports(term)
            term.type_text("a")
            reports.next()
            term.wait_stable()
            before = term.screen()
            term.resize(60, 20)
            term.wait_for("Please enlarge the terminal")
            # Keys and clicks on the hidden screen go nowhere.
            term.send_keys("Right", "x", "Enter")
            term.click(5, 5)
            time.sleep(0.3)
            term.resize(80, 25)
            term.wait_until(lambda rows: rows == before, what="the screen as it was")
            self.assertIsNone(reports.none_within(0.3))
            term.type_text("b")
            self.assertIn("ascii=98", reports.next())
            # The ways out reach the program, all as Esc.
            term.resize(60, 20)
            term.wait_for("Please enlarge the terminal")
            for key in ("M-q", "Escape", "C-c"):
                term.send_keys(key)
                time.sleep(0.15)  # apart, so that Esc is not read as Alt with what follows
            time.sleep(0.3)  # read while the screen is still hidden
            term.resize(80, 25)
            want = reports.count + 3
            rows = term.wait_until(lambda r: last_report(r)[1] >= want, what=f"report #{want}")
            self.assertEqual(last_report(rows)[1], want)
            for number in range(want - 2, want + 1):
                self.assertIn(f"KEY scan=1 ascii=27 shift=0 #{number}", [r.rstrip() for r in rows])


class Sound(unittest.TestCase):
    def test_bell_and_tone_reach_the_terminal_and_a_silent_tone_lasts_its_length(self):
        with th.Terminal() as term:
            start_probe(term, "colours")
            reports = Reports(term)
            self.assertEqual(term.flags()["window_bell_flag"], "0")
            term.type_text("b")
            self.assertEqual(reports.next(), "BELL RUNG")
            self.assertEqual(term.flags()["window_bell_flag"], "1")
            before = term.screen()
            # tmux plays no tone: the bell stands for it.
            term.tmux("kill-session", "-C", "-t", "t")
            self.assertEqual(term.flags()["window_bell_flag"], "0")
            time.sleep(0.3)  # past the bell's spacing
            term.type_text("t")
            self.assertEqual(reports.next(), "TONE DONE")
            term.wait_until(lambda _: term.flags()["window_bell_flag"] == "1", what="the bell")
            started = time.monotonic()
            term.type_text("s")
            self.assertEqual(reports.next(), "TONE SILENT DONE")
            self.assertGreaterEqual(time.monotonic() - started, 0.45)
            # Whatever played the tone wrote nothing over the screen.
            self.assertEqual(term.screen()[:12], before[:12])


class Clock(unittest.TestCase):
    def test_the_clock_is_the_systems_and_faketime_fixes_it(self):
        if shutil.which("faketime") is None:
            self.skipTest("faketime is not installed")
        with th.Terminal() as term:
            term.start([PROBE, "keys"], faketime="2026-05-07 09:00:00")
            rows = term.wait_for("READY")
            self.assertIn("now=2026-05-07 09:00", rows[0])
        with th.Terminal() as term:
            before = time.localtime()
            rows = start_probe(term, "keys")
            after = time.localtime()
            shown = {time.strftime("now=%Y-%m-%d %H:%M", t) for t in (before, after)}
            self.assertTrue(any(s in rows[0] for s in shown), rows[0])


class TerminalTypes(unittest.TestCase):
    def test_colour_count_and_unknown_types(self):
        cases = [
            ("vt100", "mono=1"),              # no colours
            ("no-such-terminal", "mono=0"),   # falls back to xterm-256color
            ("xterm-256color", "mono=0"),
        ]
        for term_type, expected in cases:
            with self.subTest(term=term_type), th.Terminal() as term:
                rows = start_probe(term, "keys", env={"TERM": term_type})
                self.assertIn(expected, rows[0])

    def test_an_unknown_or_unset_type_is_said_before_the_fallback(self):
        cases = [
            (["env", "TERM=no-such-terminal", PROBE, "keys"],
             "note: TERM=no-such-terminal is unknown here; "
             "drawing for xterm-256color."),
            (["env", "-u", "TERM", PROBE, "keys"],
             "note: TERM is not set; drawing for xterm-256color."),
        ]
        for argv, note in cases:
            with self.subTest(argv=argv[1]), th.Terminal() as term:
                term.start(argv)
                term.wait_for("READY")
                term.send_keys("C-x")
                self.assertEqual(term.wait_for_exit(), 0)
                rows = term.wait_for("[[exit 0]]")
                self.assertEqual(rows[0].rstrip(), note)
                self.assertEqual(rows[1].rstrip(), "PROBE ENDED")

    def test_a_type_that_cannot_place_the_cursor_stops_with_a_message(self):
        with th.Terminal() as term:
            term.start(th.after_enter([PROBE, "keys"]), env={"TERM": "dumb"})
            term.wait_for(th.AFTER_ENTER)
            output = os.path.join(term.workdir, "output")
            term.pipe_output(output)
            term.send_keys("Enter")
            self.assertEqual(term.wait_for_exit(), 1)
            rows = term.wait_for("[[exit 1]]")
            self.assertEqual(rows[1].rstrip(),
                             "error: the terminal (TERM=dumb) cannot place the cursor; run this "
                             "in a full-screen terminal of at least 80 x 25"[:80])
            term.stop_piping()
            with open(output, "rb") as f:
                self.assertNotIn(b"\x1b", f.read())

    def test_sgr_mouse_reports_where_the_terminal_type_asks_for_them(self):
        with th.Terminal() as term:
            start_probe(term, "keys", env={"TERM": "xterm-256color"})
            self.assertTrue(term.mouse_sgr())
            reports = Reports(term)
            term.press(20, 70)
            self.assertEqual(reports.next(), "MOUSE press button=1 held=1 cell=20,70")
            term.move(21, 71, held_button=0)
            self.assertEqual(reports.next(), "MOUSE move button=0 held=1 cell=21,71")
            term.release(21, 71)
            self.assertEqual(reports.next(), "MOUSE release button=1 held=0 cell=21,71")

    def test_the_wheel_is_its_own_event_in_both_encodings(self):
        # Buttons 4 and 5 of the reports (SGR 64 and 65): never a press or a release.
        for term_type, sgr in (("tmux-256color", False), ("xterm-256color", True)):
            with self.subTest(term=term_type), th.Terminal() as term:
                start_probe(term, "keys", env={"TERM": term_type})
                self.assertEqual(term.mouse_sgr(), sgr)
                reports = Reports(term)
                term.mouse_report(64, 10, 20)
                self.assertEqual(reports.next(), "MOUSE wheel-up button=0 held=0 cell=10,20")
                term.mouse_report(65, 11, 21)
                self.assertEqual(reports.next(), "MOUSE wheel-down button=0 held=0 cell=11,21")
                term.press(12, 22)
                self.assertEqual(reports.next(), "MOUSE press button=1 held=1 cell=12,22")


class Clipboard(unittest.TestCase):
    def test_text_reaches_the_terminal_clipboard(self):
        with th.Terminal() as term:
            start_probe(term, "colours")
            term.type_text("k")
            Reports(term).next()
            self.assertEqual(term.buffer(), "Tallimo über 1°")

    def test_only_where_the_description_says_the_terminal_takes_it(self):
        # screen's description has no Ms; the setting can still ask for it.
        for env, expected in (({"TERM": "screen-256color"}, None),
                              ({"TERM": "screen-256color", "TALLIMO_OSC52": "on"},
                               "Tallimo über 1°")):
            with self.subTest(env=env), th.Terminal() as term:
                start_probe(term, "colours", env=env)
                term.type_text("k")
                Reports(term).next()
                self.assertEqual(term.buffer(), expected)

    def test_clipboard_writes_can_be_turned_off(self):
        with th.Terminal() as term:
            start_probe(term, "colours", env={"TALLIMO_OSC52": "off"})
            term.type_text("k")
            Reports(term).next()
            self.assertIsNone(term.buffer())


def assert_terminal_clean(test, term):
    flags = term.flags()
    test.assertEqual(
        {k: flags[k] for k in ("alternate_on", "cursor_flag", "mouse_any_flag", "keypad_cursor_flag")},
        {"alternate_on": "0", "cursor_flag": "1", "mouse_any_flag": "0", "keypad_cursor_flag": "0"})
    modes = term.terminal_modes().split()
    for mode in ("icanon", "echo", "isig", "icrnl", "opost"):
        test.assertIn(mode, modes)


class Ending(unittest.TestCase):
    def test_normal_end_leaves_a_clean_terminal_and_its_message(self):
        with th.Terminal() as term:
            start_probe(term, "keys")
            term.send_keys("C-x")
            self.assertEqual(term.wait_for_exit(), 0)
            rows = term.wait_for("[[exit 0]]")
            self.assertEqual(rows[0].rstrip(), "PROBE ENDED")
            assert_terminal_clean(self, term)

    def test_message_printed_at_the_end_stays_readable(self):
        with th.Terminal() as term:
            start_probe(term, "colours")
            term.type_text("e")
            self.assertEqual(term.wait_for_exit(), 3)
            rows = term.wait_for("[[exit 3]]")
            self.assertEqual([r.rstrip() for r in rows[:2]], ["PROBE SAYS über £ 5", "SECOND LINE"])
            assert_terminal_clean(self, term)

    def test_errors_exit_and_terminate_leave_a_clean_terminal(self):
        cases = [
            ("E", 1, "error: probe failure"),
            ("X", 4, None),
            ("T", 128 + signal.SIGABRT, None),
        ]
        for key, status, message in cases:
            with self.subTest(key=key), th.Terminal() as term:
                start_probe(term, "colours")
                term.type_text(key)
                self.assertEqual(term.wait_for_exit(), status)
                rows = term.wait_for(f"[[exit {status}]]")
                if message is not None:
                    self.assertEqual(rows[0].rstrip(), message)
                assert_terminal_clean(self, term)

    def test_a_lost_terminal_ends_the_program(self):
        with th.Terminal() as term:
            # Even with hang-ups ignored, a program must not poll a closed terminal for ever.
            term.start(["sh", "-c", f"trap '' HUP; exec {PROBE} keys"])
            term.wait_for("READY")
            self.assertFalse(term.program_outlives_its_terminal(),
                             "the program kept running without its terminal")

    def test_fatal_signals_leave_a_clean_terminal(self):
        for name in ("SIGTERM", "SIGHUP", "SIGINT", "SIGQUIT", "SIGSEGV"):
            number = getattr(signal, name)
            with self.subTest(signal=name), th.Terminal() as term:
                start_probe(term, "colours")
                os.kill(term.program_pid(), number)
                self.assertEqual(term.wait_for_exit(), 128 + number)
                assert_terminal_clean(self, term)


class ChildProgram(unittest.TestCase):
    def test_child_gets_the_terminal_and_the_screen_comes_back(self):
        with th.Terminal() as term, tempfile.TemporaryDirectory() as directory:
            # ls, a process of its own, lists the shell's descriptors straight to the terminal.
            script = ('printf "CHILD IN %s\\n" "$PWD"; printf "FDS "; ls -m /proc/$$/fd; '
                      'echo CHILD-WAITING; read line; echo "got $line"; exit 5')
            start_probe(term, "child", directory, "/bin/sh", "-c", script)
            before = term.screen()
            self.assertIn("PARENT SCREEN ╔══╗", before[3])
            term.send_keys("Enter")
            rows = term.wait_for("CHILD-WAITING")
            text = "\n".join(rows)
            self.assertIn(f"CHILD IN {os.path.realpath(directory)}", text)
            self.assertRegex(text, r"FDS 0, 1, 2 *\n")
            flags = term.flags()
            self.assertEqual((flags["alternate_on"], flags["mouse_any_flag"]), ("0", "0"))
            modes = term.tmux("display", "-p", "-t", "t", "#{pane_tty}").strip()
            self.assertTrue(modes.startswith("/dev/"))
            term.type_text("hello")
            term.send_keys("Enter")
            # A child that failed keeps its last words on the screen until a key.
            rows = term.wait_for("sh ended with status 5. Press any key to go back.")
            self.assertIn("got hello", "\n".join(rows))
            term.send_keys("Space")
            rows = term.wait_for("CHILD started=1 status=5 #")
            self.assertEqual(rows[:12], before[:12])
            flags = term.flags()
            self.assertEqual((flags["alternate_on"], flags["mouse_any_flag"]), ("1", "1"))
            # The parent reads keys again.
            term.send_keys("C-x")
            self.assertEqual(term.wait_for_exit(), 0)

    def test_a_program_that_cannot_start_is_reported(self):
        cases = [
            ("/nope", None, "cannot start /nope: No such file or directory"),
            ("/bin/true", "/nodir", "cannot change to directory /nodir: No such file or directory"),
        ]
        for program, directory, error in cases:
            with self.subTest(program=program, directory=directory), th.Terminal() as term:
                start_probe(term, "child", directory or term.workdir, program)
                before = term.screen()
                term.send_keys("Enter")
                rows = term.wait_for("CHILD started=0")
                # The report row holds 80 characters.
                self.assertIn(f"CHILD started=0 status=0 {error}"[:80], rows[24])
                self.assertEqual(rows[:12], before[:12])


class ResizeRequest(unittest.TestCase):
    def test_a_terminal_that_takes_the_request_grows_and_gets_its_size_back(self):
        for ending in ("Ctrl+X", "SIGTERM"):
            with self.subTest(ending=ending):
                self.grow_and_end(ending)

    def grow_and_end(self, ending):
        # A pseudo-terminal of 80 x 24 whose "terminal" does what xterm does with the
        # request: it sets the size, and the program hears of it as from any resize.
        import fcntl
        import pty
        import select
        import struct
        import termios

        def set_size(fd, rows, columns):
            fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

        pid, master = pty.fork()
        if pid == 0:
            os.environ["TERM"] = "xterm-256color"
            os.execv(PROBE, [PROBE, "keys"])
        set_size(master, 24, 80)
        sent = b""
        deadline = time.monotonic() + 10
        status = None
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    break
                if not data:
                    break
                before = sent
                sent += data
                if b"\x1b[8;25;80t" in sent and b"\x1b[8;25;80t" not in before:
                    set_size(master, 25, 80)
                if b"READY" in data:
                    if ending == "SIGTERM":
                        os.kill(pid, signal.SIGTERM)
                    else:
                        os.write(master, b"\x18")  # Ctrl+X ends the probe
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                break
        else:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            self.fail("the probe did not end: " + repr(sent[-300:]))
        # What the probe wrote before it ended may still wait in the pseudo-terminal.
        while select.select([master], [], [], 1)[0]:
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            if not data:
                break
            sent += data
        os.close(master)
        self.assertIn(b"\x1b[8;25;80t", sent)
        # The screen itself, not the enlarge request, once the terminal had grown.
        self.assertIn(b"READY", sent)
        # Given back as the screen is left, before the end's message; on a signal last.
        end = b"PROBE ENDED\r\n" if ending == "Ctrl+X" else b""
        self.assertTrue(sent.endswith(b"\x1b[?1049l\x1b[23;0;0t\x1b[8;24;80t" + end),
                        repr(sent[-200:]))


class NoTerminal(unittest.TestCase):
    def test_without_a_terminal_the_program_says_so_and_fails(self):
        import subprocess
        result = subprocess.run([PROBE, "keys"], stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=10)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr,
                         "error: no terminal: standard input and output must be a terminal\n")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


class Performance(unittest.TestCase):
    def test_waiting_program_uses_almost_no_cpu(self):
        # "keys" blocks in NextEvent; "pointer" polls as the calendar does, one tick at a time.
        modes = ["keys", "pointer"]
        with th.Terminal() as first, th.Terminal() as second:
            terminals = dict(zip(modes, [first, second]))
            pids = {}
            for mode, term in terminals.items():
                start_probe(term, mode)
                pids[mode] = term.program_pid()
            ticks_per_second = os.sysconf("SC_CLK_TCK")
            before = {mode: cpu_ticks(pid) for mode, pid in pids.items()}
            started = time.monotonic()
            time.sleep(10)  # the measurement window itself, not a wait for the screen
            elapsed = time.monotonic() - started
            for mode, pid in pids.items():
                with self.subTest(mode=mode):
                    share = (cpu_ticks(pid) - before[mode]) / ticks_per_second / elapsed
                    print(f"\nidle CPU share over 10 s ({mode}): {share * 100:.2f}% of a core",
                          file=sys.stderr)
                    self.assertLess(share, 0.01)

    def test_changing_one_cell_sends_only_a_few_bytes(self):
        with th.Terminal() as term:
            start_probe(term, "colours")
            output = os.path.join(term.workdir, "output")
            term.pipe_output(output)
            sizes = []
            for change in ("Q", "R", "Q"):
                start = os.path.getsize(output) if os.path.exists(output) else 0
                term.type_text("x")
                term.wait_until(lambda rows, c=change: rows[1][40] == c, what=f"cell shows {change}")
                size = start
                for _ in range(200):  # until tmux has passed on everything it was sent
                    time.sleep(0.02)
                    now = os.path.getsize(output) if os.path.exists(output) else 0
                    if now == size and now > start:
                        break
                    size = now
                sizes.append(size - start)
            print(f"\nbytes sent per one-cell change: {sizes}", file=sys.stderr)
            for sent in sizes:
                self.assertLessEqual(sent, 40)


if __name__ == "__main__":
    th.run_tests(globals(), {"--probe": "PROBE", "--reference": "REFERENCE"})
