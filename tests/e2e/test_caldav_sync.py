"""The same events on two machines through a CalDAV server, with the real parts a user has:
Radicale (no authentication, a temporary storage folder) on 127.0.0.1 at a free port, and
vdirsyncer between each machine's vdir and the server. Data directory A syncs to its vdir,
vdirsyncer uploads, the second vdir downloads, data directory B syncs from it: B shows A's
events in the calendar (in tmux) and in `tallimo agenda`; an event added in B's calendar
reaches A; an event deleted in A's calendar disappears from B; a repeating event made on the
server keeps its rule and skipped date through the notice program, the calendar and an
edit there."""

import base64
import http.client
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_harness as th  # noqa: E402

BIN_DIR = None

USER = "tester"
EVENTS_A = (th.event_line(5, 10, 1980, 1, "Anna's birthday", "Birthday\u00a17\u00a1Yearly\u00a1")
            + th.event_line(1, 31, 2024, 2, "Rent", "Work\u00a13\u00a1Monthly\u00a1")
            + th.event_line(5, 12, 2026, 3, "Caf\u00e9 with J\u00fcrgen", "Soiree\u00a12\u00a1Once\u00a1"))


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def run(argv, **kwargs):
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=60, **kwargs)
    if done.returncode != 0:
        raise AssertionError(f"{argv} failed ({done.returncode}):\n{done.stdout}\n{done.stderr}")
    return done.stdout


class Radicale:
    """The CalDAV server, started on 127.0.0.1 and always stopped."""

    def __init__(self, folder):
        self.folder = folder
        self.process = None
        self.port = None

    def start(self):
        for _ in range(3):  # another program may take the free port before the server does
            self.port = free_port()
            config = os.path.join(self.folder, "radicale.cfg")
            with open(config, "w") as f:
                f.write(f"[server]\nhosts = 127.0.0.1:{self.port}\n"
                        f"[auth]\ntype = none\n"
                        f"[storage]\nfilesystem_folder = {self.folder}/storage\n"
                        f"[logging]\nlevel = warning\n")
            self.log = open(os.path.join(self.folder, "radicale.log"), "w")
            self.process = subprocess.Popen(["radicale", "--config", config],
                                            stdout=self.log, stderr=subprocess.STDOUT)
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and self.process.poll() is None:
                try:
                    socket.create_connection(("127.0.0.1", self.port), timeout=0.5).close()
                    return
                except OSError:
                    time.sleep(0.1)
            self.stop()
        raise AssertionError("Radicale did not start: " + open(self.log.name).read())

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        token = base64.b64encode(f"{USER}:secret".encode()).decode()
        connection.request(method, path, body, {"Authorization": "Basic " + token,
                                                **(headers or {})})
        response = connection.getresponse()
        return response.status, response.read().decode("utf-8", "replace")

    def items(self, path):
        """The names of the items the server holds in the calendar at `path`."""
        folder = os.path.join(self.folder, "storage", "collection-root", path.strip("/"))
        return sorted(name for name in os.listdir(folder) if name.endswith(".ics"))

    def make_calendar(self, path):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        body = ('<?xml version="1.0" encoding="utf-8"?>'
                '<C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">'
                '<D:set><D:prop><D:displayname>Family</D:displayname></D:prop></D:set>'
                '</C:mkcalendar>')
        token = base64.b64encode(f"{USER}:secret".encode()).decode()
        connection.request("MKCALENDAR", path, body, {"Authorization": "Basic " + token,
                                                      "Content-Type": "application/xml"})
        response = connection.getresponse()
        response.read()
        if response.status != 201:
            raise AssertionError(f"MKCALENDAR {path}: {response.status}")

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None
        if getattr(self, "log", None):
            self.log.close()


