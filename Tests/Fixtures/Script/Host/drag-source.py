#!/usr/bin/python3
# A window that offers the URIs given on its command line by dragging, for the host's drop
# tests: drag-source.py X Y URI... places an 80 x 80 window at (X, Y) and prints "ready" once
# it is on the screen. It quits when its drag has ended.
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y, uris = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
window = Gtk.Window(title="drag source")
window.set_decorated(False)
window.move(x, y)
area = Gtk.EventBox()
area.set_size_request(80, 80)
window.add(area)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
area.drag_source_add_uri_targets()


def on_get(widget, context, data, info, time):
    data.set_uris(uris)


def on_end(widget, context):
    GLib.timeout_add(200, Gtk.main_quit)


def on_map(widget, event):
    print("ready", flush=True)
    return False


area.connect("drag-data-get", on_get)
area.connect("drag-end", on_end)
window.connect("map-event", on_map)
window.connect("destroy", Gtk.main_quit)
GLib.timeout_add_seconds(60, Gtk.main_quit)
window.show_all()
Gtk.main()
