#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Stand-ins for a desktop's notification service and its portal's Inhibit.

It owns org.freedesktop.Notifications (Notify answers with a new id, or the
id it was asked to replace) and org.freedesktop.portal.Desktop with
org.freedesktop.portal.Inhibit (each Inhibit makes a Request object whose
Close ends the hold), and records every call for the tests, which read them
as JSON through org.qvtest.Services at /org/qvtest/Services.

    desktop_services.py

Prints "ready" on stdout once it owns its names; ends with its input.
"""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NOTIFICATIONS = "org.freedesktop.Notifications"
INHIBIT = "org.freedesktop.portal.Inhibit"
REQUEST = "org.freedesktop.portal.Request"
CONTROL = "org.qvtest.Services"


def plain(value):
    """A D-Bus value as JSON can hold it."""
    if isinstance(value, (dbus.Boolean, bool)):
        return bool(value)
    if isinstance(value, (int, dbus.Byte, dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64)):
        return int(value)
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return str(value)


class Request(dbus.service.Object):
    def __init__(self, services, bus, path):
        super().__init__(bus, path)
        self.services = services
        self.path = path

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        self.services.calls.append({"call": "Close", "handle": self.path})
        self.services.held.discard(self.path)
        self.remove_from_connection()


class Notifications(dbus.service.Object):
    def __init__(self, services, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.services = services
        self.last = 0

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        if replaces_id:
            answer = int(replaces_id)
        else:
            self.last += 1
            answer = self.last
        self.services.calls.append({
            "call": "Notify", "app_name": str(app_name), "replaces_id": int(replaces_id),
            "app_icon": str(app_icon), "summary": str(summary), "body": str(body),
            "hints": plain(hints), "timeout": int(timeout), "id": answer})
        return dbus.UInt32(answer)

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]


class Portal(dbus.service.Object):
    def __init__(self, services, bus):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.services = services
        self.bus = bus

    @dbus.service.method(INHIBIT, in_signature="sua{sv}", out_signature="o",
                         sender_keyword="sender")
    def Inhibit(self, window, flags, options, sender=None):
        token = str(options.get("handle_token", "t"))
        name = str(sender).lstrip(":").replace(".", "_")
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (name, token)
        Request(self.services, self.bus, path)
        self.services.held.add(path)
        self.services.calls.append({"call": "Inhibit", "window": str(window),
                                    "flags": int(flags), "options": plain(options),
                                    "handle": path})
        return dbus.ObjectPath(path)


class Control(dbus.service.Object):
    def __init__(self, services, bus):
        super().__init__(bus, "/org/qvtest/Services")
        self.services = services

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Calls(self):
        return json.dumps(self.services.calls)

    @dbus.service.method(CONTROL, in_signature="", out_signature="u")
    def Held(self):
        return len(self.services.held)

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def Clear(self):
        self.services.calls = []


class Services:
    def __init__(self, bus):
        self.calls = []
        self.held = set()
        self.objects = [Notifications(self, bus), Portal(self, bus), Control(self, bus)]


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    services = Services(bus)
    names = [dbus.service.BusName(n, bus) for n in
             (NOTIFICATIONS, "org.freedesktop.portal.Desktop", CONTROL)]
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_HUP | GLib.IO_IN,
                      lambda *a: loop.quit() or False)
    print("ready", flush=True)
    loop.run()
    del names, services


if __name__ == "__main__":
    main()