class Machine:
    """One side: a data directory, its vdir and its vdirsyncer configuration."""

    def __init__(self, root, name, url):
        self.data = os.path.join(root, name, "data")
        self.vdir = os.path.join(root, name, "vdir")
        self.home = os.path.join(root, name, "home")
        for folder in (self.data, self.vdir, self.home):
            os.makedirs(folder)
        self.config = os.path.join(root, name, "vdirsyncer.cfg")
        with open(self.config, "w") as f:
            f.write(f'[general]\nstatus_path = "{root}/{name}/status/"\n\n'
                    f'[pair family]\na = "family_local"\nb = "family_remote"\n'
                    f'collections = null\n\n'
                    f'[storage family_local]\ntype = "filesystem"\npath = "{self.vdir}/"\n'
                    f'fileext = ".ics"\n\n'
                    f'[storage family_remote]\ntype = "caldav"\nurl = "{url}"\n'
                    f'username = "{USER}"\npassword = "secret"\n')
        run(["vdirsyncer", "-c", self.config, "discover"], env=self.env())

    def tallimo(self, *arguments):
        return run([os.path.join(BIN_DIR, "tallimo"), *arguments], env=self.env())

    def env(self):
        return {**os.environ, "HOME": self.home, "XDG_DATA_HOME": self.home}

    def sync(self):
        """Both steps a user's cron line runs: Tallimo with the vdir, vdirsyncer with the
        server, and Tallimo again for what came down."""
        self.tallimo("sync", "--vdir", self.vdir, self.data)
        run(["vdirsyncer", "-c", self.config, "sync"], env=self.env())
        self.tallimo("sync", "--vdir", self.vdir, self.data)

    def events(self):
        with open(os.path.join(self.data, "Tal_Evnt.dat"), "rb") as f:
            return f.read()

    def lines(self):
        """The event file without the id= items a save or sync gives its lines."""
        return re.sub(rb'\xadid=[^\xad"]*\xad', b"\xad", self.events())

    def agenda(self, date, days):
        return self.tallimo("agenda", "--date", date, "--days", str(days), self.data)


def editor_left(rows):
    return "<F10=Save>" not in rows[24]


