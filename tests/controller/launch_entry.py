#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starts a desktop entry the way a desktop's session starts its autostart entries and menus
start theirs: GLib's GDesktopAppInfo, which unescapes and splits Exec as the desktop entry
format says. Usage: launch_entry.py ENTRY (exit 77: skipped, for want of GLib's bindings)."""

import sys

try:
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio
except (ImportError, ValueError) as error:
    print(f"SKIPPED: GLib's Python bindings are missing ({error})")
    sys.exit(77)

info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
if info is None:
    print(f"GLib does not take {sys.argv[1]} for a desktop entry")
    sys.exit(1)
sys.exit(0 if info.launch([], Gio.AppLaunchContext()) else 1)
