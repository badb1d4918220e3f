#!/usr/bin/env python3
"""The README's table of contents, made from its headings.

    python3 scripts/readme-contents.py [--check] [README.md]

Writes the list of the "##" and "###" headings between the lines
"<!-- contents -->" and "<!-- /contents -->", each a link to its heading.
With --check it writes nothing and fails, showing the list as it should read,
when the README's list is not that one (a test runs this).
"""
import re
import sys

START, END = "<!-- contents -->", "<!-- /contents -->"


def anchor(title, seen):
    # The anchors GitHub and most renderers give a heading.
    a = re.sub(r"[^\w\- ]", "", title.lower()).replace(" ", "-")
    n = seen.get(a, 0)
    seen[a] = n + 1
    return a if n == 0 else "%s-%d" % (a, n)


def contents(lines):
    out, seen, fenced = [], {}, False
    for line in lines:
        if line.startswith("```"):
            fenced = not fenced
        m = None if fenced else re.match(r"^(##|###) (.+?)\s*$", line)
        if m:
            title = m.group(2)
            indent = "" if m.group(1) == "##" else "  "
            out.append("%s- [%s](#%s)" % (indent, title.replace("`", ""), anchor(title.replace("`", ""), seen)))
    return out


def main(argv):
    check = "--check" in argv
    paths = [a for a in argv if a != "--check"]
    path = paths[0] if paths else "README.md"
    lines = open(path, encoding="utf-8").read().split("\n")
    if START not in lines or END not in lines:
        print("%s: no %s ... %s lines to hold the contents" % (path, START, END), file=sys.stderr)
        return 1
    a, b = lines.index(START), lines.index(END)
    wanted = contents(lines[b + 1:])
    if lines[a + 1:b] == wanted:
        return 0
    if check:
        print("%s: the table of contents is not that of the headings; it should read (or run %s %s):\n%s"
              % (path, sys.argv[0], path, "\n".join(wanted)), file=sys.stderr)
        return 1
    open(path, "w", encoding="utf-8").write("\n".join(lines[:a + 1] + wanted + lines[b:]))
    print("%s: table of contents written" % path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
