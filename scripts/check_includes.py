#!/usr/bin/env python3
"""Checks the layers of src/: every include of a project header ("folder/File.h") goes to the
same folder or to a lower one, no two folders of one level include each other, no file is
part of an include cycle, and no window includes another window (only the owner in app/ knows
them all). Prints every offence and exits 1 when there is one.

    check_includes.py SRC_DIR
"""
import os
import re
import sys

# Lowest first. Folders of one level (sound, plugin, gtfs; route, input) may include each other
# one way only.
LEVELS = [["support"], ["controls"], ["panel"], ["settings"], ["sound", "plugin", "gtfs"],
          ["route", "input"], ["ride"], ["web"], ["console"], ["record"], ["app"]]
LEVEL = {folder: i for i, group in enumerate(LEVELS) for folder in group}
# A window: a dialog, or a widget made a top-level window of its own in its constructor.
WINDOW = re.compile(r'class\s+\w+\s*:\s*public\s+(QDialog|QMainWindow)\b|'
                    r'::\w+\([^)]*\)\s*:\s*QWidget\([^)]*Qt::Window\b')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/([A-Za-z0-9_]+\.h)"', re.M)


def main(src):
    files = {}
    windows = set()
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if name.endswith((".h", ".cpp")):
                with open(os.path.join(path, name), encoding="utf-8") as f:
                    text = f.read()
                files[f"{folder}/{name}"] = [f"{d}/{h}" for d, h in INCLUDE.findall(text)]
                # support/'s dialogs stand in for the platform's own boxes: services, not windows.
                if folder != "support" and WINDOW.search(text):
                    windows.add(f"{folder}/{os.path.splitext(name)[0]}")

    problems = []
    folder_edges = set()
    for name, includes in files.items():
        folder = name.split("/")[0]
        if folder not in LEVEL:
            problems.append(f"{name}: the folder {folder} has no level in check_includes.py")
            continue
        for inc in includes:
            target = inc.split("/")[0]
            if inc not in files:
                problems.append(f"{name}: includes {inc}, which does not exist")
                continue
            unit, target_unit = os.path.splitext(name)[0], os.path.splitext(inc)[0]
            if (unit in windows and target_unit in windows and unit != target_unit
                    and folder != "app"):
                problems.append(f"{name}: the window includes another window, {inc}: "
                                "let the owner in app/ connect them")
            if target == folder:
                continue
            folder_edges.add((folder, target))
            if LEVEL.get(target, 99) > LEVEL[folder]:
                problems.append(f"{name}: includes {inc} from a higher folder ({folder} -> {target})")
    for a, b in sorted(folder_edges):
        if (b, a) in folder_edges and a < b:
            problems.append(f"the folders {a} and {b} include each other")

    # Cycles between files: a depth-first walk that meets a file still on its path.
    state = {}
    path = []

    def visit(name):
        state[name] = 1
        path.append(name)
        for inc in files.get(name, []):
            if inc not in files:
                continue
            if state.get(inc) == 1:
                problems.append("include cycle: " + " -> ".join(path[path.index(inc):] + [inc]))
            elif inc not in state:
                visit(inc)
        path.pop()
        state[name] = 2

    for name in files:
        if name not in state:
            visit(name)

    for p in problems:
        print(p)
    print(f"check_includes: {len(files)} files, {len(folder_edges)} folder links, "
          f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
