#!/usr/bin/env python3
"""CPU share of each program while it waits for input, over 10 s in each waiting state.

Runs the built programs in tmux (tests/e2e/tmux_harness.py) on a data directory of 500
generated events, brings each into one waiting state, and reads the process's CPU time from
/proc before and after the window. Prints one line per state.

Then holds the left button on the calendar's next-month arrow (a press reported without its
release) for the same time and prints the repeat rate, read from the month the screen shows
at the start and the end of the window, and the CPU share meanwhile: a repeat that waits for
its next tick costs little more than waiting; one that polls costs a whole core.

    bench/idle_cpu.py --build BUILD_DIR [--seconds 10]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import tmux_harness as th  # noqa: E402

FAKE_NOW = "2026-12-22 09:00:00"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def set_command_word(directory, word):
    path = os.path.join(directory, "Tal_Opt.dat")
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[1] = word.encode()
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))


MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]
MONTH_HEADER = re.compile(r"\b(" + "|".join(MONTHS) + r")\s+(\d{4})\b")
NEXT_MONTH_ARROW = (14, 37)  # row, column (0-based) of the month view's next-month arrow


def shown_month(term):
    """The month the month view shows, counted in months from year 0."""
    for row in term.screen()[:6]:
        found = MONTH_HEADER.search(row)
        if found:
            return int(found.group(2)) * 12 + MONTHS.index(found.group(1))
    raise RuntimeError("no month header on the screen:\n" + "\n".join(term.screen()))


def held_arrow(build, data, seconds):
    """Steps per second and CPU share while the button is held on the next-month arrow."""
    with th.Terminal() as term:
        term.start([os.path.join(build, "src", "programs", "TAL_CAL")], cwd=data,
                   faketime=FAKE_NOW)
        term.wait_for("Event for:")
        term.wait_stable(quiet=0.3)
        pid = term.program_pid()
        term.press(*NEXT_MONTH_ARROW)
        time.sleep(1.0)  # past the delay before the first repeat
        first = shown_month(term)
        before = cpu_seconds(pid)
        started = time.monotonic()
        time.sleep(seconds)
        last = shown_month(term)
        elapsed = time.monotonic() - started
        share = (cpu_seconds(pid) - before) / elapsed
        term.release(*NEXT_MONTH_ARROW)
        return (last - first) / elapsed, share


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = os.path.join(build, "src", "programs")
    calendar = [os.path.join(programs, "TAL_CAL")]

    # (name, command, command word, keys, text to wait for once the keys are in)
    states = [
        ("month view", calendar, "", [], "Event for:"),
        ("event editor", calendar, "", ["Enter"], "<F10=Save>"),
        ("list picker", calendar, "", ["Enter", "Tab", "F2"], " TYPE "),
        ("event list", calendar, "", ["M-l"], "Start Date"),
        ("big calendar", calendar, "", ["M-b"], "Line:"),
        ("notice window", None, "", [], "Event: 1 of"),
        ("Options window", None, "OPTIONS", [], None),
        ("help window", None, "HELP", [], None),
    ]
    with tempfile.TemporaryDirectory(prefix="tallimo-idle-") as data:
        subprocess.run([os.path.join(build, "bench", "make_events"), "500", data], check=True)
        shutil.copy(os.path.join(HERE, "..", "data", "Tal_Help.DOS"), data)
        for name, command, word, keys, text in states:
            set_command_word(data, word)
            argv = command or [os.path.join(programs, "Tal_Sys"), data + "/"]
            with th.Terminal() as term:
                term.start(argv, cwd=data, faketime=FAKE_NOW)
                term.wait_stable(quiet=0.3)
                if keys:
                    term.send_keys(*keys)
                if text:
                    term.wait_for(text)
                term.wait_stable(quiet=0.3)
                # A line of the screen shows which window was measured.
                shown = next((r.strip() for r in term.screen() if any(ch.isalpha() for ch in r)),
                             "")
                pid = term.program_pid()
                before = cpu_seconds(pid)
                started = time.monotonic()
                time.sleep(args.seconds)  # the measurement window
                elapsed = time.monotonic() - started
                share = (cpu_seconds(pid) - before) / elapsed
                print(f"{name}: {share * 100:.2f}% of a core over {elapsed:.0f} s"
                      f"  [{shown[:50]}]")
        set_command_word(data, "")
        rate, share = held_arrow(build, data, args.seconds)
        print(f"button held on the next-month arrow: {rate:.1f} steps/s (a tick is "
              f"{1000 / 18.2:.0f} ms: 18.2/s), {share * 100:.2f}% of a core over "
              f"{args.seconds:.0f} s")


if __name__ == "__main__":
    main()
