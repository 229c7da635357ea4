#!/usr/bin/env python3
"""What Python's icalendar and khal read from tallimo export: timed events in their own
zones (New York, Kolkata, Lord Howe, UTC, floating), a weekly event across New York's change
of clocks with a skipped date, and an occurrence moved on its own. The user is in Berlin."""

import argparse
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SEP = b"\xad"
TALLIMO = None


def line(serial, month, day, year, title, word, items):
    detail = b"None" + SEP + b"0" + SEP + word + SEP + b"".join(i + SEP for i in items)
    return b'%d,%d,%d,%d,0,"%s","%s"\r\n' % (serial, month, day, year, title, detail)


EVENTS = b"".join([
    line(2460319, 1, 9, 2024, b"05:00 Puja", b"Once",
         [b"tz=Asia/Kolkata", b"at=20240109T093000", b"id=k"]),
    line(2460319, 1, 9, 2024, b"09:30 Floating", b"Once", [b"id=f"]),
    line(2460319, 1, 9, 2024, b"10:30 Standup", b"Once",
         [b"tz=UTC", b"at=20240109T093000", b"id=u"]),
    line(2460319, 1, 9, 2024, b"15:30-17:00 Call", b"Once",
         [b"tz=America/New_York", b"at=20240109T093000", b"id=a"]),
    line(2460375, 3, 5, 2024, b"15:00 Yoga", b"Weekly",
         [b"tz=America/New_York", b"at=20240305T090000", b"rule=FREQ=WEEKLY;COUNT=4",
          b"skip=20240312,20240326", b"id=s"]),
    line(2460383, 3, 13, 2024, b"15:00 Yoga moved", b"Once",
         [b"tz=America/New_York", b"at=20240313T100000", b"of=s",
          b"rid=America/New_York:20240312T090000", b"id=s#America/New_York:20240312T090000"]),
    line(2460501, 7, 9, 2024, b"01:00 Howe", b"Once",
         [b"tz=Australia/Lord_Howe", b"at=20240709T093000", b"id=h"]),
])

# What a reader in Berlin sees: date, start and title of each occurrence in 2024.
EXPECTED = [
    ("2024-01-09", "05:00", "Puja"),
    ("2024-01-09", "09:30", "Floating"),
    ("2024-01-09", "10:30", "Standup"),
    ("2024-01-09", "15:30", "Call"),
    ("2024-03-05", "15:00", "Yoga"),
    ("2024-03-13", "15:00", "Yoga moved"),
    ("2024-03-19", "14:00", "Yoga"),  # 09:00 in New York, which has changed its clocks
    ("2024-07-09", "01:00", "Howe"),
]


class OtherReaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tallimo-readers-")
        data = os.path.join(cls.work, "data")
        os.mkdir(data)
        with open(os.path.join(data, "Tal_Evnt.dat"), "wb") as f:
            f.write(EVENTS)
        cls.ics = os.path.join(cls.work, "out.ics")
        env = dict(os.environ, TZ="Europe/Berlin")
        run = subprocess.run([TALLIMO, "export", cls.ics, data], env=env, capture_output=True,
                             timeout=60)
        assert run.returncode == 0, run.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_python_icalendar(self):
        reader = """
import sys, datetime, zoneinfo, icalendar
berlin = zoneinfo.ZoneInfo("Europe/Berlin")
cal = icalendar.Calendar.from_ical(open(sys.argv[1], "rb").read())
moved, seen = {}, []
for e in cal.walk("VEVENT"):
    if e.get("RECURRENCE-ID"):
        moved[(str(e["UID"]), e["RECURRENCE-ID"].dt)] = e
def shown(start, title):
    if start.tzinfo is None:
        start = start.replace(tzinfo=berlin)
    start = start.astimezone(berlin)
    seen.append((start.strftime("%Y-%m-%d"), start.strftime("%H:%M"), str(title)))
for e in cal.walk("VEVENT"):
    if e.get("RECURRENCE-ID"):
        shown(e["DTSTART"].dt, e["SUMMARY"])
        continue
    start = e["DTSTART"].dt
    if not e.get("RRULE"):
        shown(start, e["SUMMARY"])
        continue
    excluded = set()
    ex = e.get("EXDATE")
    for x in (ex if isinstance(ex, list) else [ex] if ex else []):
        excluded.update(d.dt for d in x.dts)
    # FREQ=WEEKLY;COUNT=n: the same wall time in its own zone each week.
    count = e["RRULE"]["COUNT"][0]
    for n in range(count):
        naive = start.replace(tzinfo=None) + datetime.timedelta(weeks=n)
        occurrence = naive.replace(tzinfo=start.tzinfo)
        if hasattr(start.tzinfo, "localize"):
            occurrence = start.tzinfo.localize(naive)
        if occurrence in excluded or (str(e["UID"]), occurrence) in moved:
            continue
        shown(occurrence, e["SUMMARY"])
for row in sorted(seen):
    print("|".join(row))
"""
        python = shutil.which("python3", path="/usr/bin") or sys.executable
        run = subprocess.run([python, "-c", reader, self.ics], capture_output=True, text=True,
                             timeout=60)
        if "No module named 'icalendar'" in run.stderr:
            self.skipTest("python3-icalendar is not installed")
        self.assertEqual(run.returncode, 0, run.stderr)
        rows = [tuple(r.split("|")) for r in run.stdout.splitlines()]
        self.assertEqual(rows, sorted(EXPECTED))

    def test_khal(self):
        khal = shutil.which("khal")
        if khal is None:
            self.skipTest("khal is not installed")
        home = os.path.join(self.work, "khal")
        os.makedirs(os.path.join(home, "cal"))
        config = os.path.join(home, "config")
        with open(config, "w") as f:
            f.write(f"""[calendars]
[[test]]
path = {home}/cal
type = calendar
[locale]
local_timezone = Europe/Berlin
default_timezone = Europe/Berlin
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
[sqlite]
path = {home}/khal.db
""")
        env = dict(os.environ, TZ="Europe/Berlin", HOME=home)
        imported = subprocess.run([khal, "-c", config, "import", "--batch", self.ics], env=env,
                                  capture_output=True, text=True, timeout=120)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        listed = subprocess.run([khal, "-c", config, "list", "--format",
                                 "{start-date}|{start-time}|{title}", "--day-format", "",
                                 "2024-01-01", "2024-12-31"], env=env, capture_output=True,
                                text=True, timeout=120)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        rows = [tuple(r.split("|")) for r in listed.stdout.splitlines() if r.strip()]
        self.assertEqual(sorted(rows), sorted(EXPECTED))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tallimo", required=True)
    args, rest = parser.parse_known_args()
    TALLIMO = args.tallimo
    unittest.main(argv=[sys.argv[0]] + rest)
