#!/usr/bin/env python3
"""Out of memory, every tallimo command ends with one line and exit status 1 (it ended
with an uncaught std::bad_alloc, status 134), and the data directory keeps its files."""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
LIMIT = 60 * 1024 * 1024  # address space: enough to start, too little for 200,000 events


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


class OutOfMemoryTest(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.mkdtemp(prefix="tallimo-oom-")
        shutil.copy(os.path.join(ARGS.source, "data", "Tal_Opt.dat"), self.data)
        os.mkdir(os.path.join(self.data, "vdir"))
        with open(os.path.join(self.data, "Tal_Evnt.dat"), "wb") as events:
            for i in range(200000):
                events.write(b'2460341,1,31,2024,%d,"Event number %d with a title",'
                             b'"Work\xad3\xadMonthly\xad"\r\n' % (i + 1, i))
        with open(os.path.join(self.data, "Tal_Evnt.dat"), "rb") as events:
            self.before = events.read()

    def tearDown(self):
        shutil.rmtree(self.data)

    def test_each_command_says_so_in_one_line(self):
        calendar = os.path.join(self.data, "in.ics")
        with open(calendar, "w", encoding="ascii") as handle:
            handle.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\n"
                         "DTSTART;VALUE=DATE:20240109\r\nSUMMARY:Tea\r\nEND:VEVENT\r\n"
                         "END:VCALENDAR\r\n")
        for arguments in (["export", "-", self.data],
                          ["export", os.path.join(self.data, "out.ics"), self.data],
                          ["import", calendar, self.data],
                          ["agenda", "--days", "365", "--json", self.data],
                          ["sync", "--vdir", os.path.join(self.data, "vdir"), self.data]):
            with self.subTest(arguments=arguments):
                done = subprocess.run([ARGS.tallimo, *arguments], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, preexec_fn=limited, timeout=120)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr, b"tallimo: out of memory; nothing more was done\n")
                with open(os.path.join(self.data, "Tal_Evnt.dat"), "rb") as events:
                    self.assertEqual(events.read(), self.before)
                self.assertFalse(os.path.exists(os.path.join(self.data, "out.ics")))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tallimo", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
