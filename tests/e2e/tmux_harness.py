"""Run programs in a real terminal for end-to-end tests: tmux on a private socket.

Each Terminal is its own tmux server (tmux -L <unique name> -f /dev/null): 80 x 25, status
line off, escape-time 10, TERM=tmux-256color in the pane, LANG=C.UTF-8. The program runs under
a small shell wrapper that, when the program ends, records its exit status and the terminal
modes (stty -a) and shows "[[exit N]]", so a test can check the terminal it left behind.
Every wait polls the screen with a time limit; the server is always killed.

    import tmux_harness as th

    with th.Terminal() as term:
        term.start(["/path/TAL_CAL"], cwd=data_dir, faketime="2026-05-07 09:00:00")
        term.wait_for("Tallimo System")          # text anywhere on the screen
        term.wait_stable()                       # no change for 0.2 s
        term.send_keys("Down", "Enter", "M-e")   # tmux key names (checked, see KEY_NAMES)
        term.type_text("Birthday")               # literal text
        term.click(4, 10)                        # 0-based row and column
        rows = term.screen()                     # 25 strings of 80 characters
        cell = term.cells()[3][64]               # th.Cell: char, fg, bg, bold, blink, reverse
        term.wait_for_exit()                     # the exit status once the program has ended

Colours in Cell are PC colour numbers 0-15 (1 blue, 4 red, ...), from the sixteen ANSI colours
or the VGA palette's values in 256 or direct colour, or None for the terminal's default. Tests that need tmux call th.require_tmux() (it exits with 77, ctest's "skipped",
when tmux is missing).
"""

import atexit
import glob
import itertools
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

WIDTH = 80
HEIGHT = 25

# The send-keys names the programs' keys need; an unknown name would be typed as text, so a
# misspelt key would fail silently. Single characters, C-x and M-x are accepted as well.
KEY_NAMES = {
    "Enter", "Escape", "Tab", "BTab", "BSpace", "Space", "Up", "Down", "Left", "Right",
    "PPage", "NPage", "Home", "End", "IC", "DC", "KPEnter",
    "KP0", "KP1", "KP2", "KP3", "KP4", "KP5", "KP6", "KP7", "KP8", "KP9", "KP+", "KP-", "KP.",
    "C-PPage", "C-NPage", "C-Left", "C-Right", "C-End", "C-Home", "C-Up", "C-Down",
    "S-Left", "S-Right", "S-Up", "S-Down",
} | {f"F{n}" for n in range(1, 13)}

_counter = itertools.count()
# Servers still running, killed at interpreter exit too (a test that dies half way, or the
# runner's SIGTERM, must not leave tmux servers behind).
_live = set()


def _close_all():
    for terminal in list(_live):
        terminal.close()


atexit.register(_close_all)
if signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))


def require_tmux():
    if shutil.which("tmux") is None:
        print("tmux is not installed: skipping", file=sys.stderr)
        sys.exit(77)


def _libfaketime():
    """Path of the faketime preload library, or None."""
    for pattern in ("/usr/lib/*/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1",
                    "/usr/local/lib/faketime/libfaketime.so.1"):
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    return None


def _remove_stale_faketime_files():
    """libfaketime keeps a semaphore and shared memory named after the process id, and a
    process killed with its tmux server leaves them behind; a later process that gets the
    same id would then fail to start. Removes those of processes that no longer run."""
    for path in glob.glob("/dev/shm/faketime_shm_*") + glob.glob("/dev/shm/sem.faketime_sem_*"):
        pid = path.rsplit("_", 1)[1]
        if pid.isdigit() and not os.path.exists(f"/proc/{pid}"):
            try:
                os.unlink(path)
            except OSError:
                pass


