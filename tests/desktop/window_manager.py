"""The board under a real window manager (openbox): what its close does to each window, with
keys sent by xdotool and the windows read over the accessibility bus.

Usage: window_manager.py SCENARIO --program PATH --work DIR --data DIR
"""

import os
import subprocess
import sys
import time

import k31desktop as kd
from k31desktop import check, find


def xdotool(d, *args):
    out = subprocess.run(["xdotool", *args], env=d._environ(), capture_output=True, text=True,
                         timeout=20)
    return out.stdout.strip()


def window_named(d, prefix):
    """The X window of the program whose title starts with prefix, once it is mapped."""
    def probe():
        for wid in xdotool(d, "search", "--onlyvisible", "--pid", str(d.program.pid)).split():
            if xdotool(d, "getwindowname", wid).startswith(prefix):
                return wid
        return None
    return d.wait_for("a window titled %r" % prefix, probe)


def close_by_window_manager(d, wid):
    """Alt+F4 on that window: openbox's own close, the one a user's key or title bar gives."""
    xdotool(d, "windowactivate", "--sync", wid)
    d.pump(0.2)
    xdotool(d, "key", "--clearmodifiers", "alt+F4")


def question(d, app):
    """The quit question, once it is on the bus."""
    def probe():
        for acc in kd.walk(app):
            if acc.name == "ファルネの終了確認" and kd.showing(acc):
                return acc
        return None
    return d.wait_for("the quit question", probe)


def answer(d, box, prefix):
    for acc in kd.walk(box):
        if acc.getRoleName() == "push button" and acc.name.startswith(prefix):
            kd.do_action(acc, "Press")
            return
    raise kd.Failure("the question has no button %r" % prefix)


def start(d, args):
    d.start_display()
    d.start_bus()
    d.start_window_manager()
    d.start_program(args.program, args.data)
    return d.application()


def panel_close(d, args):
    app = start(d, args)
    panel = find(app, "運賃表示器パネル")
    console = find(app, "集中操作盤")
    wid = window_named(d, "ファルネケーション")

    close_by_window_manager(d, wid)
    box = question(d, app)
    check("ファルネを終了しますか？" in _texts(box),
          "the question does not ask 'ファルネを終了しますか？': %r" % _texts(box))
    answer(d, box, "いいえ")
    d.wait_for("the question to go away", lambda: not kd.showing(box))
    d.pump(0.5)
    check(kd.showing(panel), "the panel vanished after No")
    check(kd.showing(console), "the console vanished after No")
    check(d.program.poll() is None, "the program ended after No")

    close_by_window_manager(d, wid)
    answer(d, question(d, app), "はい")
    d.wait_for("the program to end after Yes", lambda: d.program.poll() is not None, 15)
    check(d.program.returncode == 0, "the program ended with %s" % d.program.returncode)
    settings = os.path.join(os.path.dirname(d.program_path), "K31_000.in4")
    check(os.path.isfile(settings), "no settings file was saved at quit")


def _texts(acc):
    """Every name and text under acc, as a screen reader would read the box."""
    out = []
    for a in kd.walk(acc):
        out.append(a.name or "")
        try:
            out.append(a.queryText().getText(0, -1))
        except NotImplementedError:
            pass
    return " ".join(out)


def options_close(d, args):
    app = start(d, args)
    panel = find(app, "運賃表示器パネル")
    console = find(app, "集中操作盤")
    label1 = find(panel, "整理券番号 1")
    check(kd.showing(label1), "ticket-number label 1 is not shown at start")

    kd.do_action(find(console, "設定...", "push button"), "Press")
    wid = window_named(d, "オプション")
    options = d.wait_for("the options dialog on the bus",
                         lambda: next((a for a in kd.children(app)
                                       if a.name == "オプション" and kd.showing(a)), None))
    page = find(options, "パネルと整理券番号表示", "check box")
    kd.do_action(page, kd.action_names(page)[0])
    auto = find(options, "整理券番号自動表示機能を使用")
    d.wait_for("the label page to show", lambda: kd.showing(auto))
    checked = kd.fresh(auto).getState().contains(kd._state("STATE_CHECKED"))
    check(checked, "automatic ticket numbers are off at start")
    kd.do_action(auto, kd.action_names(auto)[0])
    d.wait_for("the box to be unticked",
               lambda: not kd.fresh(auto).getState().contains(kd._state("STATE_CHECKED")))

    close_by_window_manager(d, wid)
    d.wait_for("the options dialog to close", lambda: not kd.showing(options))
    d.wait_for("the panel to hide its ticket-number labels, as OK does",
               lambda: not kd.showing(label1))


SCENARIOS = {
    "panel_close": panel_close,
    "options_close": options_close,
}

if __name__ == "__main__":
    sys.exit(kd.run(SCENARIOS))
