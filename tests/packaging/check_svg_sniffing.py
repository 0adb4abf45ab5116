#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every SVG loads the way GTK-based hosts load an icon: GLib guesses the content type from the
data alone (g_content_type_guess without a file name, which looks for "<svg" in the first 256
bytes), and GdkPixbuf's loader, given no type, picks its SVG loader from the same sniffing. A
file whose <svg element starts later sniffs as application/xml and GNOME Shell shows "•••" in
its place.

Usage: check_svg_sniffing.py FILE_OR_DIRECTORY...   (directories are searched for *.svg; exit
77: skipped, for want of GLib's or GdkPixbuf's Python bindings)
"""

import os
import sys

SKIP = 77
try:
    import gi
    gi.require_version("Gio", "2.0")
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf, Gio, GLib
except (ImportError, ValueError) as error:
    print(f"SKIPPED: GLib's or GdkPixbuf's Python bindings are missing ({error})")
    sys.exit(SKIP)


def svg_files(arguments):
    for argument in arguments:
        if os.path.isdir(argument):
            for directory, _, names in os.walk(argument):
                for name in sorted(names):
                    if name.endswith(".svg"):
                        yield os.path.join(directory, name)
        else:
            yield argument


def problems_of(path):
    with open(path, "rb") as file:
        data = file.read()
    content_type, uncertain = Gio.content_type_guess(None, data)
    if content_type != "image/svg+xml" or uncertain:
        yield f"its data sniffs as {content_type}{' (uncertain)' if uncertain else ''}"
    loader = GdkPixbuf.PixbufLoader()
    try:
        loader.write(data)
        loader.close()
    except GLib.Error as error:
        yield f"GdkPixbuf cannot load it: {error.message}"
        return
    pixbuf = loader.get_pixbuf()
    if pixbuf is None or pixbuf.get_width() <= 0 or pixbuf.get_height() <= 0:
        yield "GdkPixbuf loads no image from it"


def main():
    files = list(svg_files(sys.argv[1:]))
    if not files:
        print(f"FAIL: no SVG file in {' '.join(sys.argv[1:])}")
        return 1
    if not any("svg" in f.get_name() for f in GdkPixbuf.Pixbuf.get_formats()):
        print("FAIL: GdkPixbuf has no SVG loader (librsvg2-common)")
        return 1
    failures = 0
    for path in files:
        for problem in problems_of(path):
            print(f"FAIL: {path}: {problem}")
            failures += 1
    if failures:
        return 1
    print(f"{len(files)} SVG files sniff as image/svg+xml and load through GdkPixbuf")
    return 0


if __name__ == "__main__":
    sys.exit(main())