def run_tests(module_globals, paths, needs_faketime=False):
    """The main() of a test file: reads the command-line options in `paths` (option name ->
    name of the module global that receives the path, made absolute), then runs the file's
    unittest cases; any other arguments go to unittest. Exits with 77 (ctest's "skipped")
    when tmux, or faketime where the tests need it, is missing."""
    import argparse
    import unittest

    parser = argparse.ArgumentParser()
    for option in paths:
        parser.add_argument(option, required=True)
    args, rest = parser.parse_known_args()
    for option, name in paths.items():
        module_globals[name] = os.path.abspath(getattr(args, option.lstrip("-").replace("-", "_")))
    require_tmux()
    if needs_faketime and shutil.which("faketime") is None:
        print("faketime is not installed: skipping", file=sys.stderr)
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


AFTER_ENTER = "(waiting for Enter)"


def after_enter(argv):
    """argv that shows AFTER_ENTER and starts only once Enter is pressed (not echoed), so
    that a test can pipe the pane's output first and see every byte the program sends."""
    return ["sh", "-c", f'stty -echo; echo "{AFTER_ENTER}"; read x; stty echo; exec "$@"',
            "sh", *argv]


def read_file_or_empty(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def process_alive(pid):
    """The process exists and is not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def julian_day_number(year, month, day):
    """The day number the event file's first field holds (Gregorian, full year)."""
    a = (14 - month) // 12
    y = year + 4800 - a
    m = month + 12 * a - 3
    return day + (153 * m + 2) // 5 + 365 * y + y // 4 - y // 100 + y // 400 - 32045


def event_line(month, day, year, number, title, detail):
    """One event file line in CP437 with CR LF; `detail` uses "\u00a1" for the separator."""
    return (f'{julian_day_number(year, month, day)},{month},{day},{year},{number},'
            f'"{title}","{detail}"\r\n').encode("cp437")


def _check_key_name(name):
    if name in KEY_NAMES or len(name) == 1:
        return
    if re.fullmatch(r"[CM]-.", name) or re.fullmatch(r"C-M-.", name):
        return
    raise ValueError(f"unknown tmux key name {name!r}")


@dataclass(frozen=True)
class Cell:
    char: str
    fg: object = None  # PC colour 0-15, or None for the terminal default
    bg: object = None
    bold: bool = False
    blink: bool = False
    reverse: bool = False


# ANSI colour order (black red green yellow blue magenta cyan white) to PC order.
_ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


# The programs draw the sixteen colours with the VGA palette's values where the terminal
# takes 256 colours (the nearest of them) or direct colour: PC colour 0-15 in PC order.
_VGA_256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
_VGA_RGB = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
            (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
            (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]


def _pc_colour(ansi_index):
    if ansi_index < 8:
        return _ANSI_TO_PC[ansi_index]
    if ansi_index < 16:
        return _ANSI_TO_PC[ansi_index - 8] + 8
    if ansi_index in _VGA_256:
        return _VGA_256.index(ansi_index)
    return ("256", ansi_index)  # any other colour: equal to no PC colour


def parse_escaped_capture(text, width=WIDTH):
    """Rows of Cells from `capture-pane -e` output. SGR state carries across lines."""
    state = {"fg": None, "bg": None, "bold": False, "blink": False, "reverse": False}
    rows = []
    for line in text.split("\n"):
        row = []
        i = 0
        while i < len(line):
            ch = line[i]
            if ch == "\x1b":
                m = re.match(r"\x1b\[([0-9;:]*)m", line[i:])
                if not m:
                    # Other sequences (none expected) are skipped up to their final byte.
                    m = re.match(r"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b.", line[i:])
                    i += len(m.group(0)) if m else 1
                    continue
                _apply_sgr(state, m.group(1))
                i += len(m.group(0))
                continue
            row.append(Cell(ch, state["fg"], state["bg"], state["bold"], state["blink"], state["reverse"]))
            i += 1
        while len(row) < width:
            row.append(Cell(" ", state["fg"], state["bg"], state["bold"], state["blink"], state["reverse"]))
        rows.append(row)
    return rows


def _apply_sgr(state, params):
    codes = [int(p) if p else 0 for p in re.split(r"[;:]", params)] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state.update(fg=None, bg=None, bold=False, blink=False, reverse=False)
        elif c == 1:
            state["bold"] = True
        elif c == 5:
            state["blink"] = True
        elif c == 7:
            state["reverse"] = True
        elif c == 22:
            state["bold"] = False
        elif c == 25:
            state["blink"] = False
        elif c == 27:
            state["reverse"] = False
        elif 30 <= c <= 37:
            state["fg"] = _pc_colour(c - 30)
        elif 90 <= c <= 97:
            state["fg"] = _pc_colour(c - 90 + 8)
        elif 40 <= c <= 47:
            state["bg"] = _pc_colour(c - 40)
        elif 100 <= c <= 107:
            state["bg"] = _pc_colour(c - 100 + 8)
        elif c == 39:
            state["fg"] = None
        elif c == 49:
            state["bg"] = None
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            state["fg" if c == 38 else "bg"] = _pc_colour(codes[i + 2])
            i += 2
        elif c in (38, 48) and i + 4 < len(codes) and codes[i + 1] == 2:
            rgb = tuple(codes[i + 2:i + 5])
            state["fg" if c == 38 else "bg"] = _VGA_RGB.index(rgb) if rgb in _VGA_RGB else rgb
            i += 4
        i += 1


class Terminal:
    """One private tmux server with one pane running the program under test."""

    def __init__(self, width=WIDTH, height=HEIGHT):
        self.width = width
        self.height = height
        self.socket = f"tallimo-e2e-{os.getpid()}-{next(_counter)}"
        self.workdir = tempfile.mkdtemp(prefix="tallimo-e2e-")
        self.status_file = os.path.join(self.workdir, "exit-status")
        self.stty_file = os.path.join(self.workdir, "stty")
        self.started = False

    # --- life cycle

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.started:
            subprocess.run(self._tmux("kill-server"), capture_output=True, timeout=10)
            self.started = False
            socket_dir = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}")
            try:
                os.unlink(os.path.join(socket_dir, self.socket))
            except OSError:
                pass
        _live.discard(self)
        shutil.rmtree(self.workdir, ignore_errors=True)

    def _tmux(self, *args):
        return ["tmux", "-L", self.socket, "-f", "/dev/null", *args]

    def tmux(self, *args, check=True):
        """Runs one tmux command against this server; returns its standard output."""
        result = subprocess.run(self._tmux(*args), capture_output=True, text=True, timeout=20)
        if check and result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def start(self, argv, cwd=None, env=None, faketime=None):
        """Starts argv in the pane, in `cwd` (default: the harness's own temporary
        directory), with extra environment `env`, and the clock fixed by `faketime` (a
        faketime date text such as "2026-05-07 09:00:00")."""
        if faketime is not None:
            # The library itself, not the faketime wrapper: the wrapper keeps a semaphore
            # and shared memory named by its process id, which a killed tmux server leaves
            # behind, and a later wrapper given the same id then refuses to start.
            _remove_stale_faketime_files()
            library = _libfaketime()
            if library is not None:
                env = {**(env or {}), "LD_PRELOAD": library, "FAKETIME": "@" + faketime}
            elif shutil.which("faketime") is not None:
                argv = ["faketime", faketime, *argv]
            else:
                raise RuntimeError("faketime is not installed")
        if env:
            # Through env(1): tmux sets TERM in the pane itself, whatever -e says.
            argv = ["env", *[f"{k}={v}" for k, v in env.items()], *argv]
        cwd = cwd or self.workdir
        wrapper = (
            'cd "$1" || exit 1; shift; "$@"; status=$?; '
            f'stty -a > {shlex.quote(self.stty_file)} 2>&1; '
            f'echo "$status" > {shlex.quote(self.status_file)}; '
            'printf "\\n[[exit %s]]\\n" "$status"; exec sleep 600'
        )
        command = shlex.join(["sh", "-c", wrapper, "sh", cwd, *argv])
        server_env = {k: v for k, v in os.environ.items()
                      if k not in ("TMUX", "NO_COLOR") and not k.startswith("TALLIMO_")}
        server_env["LANG"] = "C.UTF-8"
        environment = ["-e", "LANG=C.UTF-8"]
        args = self._tmux(
            "start-server", ";",
            "set", "-s", "exit-empty", "off", ";",
            "set", "-s", "escape-time", "10", ";",
            "set", "-s", "set-clipboard", "on", ";",
            "set", "-g", "default-terminal", "tmux-256color", ";",
            "set", "-g", "status", "off", ";",
            "set", "-g", "history-limit", "0", ";",
            "new-session", "-d", "-s", "t", "-x", str(self.width), "-y", str(self.height),
            *environment, command,
        )
        _live.add(self)
        result = subprocess.run(args, capture_output=True, text=True, timeout=20, env=server_env)
        self.started = True
        if result.returncode != 0:
            raise RuntimeError(f"tmux could not start: {result.stderr.strip()}")

    # --- input

    def send_keys(self, *names):
        for name in names:
            _check_key_name(name)
        self.tmux("send-keys", "-t", "t", *names)

    def type_text(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def send_bytes(self, data):
        self.tmux("send-keys", "-t", "t", "-H", *[f"{b:02x}" for b in data])

    def paste(self, text):
        """Pastes `text` as tmux does: its line feeds as carriage returns, inside the paste
        brackets where the program asked for them."""
        self.tmux("set-buffer", "-b", "paste", text)
        self.tmux("paste-buffer", "-p", "-d", "-b", "paste", "-t", "t")

    def mouse_sgr(self):
        return self.flags()["mouse_sgr_flag"] == "1"

    def mouse_report(self, code, row, column, release=False):
        """Sends one xterm mouse report (button code as xterm numbers it: 0 left, 1 middle,
        2 right, +32 for motion, 3 for a release in the old encoding) at a 0-based cell, in
        the encoding the pane asked for."""
        if self.mouse_sgr():
            data = f"\x1b[<{code};{column + 1};{row + 1}{'m' if release else 'M'}".encode()
        else:
            if release:
                code = 3
            data = b"\x1b[M" + bytes([32 + code, 33 + column, 33 + row])
        self.send_bytes(data)

    def press(self, row, column, button=0):
        self.mouse_report(button, row, column)

    def release(self, row, column, button=0):
        self.mouse_report(button, row, column, release=True)

    def move(self, row, column, held_button=None):
        self.mouse_report(32 + (3 if held_button is None else held_button), row, column)

    def click(self, row, column, button=0):
        self.press(row, column, button)
        self.release(row, column, button)

    # --- output

    def screen(self):
        """The pane as `height` strings of `width` characters."""
        text = self.tmux("capture-pane", "-p", "-N", "-t", "t")
        rows = text.split("\n")[: self.height]
        rows += [""] * (self.height - len(rows))
        return [r.ljust(self.width)[: self.width] for r in rows]

    def cells(self):
        """The pane as rows of Cells with their colours."""
        text = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "t")
        rows = parse_escaped_capture(text, self.width)[: self.height]
        return [r[: self.width] for r in rows]

    def flags(self):
        """tmux's view of the pane's modes: alternate_on, cursor_flag, cursor_x, cursor_y,
        mouse_any_flag, mouse_sgr_flag, keypad_cursor_flag, keypad_flag, pane_pid ..."""
        names = ["pane_pid", "alternate_on", "cursor_flag", "cursor_x", "cursor_y",
                 "mouse_any_flag", "mouse_all_flag", "mouse_sgr_flag", "mouse_standard_flag",
                 "keypad_cursor_flag", "keypad_flag", "pane_width", "pane_height",
                 "window_bell_flag"]
        out = self.tmux("display", "-p", "-t", "t", " ".join("#{%s}" % n for n in names))
        return dict(zip(names, out.split()))

    def wait_until(self, predicate, timeout=10.0, what="condition"):
        """Polls the screen until predicate(rows) is true; returns the rows."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.screen()
            if predicate(rows):
                return rows
            if time.monotonic() > deadline:
                raise TimeoutError(f"timed out waiting for {what}; screen:\n" + "\n".join(rows))
            time.sleep(0.02)

    def wait_for(self, text, timeout=10.0):
        return self.wait_until(lambda rows: any(text in r for r in rows), timeout, repr(text))

    def wait_stable(self, quiet=0.2, timeout=10.0):
        """Waits until the screen has not changed for `quiet` seconds; returns the rows."""
        deadline = time.monotonic() + timeout
        rows = self.screen()
        since = time.monotonic()
        while time.monotonic() - since < quiet:
            if time.monotonic() > deadline:
                raise TimeoutError("screen did not settle:\n" + "\n".join(rows))
            time.sleep(0.02)
            now = self.screen()
            if now != rows:
                rows, since = now, time.monotonic()
        return rows

    def wait_for_exit(self, timeout=10.0):
        """Waits until the program has ended; returns its exit status."""
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.status_file) or os.path.getsize(self.status_file) == 0:
            if time.monotonic() > deadline:
                raise TimeoutError("program did not end; screen:\n" + "\n".join(self.screen()))
            time.sleep(0.02)
        with open(self.status_file) as f:
            return int(f.read().strip())

    def terminal_modes(self):
        """`stty -a` as the program left the terminal (after wait_for_exit)."""
        with open(self.stty_file) as f:
            return f.read()

    def program_pid(self):
        """The process id of the program (the wrapper shell's child)."""
        shell = int(self.flags()["pane_pid"])
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                with open(f"/proc/{shell}/task/{shell}/children") as f:
                    children = f.read().split()
            except FileNotFoundError:
                children = []
            if children:
                return int(children[0])
            time.sleep(0.02)
        raise RuntimeError("program process not found")

    def type_yearly_birthday(self, title, notice_days):
        """On the calendar's panel row being edited: the title, Birthday (the first of the type
        list), the notice days and Yearly (one down the notify list), not yet saved. A title
        of None leaves the title field as it is."""
        if title is not None:
            self.type_text(title)
        self.send_keys("Tab", "F2")
        self.wait_for(" TYPE ")
        self.send_keys("Enter")
        self.wait_until(lambda rows: "Birthday" in rows[19], what="type chosen")
        self.send_keys("Tab")
        self.type_text(notice_days)
        self.send_keys("Tab", "F2")
        self.wait_for(" NOTIFY ")
        self.send_keys("Down", "Enter")
        self.wait_until(lambda rows: "Yearly" in rows[19], what="notify chosen")

    def program_outlives_its_terminal(self, seconds=5):
        """Closes the pane and waits for the program to end; True (after killing it) when it
        was still running `seconds` later."""
        pid = self.program_pid()
        self.tmux("kill-pane", "-t", "t")
        deadline = time.monotonic() + seconds
        while process_alive(pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        alive = process_alive(pid)
        if alive:
            os.kill(pid, signal.SIGKILL)
        return alive

    def pipe_output(self, path):
        """Appends everything the program writes to the terminal from now on to `path`."""
        self.tmux("pipe-pane", "-t", "t", "-O", f"cat >> {shlex.quote(path)}")

    def stop_piping(self):
        self.tmux("pipe-pane", "-t", "t")

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "t", "-x", str(width), "-y", str(height))

    def buffer(self):
        """tmux's paste buffer (set by a clipboard write), or None when there is none."""
        result = subprocess.run(self._tmux("show-buffer"), capture_output=True, timeout=10)
        return result.stdout.decode("utf-8") if result.returncode == 0 else None