class CalDavSync(unittest.TestCase):
    def setUp(self):
        for program in ("radicale", "vdirsyncer"):
            if shutil.which(program) is None:
                print(f"{program} is not installed (Debian packages radicale and vdirsyncer; "
                      "tools/test.sh installs them): skipping", file=sys.stderr)
                sys.exit(77)
        self.root = tempfile.mkdtemp(prefix="tallimo-caldav-")
        self.server = Radicale(self.root)
        self.server.start()
        self.addCleanup(self.server.stop)
        self.addCleanup(shutil.rmtree, self.root, True)
        self.server.make_calendar(f"/{USER}/family/")
        url = f"http://127.0.0.1:{self.server.port}/{USER}/family/"
        self.a = Machine(self.root, "a", url)
        self.b = Machine(self.root, "b", url)
        self.collection = f"/{USER}/family/"

    def calendar(self, machine, date, steps=()):
        """Runs the calendar of `machine` in tmux on `date`; gives the screen rows at the
        start and after each step (keys, then text to wait for or a test of the rows), then
        quits."""
        screens = []
        with th.Terminal() as term:
            term.start([os.path.join(BIN_DIR, "tallimo"), machine.data], env=machine.env(),
                       faketime=f"{date} 09:00:00")
            term.wait_for("for: ")
            term.wait_stable()
            screens.append(term.screen())
            for keys, awaited in steps:
                if isinstance(keys, str):
                    term.type_text(keys)
                else:
                    term.send_keys(*keys)
                if callable(awaited):
                    term.wait_until(awaited, what=f"after {keys}")
                else:
                    term.wait_for(awaited)
                term.wait_stable()
                screens.append(term.screen())
            term.send_keys("Escape")
            self.assertEqual(term.wait_for_exit(), 0)
        return screens

    def test_events_travel_between_two_data_directories(self):
        with open(os.path.join(self.a.data, "Tal_Evnt.dat"), "wb") as f:
            f.write(EVENTS_A)

        self.a.sync()
        self.b.sync()
        self.assertEqual(self.b.lines(), EVENTS_A)
        # The calendar's first run on B also sets up its options, which the agenda reads.
        panel = self.calendar(self.b, "2026-05-10")[0]
        self.assertIn("Anna's birthday", "".join(panel[19:23]))
        agenda = self.b.agenda("2026-05-10", 5)
        self.assertIn("Anna's birthday", agenda)
        self.assertIn("Caf\u00e9 with J\u00fcrgen", agenda)

        # B: a new event on 11 May, typed in the calendar and saved with F10.
        self.calendar(self.b, "2026-05-10", [
            (("Right",), "for: Monday, May 11, 2026"),
            (("Enter",), "<F10=Save>"),
            (("D", "e", "n", "t", "i", "s", "t"), "Dentist"),
            (("F10",), editor_left),
        ])
        self.b.sync()
        self.a.sync()
        self.assertIn(b'"Dentist","None\xad1\xadOnce\xad"', self.a.lines())

        # A: Anna's birthday deleted with F4 in the calendar.
        self.calendar(self.a, "2026-05-10", [
            (("Enter",), "<F10=Save>"),
            (("F4",), editor_left),
        ])
        self.assertNotIn(b"Anna", self.a.events())
        self.assertIn("Dentist", self.a.agenda("2026-05-11", 1))
        self.a.sync()
        self.b.sync()
        self.assertNotIn(b"Anna", self.b.events())
        self.assertNotIn("Anna's birthday", self.b.agenda("2026-05-10", 5))
        self.assertEqual(self.b.lines(), self.a.lines())

        # Nothing left to do on either side.
        for machine in (self.a, self.b):
            before = (machine.events(), sorted(os.listdir(machine.vdir)))
            out = machine.tallimo("sync", "--vdir", machine.vdir, machine.data)
            self.assertIn("here 0 added, 0 changed, 0 deleted; "
                          "in the vdir 0 added, 0 changed, 0 deleted", out)
            self.assertEqual((machine.events(), sorted(os.listdir(machine.vdir))), before)

    def test_an_edit_here_keeps_what_the_server_holds_beyond_it(self):
        """An event created on the server with a description and a place, its title edited
        in the calendar's panel and synced through, still has them on the server, under its
        own UID and name, and is there once."""
        item = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
                "BEGIN:VEVENT\r\nUID:phone-dentist-1\r\nDTSTAMP:20260501T080000Z\r\n"
                "DTSTART;VALUE=DATE:20260511\r\nSUMMARY:Dentist\r\n"
                "DESCRIPTION:Bring the X-rays\r\nLOCATION:High Street 4\r\n"
                "END:VEVENT\r\nEND:VCALENDAR\r\n")
        status, _ = self.server.request("PUT", self.collection + "phone-dentist-1.ics", item,
                                        {"Content-Type": "text/calendar"})
        self.assertIn(status, (201, 204))
        self.a.sync()
        self.assertIn(b'"Dentist","None\xad0\xadOnce\xadid=phone-dentist-1\xad"',
                      self.a.events())

        # The cursor starts behind the title: add to it and save.
        self.calendar(self.a, "2026-05-11", [
            (("Enter",), "<F10=Save>"),
            (" at 9", "Dentist at 9"),
            (("F10",), editor_left),
        ])
        self.assertIn(b'"Dentist at 9","None\xad0\xadOnce\xadid=phone-dentist-1\xad"',
                      self.a.events())
        self.a.sync()

        self.assertEqual(self.server.items(self.collection), ["phone-dentist-1.ics"])
        status, text = self.server.request("GET", self.collection + "phone-dentist-1.ics")
        self.assertEqual(status, 200)
        unfolded = text.replace("\r\n ", "")
        for line in ("UID:phone-dentist-1", "SUMMARY:Dentist at 9",
                     "DESCRIPTION:Bring the X-rays", "LOCATION:High Street 4",
                     "DTSTART;VALUE=DATE:20260511"):
            self.assertIn(line + "\r\n", unfolded)
        # B, syncing from the server, gets the edited event once, under the same identity.
        self.b.sync()
        self.assertEqual(self.b.events().count(b"Dentist at 9"), 1)
        self.assertIn(b"id=phone-dentist-1\xad", self.b.events())


    def notice(self, machine, date, awaited):
        """The notice program of `machine` in tmux on `date` at 09:00: the screen rows once
        `awaited` is on them; then it is left with Alt+O."""
        with th.Terminal() as term:
            term.start([os.path.join(BIN_DIR, "Tal_Sys"), machine.data], env=machine.env(),
                       faketime=f"{date} 09:00:00")
            term.wait_for(awaited)
            rows = term.wait_stable()
            term.send_keys("M-o")
            self.assertEqual(term.wait_for_exit(), 0)
        return rows

    def test_a_repeating_event_from_the_server_keeps_its_rule_and_skipped_date(self):
        """A weekly event at 10:30, eight times with the second one skipped, created on the
        server: synced here, the calendar and the notice program show it at its time and not
        on its skipped date; its title edited in the panel reaches the server with its RRULE
        and EXDATE as they were, and the other machine gets the same items. The time is in
        the item's SUMMARY, as a phone may write it on an event of the whole day, and stays
        there through an edit that leaves the time."""
        item = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
                "BEGIN:VEVENT\r\nUID:phone-yoga-1\r\nDTSTAMP:20261220T080000Z\r\n"
                "DTSTART:20270105T103000\r\nDTEND:20270105T113000\r\nSUMMARY:Yoga\r\n"
                "RRULE:FREQ=WEEKLY;COUNT=8\r\nEXDATE:20270112T103000\r\n"
                "LOCATION:Town hall\r\n"
                "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Yoga\r\nTRIGGER:-P1D\r\n"
                "END:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        status, _ = self.server.request("PUT", self.collection + "phone-yoga-1.ics", item,
                                        {"Content-Type": "text/calendar"})
        self.assertIn(status, (201, 204))
        # Something else due on the skipped date's eve, so that the notice program has a
        # window to show there.
        with open(os.path.join(self.a.data, "Tal_Evnt.dat"), "wb") as f:
            f.write(th.event_line(1, 12, 2027, 1, "Dentist", "None\u00a12\u00a1Once\u00a1"))
        self.a.sync()
        self.assertIn(b'"10:30-11:30 Yoga","None\xad2\xadWeekly\xadrule=FREQ=WEEKLY;COUNT=8\xad'
                      b'skip=20270112\xadid=phone-yoga-1\xad"', self.a.events())

        # The calendar: on its days, not on the skipped one.
        screens = self.calendar(self.a, "2027-01-05", [
            (("Right",) * 7, "for: Tuesday, January 12, 2027"),
            (("Right",) * 7, "for: Tuesday, January 19, 2027"),
        ])
        panels = ["".join(rows[19:23]) for rows in screens]
        self.assertIn("10:30-11:30 Yoga", panels[0])
        self.assertNotIn("Yoga", panels[1])
        self.assertIn("Dentist", panels[1])
        self.assertIn("10:30-11:30 Yoga", panels[2])

        # The notice program: at its time today, the skipped date passed over.
        rows = self.notice(self.a, "2027-01-05", "This event happens TODAY at 10:30!")
        self.assertIn("10:30-11:30 Yoga", "".join(rows[3:6]))
        self.assertIn("Event: 1 of 1", rows[10])
        rows = self.notice(self.a, "2027-01-11", "Event: 1 of 1")
        self.assertIn("Dentist", "".join(rows[3:6]))
        self.assertNotIn("Yoga", "\n".join(rows))
        rows = self.notice(self.a, "2027-01-18",
                           "This event will occur in 1 day on Tuesday, January 19, 2027 at")
        self.assertIn("\u250210:30 ", rows[8])  # the sentence's end, on the next row

        # A title edit in the panel, synced through: the rule and the skipped date stay.
        self.calendar(self.a, "2027-01-05", [
            (("Enter",), "<F10=Save>"),
            (" club", "10:30-11:30 Yoga club"),
            (("F10",), editor_left),
        ])
        self.a.sync()
        items = self.server.items(self.collection)
        self.assertIn("phone-yoga-1.ics", items)
        self.assertEqual(len(items), 2)  # and the dentist's, from here
        status, text = self.server.request("GET", self.collection + "phone-yoga-1.ics")
        self.assertEqual(status, 200)
        unfolded = text.replace("\r\n ", "")
        for line in ("UID:phone-yoga-1", "SUMMARY:Yoga club", "RRULE:FREQ=WEEKLY;COUNT=8",
                     "EXDATE:20270112T103000", "LOCATION:Town hall",
                     "DTSTART:20270105T103000", "DTEND:20270105T113000", "TRIGGER:-P1D"):
            self.assertIn(line + "\r\n", unfolded)
        self.assertEqual(unfolded.count("RRULE"), 1)
        self.assertEqual(unfolded.count("EXDATE"), 1)
        # The other machine gets the event with the same items.
        self.b.sync()
        self.assertIn(b'"10:30-11:30 Yoga club","None\xad2\xadWeekly\xad'
                      b'rule=FREQ=WEEKLY;COUNT=8\xadskip=20270112\xadid=phone-yoga-1\xad"',
                      self.b.events())
        # And a second sync on each side finds nothing to do.
        for machine in (self.a, self.b):
            out = machine.tallimo("sync", "--vdir", machine.vdir, machine.data)
            self.assertIn("here 0 added, 0 changed, 0 deleted; "
                          "in the vdir 0 added, 0 changed, 0 deleted", out)


if __name__ == "__main__":
    th.run_tests(globals(), {"--bin-dir": "BIN_DIR"}, needs_faketime=True)
