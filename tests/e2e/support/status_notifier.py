"""The desktop's tray as the end-to-end tests see it.

Run as a program, this is a stand-in for the desktop's org.kde.StatusNotifierWatcher on the
session bus: it takes every registration, lists the items in its RegisteredStatusNotifierItems
property and prints "READY" once it owns its name. Without a watcher an AppIndicator stays
invisible, so a test starts this one before the program. With --turn-down N it answers the first
N registrations with an error, as a desktop's tray that is not ready yet does.

Imported, it offers `start_watcher` (runs this file in a harness session) and `TrayItem`, a
status-notifier host's view of one registered item: its properties (Title, Status, ...) and its
com.canonical.dbusmenu menu (GetLayout, Event(id, "clicked")).
"""

from __future__ import annotations

import sys
import time
from pathlib import Path
from typing import Optional

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties"

# libappindicator asks for the watcher's properties through Introspect before it registers.
INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg name="service" type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg name="service" type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get">
   <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
   <arg name="value" type="v" direction="out"/>
  </method>
  <method name="GetAll">
   <arg name="interface" type="s" direction="in"/><arg name="values" type="a{sv}" direction="out"/>
  </method>
 </interface>
 <interface name="org.freedesktop.DBus.Introspectable">
  <method name="Introspect"><arg name="data" type="s" direction="out"/></method>
 </interface>
