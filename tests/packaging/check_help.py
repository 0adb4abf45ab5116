#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the help pages as the build tree's data directory holds them (the same files are
installed): the sections that the window's permission buttons open exist on every page, every
link resolves (file and fragment), each page declares its language, every language directory
belongs to a shipped translation, the pages link to each other, and the translations keep the
same sections as the English page.

Usage: check_help.py DATA_DIR
"""

import html.parser
import os
import sys
import urllib.parse

# The fragments that the program opens (the two permission buttons).
OPENED_SECTIONS = ("accessibility", "input-monitoring")
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}


class Page(html.parser.HTMLParser):
    def __init__(self, path):
        super().__init__(convert_charrefs=True)
        self.path = path
        self.ids, self.links, self.sections, self.errors = [], [], [], []
        self.lang = None
        self.stack = []
        with open(path, encoding="utf-8") as handle:
            self.feed(handle.read())
        self.close()
        for tag, line in self.stack:
            self.errors.append(f"<{tag}> opened on line {line} is never closed")

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if "id" in attributes:
            self.ids.append(attributes["id"])
            if tag == "section":
                self.sections.append(attributes["id"])
        if tag == "html":
            self.lang = attributes.get("lang")
        for name in ("href", "src"):
            if name in attributes:
                self.links.append((attributes[name], self.getpos()[0]))
        if tag not in VOID:
            self.stack.append((tag, self.getpos()[0]))

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if not self.stack or self.stack[-1][0] != tag:
            opened = self.stack[-1] if self.stack else ("nothing", 0)
            self.errors.append(f"line {self.getpos()[0]}: </{tag}> closes <{opened[0]}> "
                               f"of line {opened[1]}")
            # Recover: drop up to the matching tag, if any.
            while self.stack and self.stack[-1][0] != tag:
                self.stack.pop()
        if self.stack:
            self.stack.pop()


def main():
    data_dir = sys.argv[1]
    help_dir = os.path.join(data_dir, "help")
    failures = []
    pages = {}
    for root, _, files in os.walk(help_dir):
        for name in files:
            if name.endswith(".html"):
                path = os.path.join(root, name)
                pages[os.path.relpath(path, help_dir)] = Page(path)
    if "index.html" not in pages:
        print(f"FAIL: {help_dir}/index.html is missing: the permission buttons open it")
        return 1

    shipped = {name[len("quillbrook_"):-len(".qm")]
               for name in os.listdir(os.path.join(data_dir, "translations"))
               if name.startswith("quillbrook_") and name.endswith(".qm")}
    languages = {}  # directory name ("" for English) -> page
    for relative, page in pages.items():
        directory = os.path.dirname(relative)
        if os.path.basename(relative) == "index.html":
            languages[directory] = relative
        for error in page.errors:
            failures.append(f"{relative}: {error}")
        expected_lang = "en" if directory == "" else directory.replace("_", "-")
        if page.lang != expected_lang:
            failures.append(f"{relative}: <html lang> is {page.lang!r}, expected "
                            f"{expected_lang!r}")
        if directory and directory not in shipped:
            failures.append(f"{relative}: no translation quillbrook_{directory}.qm is shipped, "
                            "so the program never picks this page")
        for section in OPENED_SECTIONS:
            if section not in page.ids:
                failures.append(f"{relative}: no element with id {section!r}")
        duplicates = {i for i in page.ids if page.ids.count(i) > 1}
        if duplicates:
            failures.append(f"{relative}: ids used twice: {sorted(duplicates)}")
        for link, line in page.links:
            parsed = urllib.parse.urlsplit(link)
            if parsed.scheme or parsed.netloc:
                failures.append(f"{relative}:{line}: {link} leaves the installed help")
                continue
            target = os.path.normpath(os.path.join(directory, parsed.path)) if parsed.path \
                else relative
            full = os.path.join(help_dir, target)
            if not os.path.isfile(full):
                failures.append(f"{relative}:{line}: {link}: no file {target}")
                continue
            if parsed.fragment:
                target_ids = pages[target].ids if target in pages else []
                if parsed.fragment not in target_ids:
                    failures.append(f"{relative}:{line}: {link}: {target} has no id "
                                    f"{parsed.fragment!r}")

    english = pages["index.html"]
    for directory, relative in languages.items():
        page = pages[relative]
        if page.sections != english.sections:
            failures.append(f"{relative}: sections {page.sections}, the English page has "
                            f"{english.sections}")
        reached = {os.path.normpath(os.path.join(directory, urllib.parse.urlsplit(l).path))
                   for l, _ in page.links if urllib.parse.urlsplit(l).path.endswith(".html")}
        for other in languages.values():
            if other != relative and other not in reached:
                failures.append(f"{relative}: no link to the page {other}")

    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        names = ", ".join(sorted(d or "en" for d in languages))
        print(f"help pages ({names}): sections, links and languages hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
