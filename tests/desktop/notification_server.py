#!/usr/bin/env python3
"""A notification server for the tests: owns org.freedesktop.Notifications on the session bus
it is started on and appends each Notify call it receives, as one JSON line, to a file; with
a delay it answers each call that many seconds late, as a busy desktop may.
Usage: notification_server.py RECORD_FILE READY_FILE [DELAY_SECONDS]"""

import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus, record, delay):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.record = record
        self.delay = delay
        self.last_id = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        time.sleep(self.delay)
        with open(self.record, "a", encoding="utf-8") as handle:
            handle.write(json.dumps({"app_name": str(app_name), "replaces_id": int(replaces_id),
                                     "summary": str(summary), "body": str(body),
                                     "timeout": int(timeout)}) + "\n")
        return self.last_id

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["test-server", "tallimo", "1", "1.2"]


def main():
    record, ready = sys.argv[1], sys.argv[2]
    delay = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    server = Server(bus, record, delay)
    with open(ready, "w", encoding="utf-8") as handle:
        handle.write("ready\n")
    GLib.MainLoop().run()
    del name, server


if __name__ == "__main__":
    main()
