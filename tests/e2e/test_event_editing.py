"""End to end in tmux: enter an event in the calendar with both lists and F10, see its day
coloured, edit it, delete it, enter one with a pasted title, and check the event file byte
for byte after each step."""

import argparse
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

SEP = b"\xad"


def event_line(title, event_type, days, notify):
    # 10 May 2026 is Julian day 2461171; the only event is number 1.
    return (b'2461171,5,10,2026,1,"' + title + b'","' + event_type + SEP + days + SEP +
            notify + SEP + b'"\r\n')


def options_file(data_directory):
    """The shipped options file with the data directory and 10 May 2026 as the date the
    calendar opens on."""
    shipped = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                           "Tal_Opt.dat")
    with open(shipped, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0] = data_directory.encode()
    lines[3] = b"5-10-2026"
    return b"\r\n".join(lines)


class Check:
    def __init__(self):
        self.failures = []

    def equal(self, what, actual, expected):
        if actual != expected:
            self.failures.append(f"{what}: expected {expected!r}, got {actual!r}")
            print(f"FAIL {what}: expected {expected!r}, got {actual!r}", file=sys.stderr)
        else:
            print(f"ok   {what}")


def read_or_none(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def without_ids(data):
    """The event file without the id= items a save gives its lines."""
    return None if data is None else re.sub(rb'\xadid=[^\xad"]*\xad', b"\xad", data)


def ids(data):
    return re.findall(rb'\xadid=([0-9a-f]{32}@tallimo)\xad', data or b"")


def wait_for_file(term, path, expected, what):
    try:
        term.wait_until(lambda rows: without_ids(read_or_none(path)) == expected, timeout=10,
                        what=what)
    except Exception:  # the comparison below reports what is there
        pass
    return without_ids(read_or_none(path))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calendar", required=True)
    args = parser.parse_args()
    th.require_tmux()
    check = Check()

    with tempfile.TemporaryDirectory(prefix="tallimo-e2e-edit-") as data:
        data_directory = data + "/"
        with open(os.path.join(data, "Tal_Opt.dat"), "wb") as f:
            f.write(options_file(data_directory))
        event_file = os.path.join(data, "Tal_Evnt.dat")

        with th.Terminal() as term:
            term.start([args.calendar], cwd=data, faketime="2026-05-07 09:00:00")
            term.wait_for("Tallimo System 2.0")
            term.wait_for("for: Sunday, May 10, 2026")
            term.wait_stable()

            # Enter: editing mode. Title, Tab, F2 on the type list (Birthday is first), Tab,
            # notice days, Tab, F2 on the notify list, Down to Yearly, Enter, F10.
            term.send_keys("Enter")
            term.wait_for("<F10=Save>")
            term.type_yearly_birthday("Ann", "7")
            term.send_keys("F10")
            entered = event_line(b"Ann", b"Birthday", b"7", b"Yearly")
            check.equal("event file after entering", wait_for_file(term, event_file, entered,
                                                                     "saved file"), entered)
            entered_ids = ids(read_or_none(event_file))
            check.equal("ids after entering", len(entered_ids), 1)
            term.wait_until(lambda rows: "<F10=Save>" not in rows[24], what="editor left")

            # Another day selected: 10 May is drawn in the event-day colour, blue on cyan.
            # May 2026 begins on a Friday, so the 10th stands on row 10, columns 30-31.
            term.send_keys("Right")
            term.wait_for("for: Monday, May 11, 2026")
            term.wait_stable()
            cell = term.cells()[9][30]
            check.equal("10 May after the save", (cell.char, cell.fg, cell.bg), ("0", 1, 3))
            term.send_keys("Left")
            term.wait_for("for: Sunday, May 10, 2026")
            term.wait_stable()

            # Edit: the cursor starts behind "Ann"; add to the title and save.
            term.send_keys("Enter")
            term.wait_for("<F10=Save>")
            term.type_text(" and Tom")
            term.send_keys("F10")
            edited = event_line(b"Ann and Tom", b"Birthday", b"7", b"Yearly")
            check.equal("event file after editing", wait_for_file(term, event_file, edited,
                                                                    "edited file"), edited)
            check.equal("id after editing", ids(read_or_none(event_file)), entered_ids)
            term.wait_until(lambda rows: "<F10=Save>" not in rows[24], what="editor left")
            term.wait_for("Ann and Tom")

            # Delete: F4 on the row takes the only event out; no file is left.
            term.send_keys("Enter")
            term.wait_for("<F10=Save>")
            term.send_keys("F4")
            deleted = wait_for_file(term, event_file, None, "deleted file")
            check.equal("event file after deleting", deleted, None)
            check.equal("temporary after deleting",
                        os.path.exists(os.path.join(data, "Tal_Evnt.Tmp")), False)
            term.wait_until(lambda rows: "Ann and Tom" not in "".join(rows),
                            what="panel emptied")
            term.wait_stable()
            cell = term.cells()[9][30]
            check.equal("10 May after the delete", (cell.fg, cell.bg), (15, 4))

            # A paste of 500 characters into the title: its line ends stay in the title as
            # blanks, its control characters go, the rest past the field's 69 are refused
            # (one tone, not one per character), and the other fields are still to fill.
            line = "Pasted line of words and some more "  # 35 characters
            pasted = (line + "\n" + line + "\x13\x1a\n\n" + "x" * 429)[:500]
            term.send_keys("Enter")
            term.wait_for("<F10=Save>")
            started = time.monotonic()
            term.paste(pasted)
            term.type_yearly_birthday(None, "3")
            print(f"paste of {len(pasted)} characters and the fields after it: "
                  f"{time.monotonic() - started:.2f} s", file=sys.stderr)
            term.send_keys("F10")
            title = (line + " " + line + " " + "x" * 429)[:69].rstrip().encode()
            saved = event_line(title, b"Birthday", b"3", b"Yearly")
            check.equal("event file after a paste", wait_for_file(term, event_file, saved,
                                                                    "file with the paste"), saved)
            term.wait_until(lambda rows: "<F10=Save>" not in rows[24], what="editor left")

            term.send_keys("Escape")
            check.equal("exit status", term.wait_for_exit(timeout=10), 0)

    if check.failures:
        print(f"{len(check.failures)} check(s) failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
