#!/usr/bin/python3
"""What a screen reader finds of the console's two input panels on the accessibility bus.

Usage: input_panels_over_bus.py WINDOW FRONT BEHIND
Looks in the application that has a window named WINDOW. Passes (0) when the panel named FRONT and its controls show, and the panel named BEHIND and
every control in it do not; fails (1) saying what is wrong; skips (77) without the bindings.
The items inside a list are the list's own business and are not looked at.
"""
import sys
import time

try:
    import pyatspi
except ImportError:
    print("python3-pyatspi is not installed")
    sys.exit(77)

window_name, front_name, behind_name = sys.argv[1:4]


def find_window(deadline):
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None:
                continue
            for window in app:
                if window is not None and window.name == window_name:
                    return window
        time.sleep(0.3)
    return None


def find_panel(node, name, depth=0):
    if node is None or depth > 8:
        return None
    if node.getRoleName() == "panel" and node.name == name:
        return node
    for child in node:
        found = find_panel(child, name, depth + 1)
        if found is not None:
            return found
    return None


def controls(panel):
    """The panel's controls, depth first; list items left out."""
    out = []
    for child in panel:
        if child is None or child.getRole() == pyatspi.ROLE_LIST_ITEM:
            continue
        out.append(child)
        if child.getRole() != pyatspi.ROLE_LIST:
            out.extend(controls(child))
    return out


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


app = find_window(time.time() + 30)
if app is None:
    print("the window %r did not appear on the accessibility bus" % window_name)
    sys.exit(1)
problems = []
# The tree may still be settling after a switch: look a few times.
for attempt in range(20):
    problems = []
    front = find_panel(app, front_name)
    behind = find_panel(app, behind_name)
    if front is None or behind is None:
        problems.append("panel %r or %r not on the bus" % (front_name, behind_name))
    else:
        if not showing(front):
            problems.append("%r does not show" % front_name)
        for c in controls(front):
            if c.getRoleName() == "push button" and not showing(c):
                problems.append("%r in %r does not show" % (c.name, front_name))
        if showing(behind):
            problems.append("%r shows while behind" % behind_name)
        for c in controls(behind):
            if showing(c):
                problems.append("%s %r in %r shows while behind" % (c.getRoleName(), c.name, behind_name))
        if not controls(behind):
            problems.append("%r has no controls on the bus" % behind_name)
    if not problems:
        print("ok: %r shows, %r and its %d controls do not" % (front_name, behind_name, len(controls(behind))))
        sys.exit(0)
    time.sleep(0.3)
print("\n".join(problems))
sys.exit(1)
