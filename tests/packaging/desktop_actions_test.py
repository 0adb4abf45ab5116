#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the desktop entry and each of its actions the way a desktop runs them (GLib's
GDesktopAppInfo, which GNOME's shell and menus use: it unescapes and splits Exec as the desktop
entry format says), with a stand-in quillbrook that records its arguments: the entry and Open
start the program without arguments (a second start hands over to the first copy), GesturesOn,
GesturesOff and Quit send the running copy its control (which desktop.controls tests against
the real program). The same names are what org.freedesktop.Application's ActivateAction takes.

Usage: desktop_actions_test.py DESKTOP_FILE   (exit 77: skipped, for want of GLib's bindings)
"""

import os
import sys
import tempfile
import time

SKIP = 77
try:
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio
except (ImportError, ValueError) as error:
    print(f"SKIPPED: GLib's Python bindings are missing ({error})")
    sys.exit(SKIP)

EXPECTED = {
    None: [],
    "Open": [],
    "GesturesOn": ["--gestures", "on"],
    "GesturesOff": ["--gestures", "off"],
    "Quit": ["--quit"],
}


def launch(info, action, work):
    # The launch context carries the environment the action runs with: PATH finds the stand-in.
    context = Gio.AppLaunchContext()
    context.setenv("PATH", f"{work}/bin:/usr/bin:/bin")
    if action is None:
        info.launch([], context)
    else:
        info.launch_action(action, context)


def main():
    desktop = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(f"{work}/bin")
        record = f"{work}/arguments"
        with open(f"{work}/bin/quillbrook", "w", encoding="utf-8") as script:
            script.write(f'#!/bin/sh\nprintf "%s|" "$0" "$@" > {record}.$$\n')
        os.chmod(f"{work}/bin/quillbrook", 0o755)
        # GLib hides an entry whose TryExec program is not on PATH.
        os.environ["PATH"] = f"{work}/bin:/usr/bin:/bin"
        try:
            info = Gio.DesktopAppInfo.new_from_filename(desktop)
        except TypeError:
            info = None
        if info is None:
            print(f"FAIL: GLib cannot load {desktop}")
            return 1
        actions = info.list_actions()
        wanted = sorted(name for name in EXPECTED if name is not None)
        if sorted(actions) != wanted:
            failures.append(f"actions are {actions}, expected {wanted}")

        for action, arguments in EXPECTED.items():
            for leftover in os.listdir(work):
                if leftover.startswith("arguments."):
                    os.remove(os.path.join(work, leftover))
            launch(info, action, work)
            deadline = time.monotonic() + 5
            runs = []
            while time.monotonic() < deadline and not runs:
                runs = [f for f in os.listdir(work) if f.startswith("arguments.")]
                time.sleep(0.05)
            label = action or "the main entry"
            if not runs:
                failures.append(f"{label} did not run quillbrook")
                continue
            time.sleep(0.1)
            with open(os.path.join(work, runs[0]), encoding="utf-8") as handle:
                argv = handle.read().split("|")[:-1]
            if os.path.basename(argv[0]) != "quillbrook" or argv[1:] != arguments:
                failures.append(f"{label} ran {argv}, expected quillbrook {arguments}")

    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print("the entry and Open start quillbrook; GesturesOn, GesturesOff and Quit send it "
              "their controls")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