</node>"""


# ---- the watcher (this file run as a program) ---------------------------------------------------

def serve(arguments: list[str]) -> int:
    import argparse

    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    parser = argparse.ArgumentParser(description="A fake org.kde.StatusNotifierWatcher.")
    parser.add_argument("--turn-down", type=int, default=0, metavar="N",
                        help="answer the first N registrations with an error")
    options = parser.parse_args(arguments)

    class Watcher(dbus.service.Object):
        def __init__(self, bus):
            super().__init__(bus, WATCHER_PATH)
            self.bus = bus
            self.items: list[str] = []
            self.to_turn_down = options.turn_down
            # An item that leaves the bus is no longer registered.
            bus.add_signal_receiver(self._on_owner_changed, "NameOwnerChanged",
                                    "org.freedesktop.DBus", "org.freedesktop.DBus",
                                    "/org/freedesktop/DBus")

        def _on_owner_changed(self, name, old_owner, new_owner):
            if new_owner:
                return
            for entry in [e for e in self.items if e.split("/", 1)[0] in (name, old_owner)]:
                self.items.remove(entry)
                self.StatusNotifierItemUnregistered(entry)

        @dbus.service.method(WATCHER_NAME, in_signature="s", sender_keyword="sender")
        def RegisterStatusNotifierItem(self, service, sender=None):
            if self.to_turn_down > 0:
                self.to_turn_down -= 1
                raise dbus.exceptions.DBusException(
                    "the tray is not ready", name="org.freedesktop.DBus.Error.Failed")
            # An item names its object path (then it is on the sender's connection) or a bus name.
            if service.startswith("/"):
                entry = f"{sender}{service}"
            else:
                entry = f"{service}/StatusNotifierItem"
            if entry not in self.items:
                self.items.append(entry)
            self.StatusNotifierItemRegistered(entry)

        @dbus.service.method(WATCHER_NAME, in_signature="s")
        def RegisterStatusNotifierHost(self, service):
            self.StatusNotifierHostRegistered()

        @dbus.service.signal(WATCHER_NAME, signature="s")
        def StatusNotifierItemRegistered(self, service):
            pass

        @dbus.service.signal(WATCHER_NAME, signature="s")
        def StatusNotifierItemUnregistered(self, service):
            pass

        @dbus.service.signal(WATCHER_NAME, signature="")
        def StatusNotifierHostRegistered(self):
            pass

        def _properties(self):
            return {
                "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "ProtocolVersion": dbus.Int32(0),
            }

        @dbus.service.method(PROPERTIES_INTERFACE, in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            if interface != WATCHER_NAME or name not in self._properties():
                raise dbus.exceptions.DBusException(
                    f"no property {interface}.{name}",
                    name="org.freedesktop.DBus.Error.UnknownProperty")
            return self._properties()[name]

        @dbus.service.method(PROPERTIES_INTERFACE, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return self._properties() if interface == WATCHER_NAME else {}

        @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
        def Introspect(self):
            return INTROSPECTION

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    name = dbus.service.BusName(WATCHER_NAME, bus, do_not_queue=True)
    print("READY", flush=True)
    try:
        GLib.MainLoop().run()
    finally:
        del name, watcher
    return 0


# ---- the host's side (imported by the tests) ----------------------------------------------------

def start_watcher(session, *options: str):
    """Starts the watcher in a harness session (which ends it) once the session has its bus."""
    import subprocess
    from harness import HarnessError

    child = session.start([sys.executable, str(Path(__file__).resolve()), *options],
                          stdout=subprocess.PIPE)
    line = child.popen.stdout.readline().decode().strip()
    if line != "READY":
        raise HarnessError(f"the fake status-notifier watcher did not start ({line!r})")
    return child


class MenuItem:
    """One top-level entry of a dbusmenu layout."""

    def __init__(self, number: int, properties):
        self.id = number
        self.label = str(properties.get("label", ""))
        self.toggle_type = str(properties.get("toggle-type", ""))
        self.toggle_state = int(properties.get("toggle-state", -1))
        self.enabled = bool(properties.get("enabled", True))
        self.visible = bool(properties.get("visible", True))
        self.item_type = str(properties.get("type", "standard"))
        self.shortcut = properties.get("shortcut")
        self.icon_name = str(properties.get("icon-name", ""))
        self.children_display = str(properties.get("children-display", ""))

    def __repr__(self) -> str:
        return (f"MenuItem({self.id}, {self.label!r}, type={self.item_type}, "
                f"toggle={self.toggle_type}:{self.toggle_state})")


class TrayItem:
    """The first item registered with the watcher, as a status-notifier host talks to it."""

    # A registration shows within a second of the program's setup, also on a loaded machine; one
    # that did not happen or that the watcher turned down is made again 5 s later, then 10 s
    # after that.
    def __init__(self, bus_address: str, timeout: float = 20.0):
        import dbus
        import dbus.bus
        from harness import wait_for

        self._dbus = dbus
        self._bus = dbus.bus.BusConnection(bus_address)
        entry = wait_for(self._first_registered_item, "a tray item registered with the watcher",
                         timeout)
        self.bus_name, path = entry.split("/", 1)
        self.path = "/" + path

    def _first_registered_item(self) -> Optional[str]:
        try:
            watcher = self._bus.get_object(WATCHER_NAME, WATCHER_PATH)
            items = watcher.Get(WATCHER_NAME, "RegisteredStatusNotifierItems",
                                dbus_interface=PROPERTIES_INTERFACE)
        except self._dbus.exceptions.DBusException:
            return None
        return str(items[0]) if items else None

    def close(self) -> None:
        self._bus.close()

    # -- the item's properties ---------------------------------------------------------------

    def property(self, name: str):
        item = self._bus.get_object(self.bus_name, self.path)
        return item.Get(ITEM_INTERFACE, name, dbus_interface=PROPERTIES_INTERFACE)

    def title(self) -> str:
        return str(self.property("Title"))

    # -- its menu ----------------------------------------------------------------------------

    def _menu(self):
        return self._bus.get_object(self.bus_name, str(self.property("Menu")))

    def menu_items(self) -> list[MenuItem]:
        """The menu's top level in order, as GetLayout(0, -1, []) gives it (hidden ones too)."""
        _revision, layout = self._menu().GetLayout(0, -1, [], dbus_interface=MENU_INTERFACE)
        return [MenuItem(int(child[0]), child[1]) for child in layout[2]]

    def item(self, label: str) -> MenuItem:
        for entry in self.menu_items():
            if entry.label == label and entry.visible:
                return entry
        raise AssertionError(f"no tray menu item {label!r} in {self.menu_items()}")

    def click(self, label: str, ends_program: bool = False) -> None:
        """Sends the "clicked" event that a host sends when the user picks the item.

        With ends_program the program exits while it handles the event, so the bus answers
        NoReply instead of the program. (A call sent with ignore_reply would wait in
        dbus-python's queue for the proxy's introspection, which needs a main loop: it never
        left.)
        """
        entry = self.item(label)
        arguments = (entry.id, "clicked", self._dbus.String("", variant_level=1),
                     self._dbus.UInt32(int(time.time()) & 0xFFFFFFFF))
        try:
            self._menu().Event(*arguments, dbus_interface=MENU_INTERFACE)
        except self._dbus.exceptions.DBusException as error:
            if not (ends_program and error.get_dbus_name() == "org.freedesktop.DBus.Error.NoReply"):
                raise


if __name__ == "__main__":
    sys.exit(serve(sys.argv[1:]))
