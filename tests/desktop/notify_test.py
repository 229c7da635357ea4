#!/usr/bin/env python3
"""tallimo notify against a real notification server on a private session bus (dbus-daemon
started here, with a server that records what it receives): each due event once a day
however often it runs, by its id, also when two runs meet; --command with the event's text as
one argument, and no bus."""

import argparse
import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
HERE = os.path.dirname(os.path.abspath(__file__))

# Due on 2026-12-25: the birthday that day, the meeting three days on (notice of 7 days);
# the dentist lies outside its notice days.
EVENTS = (b'0,12,25,1990,1,"Ann\'s birthday","Birthday\xad7\xadYearly\xad"\r\n'
          b'0,12,28,2026,2,"Team meeting","Work\xad7\xadOnce\xad"\r\n'
          b'0,1,20,2027,3,"Dentist","\xad3\xadOnce\xad"\r\n')

BIRTHDAY = ("Ann's birthday (Birthday)", "This event happens TODAY!")
MEETING = ("Team meeting (Work)",
           "This event will occur in 3 days on Monday, December 28, 2026")

# The same two with their ids, as every save writes them.
WITH_IDS = (b'0,12,25,1990,1,"Ann\'s birthday","Birthday\xad7\xadYearly\xadid=b1@tallimo\xad"\r\n'
            b'0,12,28,2026,2,"Team meeting","Work\xad7\xadOnce\xadid=m 1,2%0A@x\xad"\r\n')
# Two events alike but for their ids, due today at a time of day.
TWINS = (b'0,12,25,2026,1,"10:30 Call Ann","\xad1\xadOnce\xadid=t1@tallimo\xad"\r\n'
         b'0,12,25,2026,2,"10:30 Call Ann","\xad1\xadOnce\xadid=t2@tallimo\xad"\r\n')
CALL = ("10:30 Call Ann", "This event happens TODAY at 10:30!")

# Each call is answered this late, so that two runs started together are sure to overlap.
SERVER_DELAY = "0.3"


class NotifyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tallimo-notify-")
        cls.record = os.path.join(cls.scratch, "received.jsonl")
        socket = os.path.join(cls.scratch, "bus")
        cls.addClassCleanup(shutil.rmtree, cls.scratch, ignore_errors=True)
        cls.bus_log = open(os.path.join(cls.scratch, "bus.log"), "w", encoding="utf-8")
        cls.addClassCleanup(cls.bus_log.close)
        cls.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             "--address=unix:path=" + socket, "--print-address=1"],
            stdout=subprocess.PIPE, stderr=cls.bus_log, text=True)
        cls.addClassCleanup(cls.stop, cls.bus)
        cls.addClassCleanup(cls.bus.stdout.close)
        cls.address = cls.bus.stdout.readline().strip()
        if not cls.address:
            raise AssertionError("dbus-daemon printed no address")
        ready = os.path.join(cls.scratch, "ready")
        # Debian's python3-dbus is in the system's Python, whichever runs this test.
        cls.server = subprocess.Popen(
            [ARGS.python, os.path.join(HERE, "notification_server.py"), cls.record, ready,
             SERVER_DELAY],
            env={"DBUS_SESSION_BUS_ADDRESS": cls.address, "PATH": "/usr/bin:/bin"})
        cls.addClassCleanup(cls.stop, cls.server)
        deadline = time.monotonic() + 20
        while not os.path.exists(ready):
            if time.monotonic() > deadline or cls.server.poll() is not None:
                raise AssertionError("the notification server did not start")
            time.sleep(0.05)

    @staticmethod
    def stop(process):
        process.terminate()
        process.wait(timeout=10)

    def data_directory(self, name, events=EVENTS):
        folder = os.path.join(self.scratch, name)
        os.makedirs(folder)
        shutil.copy(os.path.join(ARGS.source_data, "Tal_Opt.dat"), folder)
        self.write_events(folder, events)
        return folder

    @staticmethod
    def write_events(folder, events):
        with open(os.path.join(folder, "Tal_Evnt.dat"), "wb") as handle:
            handle.write(events)

    def start_notify(self, *arguments, today="2026-12-25", bus=True):
        environment = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "HOME": self.scratch,
                       "TALLIMO_TODAY": today}
        environment["DBUS_SESSION_BUS_ADDRESS"] = (
            self.address if bus else "unix:path=" + os.path.join(self.scratch, "no-bus"))
        return subprocess.Popen([ARGS.tallimo, "notify", *arguments], env=environment,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def notify(self, *arguments, **options):
        with self.start_notify(*arguments, **options) as process:
            out, err = process.communicate(timeout=60)
        return subprocess.CompletedProcess(process.args, process.returncode, out, err)

    def told(self, before):
        return [(n["summary"], n["body"]) for n in self.received()[before:]]

    def received(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record, encoding="utf-8") as handle:
            return [json.loads(line) for line in handle]

    def test_each_due_event_once_a_day_however_often_it_runs(self):
        folder = self.data_directory("daily")
        before = len(self.received())
        for _ in range(3):
            run = self.notify(folder)
            self.assertEqual((run.returncode, run.stderr), (0, ""))
        sent = self.received()[before:]
        self.assertEqual([(n["summary"], n["body"]) for n in sent], [BIRTHDAY, MEETING])
        self.assertEqual({n["app_name"] for n in sent}, {"Tallimo"})

        # The next day the meeting, still within its notice days, is told again, once.
        for _ in range(2):
            run = self.notify(folder, today="2026-12-26")
            self.assertEqual((run.returncode, run.stderr), (0, ""))
        again = self.received()[before + 2:]
        self.assertEqual([(n["summary"], n["body"]) for n in again],
                         [("Team meeting (Work)",
                           "This event will occur in 2 days on Monday, December 28, 2026")])

    def test_told_by_id_so_a_title_edit_keeps_it_told_and_look_alikes_are_told_each(self):
        folder = self.data_directory("by-id", WITH_IDS + TWINS)
        before = len(self.received())
        run = self.notify(folder)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(self.told(before), [BIRTHDAY, MEETING, CALL, CALL])
        with open(os.path.join(folder, "Tal_Ntfy.dat"), encoding="ascii") as handle:
            self.assertEqual(handle.read(), "2026-12-25\n2026-12-25,id=b1@tallimo\n"
                             "2026-12-28,id=m 1,2%0A@x\n2026-12-25,id=t1@tallimo\n"
                             "2026-12-25,id=t2@tallimo\n")

        # Retitled and retyped, and the twins in the other order: nothing is new.
        self.write_events(folder, WITH_IDS.replace(b"Team meeting", b"Team sync")
                          .replace(b'"Birthday', b'"Party') + TWINS[len(TWINS) // 2:]
                          + TWINS[:len(TWINS) // 2])
        run = self.notify(folder)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(self.told(before + 4), [])

    def test_a_record_written_before_ids_tells_nothing_again(self):
        # What the former tallimo notify wrote for the birthday and one of two twins, which
        # it told as one; the events have their ids since.
        folder = self.data_directory("former", WITH_IDS + TWINS)
        state = os.path.join(folder, "Tal_Ntfy.dat")
        with open(state, "w", encoding="ascii") as handle:
            handle.write("2026-12-25\n2026-12-25,1990-12-25,Ann's birthday,Birthday\n"
                         "2026-12-25,2026-12-25,10:30 Call Ann,\n")
        before = len(self.received())
        run = self.notify(folder)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(self.told(before), [MEETING, CALL])
        with open(state, encoding="ascii") as handle:
            self.assertEqual(handle.read(), "2026-12-25\n2026-12-25,id=b1@tallimo\n"
                             "2026-12-25,id=t1@tallimo\n2026-12-28,id=m 1,2%0A@x\n"
                             "2026-12-25,id=t2@tallimo\n")
        self.assertEqual(self.notify(folder).returncode, 0)
        self.assertEqual(len(self.received()), before + 2)

    def test_look_alikes_without_ids_are_told_each_once(self):
        folder = self.data_directory("no-ids", EVENTS + EVENTS[:EVENTS.index(b"\n") + 1])
        before = len(self.received())
        for _ in range(2):
            run = self.notify(folder)
            self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(self.told(before), [BIRTHDAY, MEETING, BIRTHDAY])

    def test_a_rule_and_a_skipped_day_as_the_notice_program_reads_them(self):
        # Every other day from the 21st (so today); every Friday but today.
        folder = self.data_directory("rules", (
            b'0,12,21,2026,1,"Every other day","\xad1\xadWeekly\xad'
            b'rule=FREQ=DAILY;INTERVAL=2\xadid=r1@tallimo\xad"\r\n'
            b'0,12,18,2026,2,"Friday club","\xad1\xadWeekly\xadskip=20261225\xadid=r2@tallimo\xad"\r\n'))
        before = len(self.received())
        for today in ("2026-12-25", "2026-12-26"):
            run = self.notify(folder, today=today)
            self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertEqual(self.told(before), [("Every other day", "This event happens TODAY!")])

    def test_two_runs_at_once_tell_each_event_once(self):
        folder = self.data_directory("at-once", WITH_IDS)
        before = len(self.received())
        runs = [self.start_notify(folder) for _ in range(2)]
        for process in runs:
            with process:
                out, err = process.communicate(timeout=60)
            self.assertEqual((process.returncode, out, err), (0, "", ""))
        self.assertEqual(self.told(before), [BIRTHDAY, MEETING])

    def test_a_run_that_finds_the_lock_held_too_long_leaves_the_day_to_the_other(self):
        folder = self.data_directory("held", WITH_IDS)
        before = len(self.received())
        with open(os.path.join(folder, ".tallimo-notify.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            started = time.monotonic()
            run = self.notify(folder)
            waited = time.monotonic() - started
        self.assertEqual((run.returncode, run.stdout, run.stderr),
                         (0, "", "tallimo notify: another tallimo notify is still telling "
                          "today's events; left to it\n"))
        self.assertGreaterEqual(waited, 9)
        self.assertEqual(self.told(before), [])
        self.assertFalse(os.path.exists(os.path.join(folder, "Tal_Ntfy.dat")))

    def test_command_gets_the_event_text_as_one_argument(self):
        folder = self.data_directory("command")
        log = os.path.join(self.scratch, "arguments.jsonl")
        script = os.path.join(self.scratch, "record arguments")
        with open(script, "w", encoding="utf-8") as handle:
            handle.write("#!%s\nimport json, sys\nwith open(%r, 'a') as f:\n"
                         "    f.write(json.dumps(sys.argv[1:]) + '\\n')\n" % (sys.executable, log))
        os.chmod(script, 0o755)
        before = len(self.received())
        for _ in range(2):
            run = self.notify("--command", script, folder)
            self.assertEqual((run.returncode, run.stderr), (0, ""))
        with open(log, encoding="utf-8") as handle:
            calls = [json.loads(line) for line in handle]
        self.assertEqual(calls, [[BIRTHDAY[0] + ": " + BIRTHDAY[1]],
                                 [MEETING[0] + ": " + MEETING[1]]])
        self.assertEqual(self.received()[before:], [])

        failing = self.notify("--command", "/bin/false", self.data_directory("failing"))
        self.assertEqual(failing.returncode, 1)
        self.assertIn("tallimo notify: ", failing.stderr)

    def test_no_session_bus_is_one_line_and_status_1(self):
        run = self.notify(self.data_directory("no-bus"), bus=False)
        self.assertEqual(run.returncode, 1)
        lines = run.stderr.splitlines()
        self.assertEqual(len(lines), 1, run.stderr)
        # The reason in brackets is the system's own text for the error.
        self.assertRegex(lines[0],
                         r"^tallimo notify: no session bus to send notifications on \(.+\)$")
        self.assertEqual(run.stdout, "")

    def test_usage_and_help(self):
        self.assertEqual(self.notify("--no-such-option").returncode, 2)
        run = self.notify("--help")
        self.assertEqual(run.returncode, 0)
        self.assertIn("--command", run.stdout)


class TimerInstallTest(unittest.TestCase):
    def test_cmake_install_puts_a_timer_and_a_service_that_runs_the_installed_tallimo(self):
        prefix = tempfile.mkdtemp(prefix="tallimo-units-")
        self.addCleanup(shutil.rmtree, prefix, ignore_errors=True)
        done = subprocess.run([ARGS.cmake, "--install", ARGS.build_dir, "--prefix", prefix],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout)
        units = os.path.join(prefix, "share", "systemd", "user")
        with open(os.path.join(units, "tallimo-notify.service"), encoding="utf-8") as handle:
            service = handle.read()
        self.assertIn("\nExecStart=" + os.path.join(prefix, "bin", "tallimo") + " notify\n",
                      service)
        with open(os.path.join(units, "tallimo-notify.timer"), encoding="utf-8") as handle:
            timer = handle.read()
        for line in ("OnStartupSec=1min", "OnUnitActiveSec=5min", "WantedBy=timers.target"):
            self.assertIn(line + "\n", timer)
        analyze = shutil.which("systemd-analyze")
        if analyze:
            environment = dict(os.environ, MANPATH=os.path.join(prefix, "share", "man"))
            verified = subprocess.run(
                [analyze, "verify", "./tallimo-notify.timer", "./tallimo-notify.service"],
                cwd=units, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                text=True, timeout=60)
            self.assertEqual((verified.returncode, verified.stdout), (0, ""))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tallimo", required=True)
    parser.add_argument("--source-data", required=True)
    parser.add_argument("--python", default="/usr/bin/python3")
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
