#!/usr/bin/env python3
"""Checks the folder include graph against the include edges that docs/architecture.md allows.

  scripts/check_layers.py

Reads the table under "Who includes whom" in docs/architecture.md: for each folder, the folders
its files may include from and its test kit. A folder's tests/ may include from the folder, from
the folders of the folder's row and from the test kits of all of those. Every `#include "..."` of
a tracked C++ file is resolved as the build resolves it (the including file's own folder first,
else the one file of the tree whose path ends in the included name; of several, the nearest to the
including file). Prints each include that crosses an edge the table does not allow, and each
folder that holds C++ files but has no row. Exits 1 when there is any, 2 on a usage error or a
table that cannot be read, 0 when the graph keeps to the table.
"""
import collections
import os
import re
import subprocess
import sys

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DOC = os.path.join(TOP, "docs", "architecture.md")
HEADING = "### Who includes whom"
ROW = re.compile(r"^\|(.*)\|(.*)\|(.*)\|\s*$")
NAME = re.compile(r"`([^`]+)`")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_table():
    """The rows of the table: folder -> (folders it includes from, its test kit or None)."""
    with open(DOC, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = lines.index(HEADING)
    except ValueError:
        sys.exit(f"check_layers: no section '{HEADING}' in docs/architecture.md")
    rows = {}
    for line in lines[start + 1 :]:
        if line.startswith("#"):
            break
        m = ROW.match(line)
        if not m:
            continue
        folders = NAME.findall(m.group(1))
        if not folders:
            continue  # the header or the rule under it
        uses = set(NAME.findall(m.group(2)))
        kits = NAME.findall(m.group(3))
        for folder in folders:
            rows[folder] = (uses, kits[0] if kits else None)
    if not rows:
        sys.exit("check_layers: the table under 'Who includes whom' has no rows")
    for folder, (uses, kit) in rows.items():
        for named in uses | ({kit} if kit else set()):
            if named not in rows:
                sys.exit(f"check_layers: the row of {folder} names {named}, which has no row")
    return rows


def allowed_for(folder, rows):
    """The folders `folder` may include from, or None when the table has no rule for it."""
    if folder in rows:
        return rows[folder][0] | {folder}
    parent, last = os.path.split(folder)
    if last == "tests" and parent in rows:
        uses, _ = rows[parent]
        reach = uses | {parent}
        return reach | {rows[f][1] for f in reach if rows[f][1]} | {folder}
    return None


def main():
    if len(sys.argv) > 1:
        print("usage: scripts/check_layers.py (it takes no arguments)", file=sys.stderr)
        return 2
    rows = read_table()
    files = subprocess.run(
        ["git", "ls-files", "--", "*.cpp", "*.h"], cwd=TOP, capture_output=True, text=True, check=True
    ).stdout.split()
    tracked = set(files)
    by_name = collections.defaultdict(list)
    for f in files:
        parts = f.split("/")
        for i in range(len(parts)):
            by_name["/".join(parts[i:])].append(f)

    def resolve(includer, name):
        beside = os.path.normpath(os.path.join(os.path.dirname(includer), name))
        if beside in tracked:
            return beside
        found = by_name.get(name, [])
        if len(found) > 1:
            nearest = max(len(os.path.commonpath([g, includer])) for g in found)
            found = [g for g in found if len(os.path.commonpath([g, includer])) == nearest]
        return found[0] if len(found) == 1 else None

    problems = []
    unruled = set()
    for f in files:
        folder = os.path.dirname(f)
        allowed = allowed_for(folder, rows)
        if allowed is None:
            unruled.add(folder or ".")
            continue
        with open(os.path.join(TOP, f), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(f, m.group(1))
                if target is None:
                    continue  # a generated header, or one of the system's
                if os.path.dirname(target) not in allowed:
                    problems.append(f"{f}:{number}: includes {target} ({folder} -> {os.path.dirname(target)})")
    for p in problems:
        print(f"check_layers: {p}")
    for folder in sorted(unruled):
        print(f"check_layers: {folder}/ has C++ files but no row in the table of docs/architecture.md")
    if problems or unruled:
        print(f"check_layers: {len(problems)} includes against the allowed edges, {len(unruled)} folders without a row")
        return 1
    print("check_layers: every include keeps to the allowed edges")
    return 0


if __name__ == "__main__":
    sys.exit(main())
