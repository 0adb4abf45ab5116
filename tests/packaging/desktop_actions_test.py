#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the desktop entry's actions the way a desktop runs them (GLib's GDesktopAppInfo, which
GNOME's shell and menus use: it unescapes and splits Exec as the desktop entry format says), with
stand-in processes named quillbrook:

  - Quit ends this user's running quillbrook, and only it: a quillbrook of another user and a
    process whose name merely starts with quillbrook keep running;
  - Open runs `quillbrook` with no argument (a second start hands over to the first copy);
  - the main entry runs the same.

Usage: desktop_actions_test.py DESKTOP_FILE   (exit 77: skipped, for want of GLib's bindings
or of root, which the other user's process needs)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
try:
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
except (ImportError, ValueError) as error:
    print(f"SKIPPED: GLib's Python bindings are missing ({error})")
    sys.exit(SKIP)


def wait_gone(process, seconds=5.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return True
        time.sleep(0.05)
    return False


def launch(info, action, work):
    # The launch context carries the environment the action runs with: PATH first finds the
    # stand-ins below, then the system's tools (sh, pkill, id).
    context = Gio.AppLaunchContext()
    context.setenv("PATH", f"{work}/bin:/usr/bin:/bin")
    if action is None:
        info.launch([], context)
    else:
        info.launch_action(action, context)


def in_private_pid_namespace():
    """Runs this test again in a PID namespace of its own, where Quit's real pkill sees only the
    stand-ins: on the host it would end every quillbrook of the user, those of other test runs
    and the user's own program included. Returns the exit status, or None where no namespace
    can be made (then the test runs here, alone in its ctest run)."""
    if os.environ.get("QB_IN_PID_NAMESPACE") == "1" or shutil.which("unshare") is None:
        return None
    probe = subprocess.run(["unshare", "--pid", "--fork", "--mount-proc", "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    if probe.returncode != 0:
        return None
    env = dict(os.environ, QB_IN_PID_NAMESPACE="1")
    return subprocess.run(["unshare", "--pid", "--fork", "--mount-proc", sys.executable,
                           os.path.abspath(__file__)] + sys.argv[1:], env=env,
                          check=False).returncode


def main():
    if os.geteuid() != 0:
        print("SKIPPED: needs root to start a process of another user")
        return SKIP
    status = in_private_pid_namespace()
    if status is not None:
        return status
    desktop = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        os.chmod(work, 0o755)
        os.makedirs(f"{work}/bin")
        # Stand-ins: `sleep` copied under the names the actions must (and must not) reach. A
        # process's name is its executable's file name.
        for name in ("quillbrook", "quillbrook-helper"):
            shutil.copy("/bin/sleep", f"{work}/bin/{name}")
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
        if sorted(actions) != ["Open", "Quit"]:
            failures.append(f"actions are {actions}, expected Open and Quit")

        mine = subprocess.Popen([f"{work}/bin/quillbrook", "60"])
        helper = subprocess.Popen([f"{work}/bin/quillbrook-helper", "60"])
        other = subprocess.Popen(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                  f"{work}/bin/quillbrook", "60"])
        try:
            time.sleep(0.2)
            launch(info, "Quit", work)
            if not wait_gone(mine):
                failures.append("Quit left this user's quillbrook running")
            elif mine.returncode != -15:
                failures.append(f"Quit ended quillbrook with status {mine.returncode}, "
                                "expected SIGTERM (the orderly way)")
            time.sleep(0.3)
            if helper.poll() is not None:
                failures.append("Quit also ended a process named quillbrook-helper")
            if other.poll() is not None:
                failures.append("Quit also ended another user's quillbrook")
        finally:
            for process in (mine, helper, other):
                if process.poll() is None:
                    process.kill()
                    process.wait()

        # Open and the main entry: a stand-in quillbrook that records its arguments.
        record = f"{work}/arguments"
        with open(f"{work}/bin/quillbrook", "w", encoding="utf-8") as script:
            script.write(f'#!/bin/sh\nprintf "%s|" "$0" "$@" > {record}.$$\n')
        os.chmod(f"{work}/bin/quillbrook", 0o755)
        for action in ("Open", None):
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
            if len(argv) != 1 or os.path.basename(argv[0]) != "quillbrook":
                failures.append(f"{label} ran {argv}, expected quillbrook without arguments")

    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print("Quit ends only this user's quillbrook with SIGTERM; Open and the entry run it")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
