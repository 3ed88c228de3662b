"""The options dialog as its user sees it: the real program on a private desktop under the
display scale and font resolution given, the dialog opened from the console over the
accessibility bus, the places of its controls read from the bus and a picture of the screen
taken from the X server.

Usage: options_dialog.py SCENARIO --program PATH --work DIR --data DIR [--env NAME=VALUE ...]
       [--window-manager]
"""

import json
import os
import subprocess
import sys

import k31desktop as kd
from k31desktop import check, find


def rect(acc):
    e = kd.fresh(acc).queryComponent().getExtents(kd._state("DESKTOP_COORDS"))
    return [e.x, e.y, e.width, e.height]


def ticket_note(d, args):
    """Page 6 in front, with the ticket preview on: writes the screen (screen.png) and where the
    wrapped date note and its neighbours lie (places.json) for the caller to look at."""
    # Room for the dialog at three times its size.
    d.start_display("2048x1280")
    d.start_bus()
    if args.window_manager:
        d.start_window_manager()
    tools = os.path.dirname(os.path.abspath(args.program))
    d.start_program(args.program, d.with_ticket_plugin(args.program, args.data), dict(args.env))
    app = d.application()
    console = find(app, "集中操作盤")
    kd.do_action(find(console, "設定...", "push button"), "Press")
    dialog = d.wait_for("the options dialog", lambda: find(app, "オプション", "dialog"))
    page = [a for a in kd.walk(dialog) if a.name == "　　整理券　　　プレビュー" and kd.action_names(a)]
    check(page, "no page button for the ticket page")
    kd.do_action(page[0], kd.action_names(page[0])[0])
    note = find(dialog, "日付の保持についての注意")
    d.wait_for("the date note to show", lambda: kd.showing(note))
    d.pump(1.0)  # let the page paint
    places = {
        "dialog": rect(dialog),
        "host": rect([a for a in kd.walk(dialog) if a.name == "整理券プレビュー"
                      and a.getRoleName() != "push button"][0]),
        "frame": rect(find(dialog, "日付の設定")),
        "note": rect(note),
        "above": rect(find(dialog, "システムの日付を使用（系統設定した時点の日付を保持）")),
        "below": rect(find(dialog, "右記の日付に固定")),
    }
    shot = os.path.join(args.work, "screen.png")
    subprocess.run([os.path.join(tools, "k31_xshot"), shot], env=d._environ(), check=True)
    with open(os.path.join(args.work, "places.json"), "w") as f:
        json.dump(places, f)


SCENARIOS = {"ticket_note": ticket_note}

if __name__ == "__main__":
    sys.exit(kd.run(SCENARIOS))
