"""The board as a screen reader meets it: the real program on a private desktop, driven and read
over the accessibility bus only.

Usage: board_over_bus.py SCENARIO --program PATH --work DIR --data DIR
The data folder holds route 34: three stops "停留所1".."停留所3", where the fare for ticket k
at stop g is 100 + 10g + k while k <= g.
"""

import subprocess
import sys
import time

import k31desktop as kd
from k31desktop import check, find, text_of


def set_route(d, console, route, section):
    """Sets a route on the keypad, key by key, as an operator would over the bus."""
    keypad = find(console, "系統・区間（テンキー）")
    check(kd.showing(keypad), "the keypad is not the shown entry panel at start")

    def press(name):
        kd.do_action(find(keypad, name, "push button"), "Press")
        # A pressed key clicks 100 ms later, and pressing it again meanwhile only restarts that
        # wait: let each key land before the next.
        d.pump(0.3)

    press("系統")
    for digit in route:
        press(digit)
    press("区間")
    for digit in section:
        press(digit)
    press("リセット")


def fare_cells(d, args):
    d.start_display()
    d.start_bus()
    d.start_program(args.program, args.data)
    app = d.application()
    panel = find(app, "運賃表示器パネル")
    console = find(app, "集中操作盤")
    cell1 = find(panel, "運賃 1")
    cell2 = find(panel, "運賃 2")
    strip = find(panel, "停名表示")

    heard = []

    def listener(event):
        heard.append((event.source.name if event.source else None, event.type, event.any_data))
    d.atspi.Registry.registerEventListener(listener, "object:text-changed")
    d.pump(0.3)

    check(text_of(cell1) == "", "cell 1 reads %r before any route is set" % text_of(cell1))

    set_route(d, console, "34", "1")
    # The lamp test lights every segment first, then the fares of stop 1 show.
    d.wait_for("cell 1 to read the lamp test or the fare",
               lambda: text_of(cell1) in ("8888", "111"), timeout=10)
    d.wait_for("cell 1 to read 111 at stop 1", lambda: text_of(cell1) == "111", timeout=15)
    check(text_of(cell2) == "", "cell 2 reads %r at stop 1, where ticket 2 has no fare"
          % text_of(cell2))
    d.wait_for("the strip to name stop 1",
               lambda: kd.fresh(strip).description == "停留所1", timeout=10)
    d.wait_for("a text-changed event of cell 1 carrying 111",
               lambda: any(n == "運賃 1" and t.endswith("insert") and data == "111"
                           for n, t, data in heard))

    kd.do_action(find(console, "データ送り", "push button"), "Press")
    d.wait_for("cell 1 to read 121 at stop 2", lambda: text_of(cell1) == "121")
    d.wait_for("cell 2 to read 122 at stop 2", lambda: text_of(cell2) == "122")
    d.wait_for("the strip to name stop 2",
               lambda: kd.fresh(strip).description == "停留所2")
    d.wait_for("a text-changed event of cell 2 carrying 122",
               lambda: any(n == "運賃 2" and t.endswith("insert") and data == "122"
                           for n, t, data in heard))


def extents(acc):
    return kd.fresh(acc).queryComponent().getExtents(kd._state("DESKTOP_COORDS"))


def console_width(console):
    return extents(console).width


def inside(inner, outer):
    a, b = extents(inner), extents(outer)
    return a.x >= b.x and a.x + a.width <= b.x + b.width


def preview_toggle(d, args):
    """">>" toggled over the bus opens the preview as its click does, and says so."""
    d.start_display()
    d.start_bus()
    d.start_program(args.program, args.data)
    app = d.application()
    console = find(app, "集中操作盤")
    toggle = find(console, "整理券プレビューを開きます")
    preview = find(console, "整理券プレビュー")
    narrow = console_width(console)
    check(not inside(preview, console), "the preview lies in the console before it is opened")

    kd.do_action(toggle, kd.action_names(toggle)[0])
    d.wait_for("the console to widen to the preview (600 px)",
               lambda: console_width(console) == 600)
    d.wait_for("the toggle to be named for closing",
               lambda: kd.fresh(toggle).name == "整理券プレビューを隠します")
    d.wait_for("the preview to lie in the console", lambda: inside(preview, console))

    kd.do_action(toggle, kd.action_names(toggle)[0])
    d.wait_for("the console to narrow again", lambda: console_width(console) == narrow)
    d.wait_for("the toggle to be named for opening",
               lambda: kd.fresh(toggle).name == "整理券プレビューを開きます")


def display_clear(d, args):
    """"表示消去" over the bus darkens the board; off again, the stop is back."""
    d.start_display()
    d.start_bus()
    d.start_program(args.program, args.data)
    app = d.application()
    panel = find(app, "運賃表示器パネル")
    console = find(app, "集中操作盤")
    cell1 = find(panel, "運賃 1")
    strip = find(panel, "停名表示")
    set_route(d, console, "34", "1")
    d.wait_for("cell 1 to read 111", lambda: text_of(cell1) == "111", timeout=15)
    clear = find(console, "表示消去")
    kd.do_action(clear, kd.action_names(clear)[0])
    d.wait_for("cell 1 to go dark", lambda: text_of(cell1) == "")
    d.wait_for("the strip to go empty", lambda: kd.fresh(strip).description == "")
    kd.do_action(clear, kd.action_names(clear)[0])
    d.wait_for("cell 1 to read 111 again", lambda: text_of(cell1) == "111")
    d.wait_for("the strip to name stop 1 again",
               lambda: kd.fresh(strip).description == "停留所1")


def named_as_shown(d, args):
    """What is typed, the strip's stop name, the tape frame's caption and the options dialog's
    lists are heard by what they show or what they are for."""
    d.start_display()
    d.start_bus()
    d.start_program(args.program, args.data)
    app = d.application()
    panel = find(app, "運賃表示器パネル")
    console = find(app, "集中操作盤")
    keypad = find(console, "系統・区間（テンキー）")

    def press(name):
        kd.do_action(find(keypad, name, "push button"), "Press")
        d.pump(0.3)

    def named_like(start):
        return [a for a in kd.walk(console) if (a.name or "").startswith(start)]

    press("系統")
    press("3")
    press("4")
    d.wait_for("the route box to be named with 34",
               lambda: any(kd.fresh(a).name == "入力中の系統番号 34" for a in named_like("入力中の系統番号")))
    press("区間")
    press("1")
    d.wait_for("the section box to be named with 1",
               lambda: any(kd.fresh(a).name == "入力中の区間 1" for a in named_like("入力中の区間")))
    press("リセット")

    strip = find(panel, "停名表示")
    d.wait_for("the strip's text to be the stop name",
               lambda: text_of(strip) == "停留所1", timeout=15)
    kd.do_action(find(console, "データ送り", "push button"), "Press")
    d.wait_for("the strip's text to follow the step", lambda: text_of(strip) == "停留所2")

    # The frame's caption says whether the voice can be used; its name carries it.
    tape = named_like("放送テープ")
    check(tape, "no tape frame on the bus")
    caption = kd.fresh(tape[0]).description
    check(caption in ("音合使用可", "音合使用不可"), "the tape frame's caption reads %r" % caption)
    check(tape[0].name == "放送テープ（%s）" % caption, "the tape frame is named %r" % tape[0].name)

    kd.do_action(find(console, "設定...", "push button"), "Press")
    for purpose in ("停留所の順番を表示するコマ", "整理券番号を表示するコマ", "系統番号を表示するコマ",
                    "表示するデータの列", "データの値を表示するコマ", "サウンドを選ぶ運賃データの列"):
        d.wait_for("the list %s on the bus by its name" % purpose,
                   lambda: find(app, purpose, "combo box"))
    lists = [a for a in kd.walk(app) if a.getRoleName() == "combo box"]
    check(not [a.name for a in lists if a.name == "1"],
          "lists named only by their entry: %r" % [a.name for a in lists])

    # The label mode 「なし」、1,2... from the keyboard: each fare is named by the label above it.
    # The page's button, not its frame of the same name.
    page = [a for a in kd.walk(app) if a.name == "パネルと整理券番号表示" and kd.action_names(a)]
    check(page, "no page button パネルと整理券番号表示")
    kd.do_action(page[0], kd.action_names(page[0])[0])
    modes = find(app, "整理券番号表示設定", "combo box")
    d.wait_for("the label mode list to show", lambda: kd.showing(modes))
    check(kd.fresh(modes).queryComponent().grabFocus(), "the label mode list took no focus")
    d.pump(0.3)
    subprocess.run(["xdotool", "key", "--delay", "80", "Down", "Down"], env=d._environ(),
                   check=True)
    d.wait_for("the list to hold 「なし」、1,2...",
               lambda: kd.fresh(modes).description.startswith("「なし」"))
    kd.do_action(find(app, "OK", "push button"), "Press")
    d.wait_for("fare 1 to be named by its label なし", lambda: find(panel, "運賃 なし"))
    check(find(panel, "運賃 49") is not None, "no fare named 運賃 49")
    try:
        find(panel, "運賃 50")
        check(False, "a fare is still named 運賃 50, a number no label shows")
    except kd.Failure:
        pass


def ticket_preview(d, args):
    """The ticket preview, reached over the bus, reads what the drawn ticket prints: its number,
    the stop and the date, and follows the ride."""
    d.start_display()
    d.start_bus()
    d.start_program(args.program, d.with_ticket_plugin(args.program, args.data))
    app = d.application()
    console = find(app, "集中操作盤")
    toggle = find(console, "整理券プレビューを開きます")
    kd.do_action(toggle, kd.action_names(toggle)[0])
    preview = find(console, "整理券プレビュー")
    d.wait_for("the preview to show", lambda: kd.showing(preview))
    heard = []

    def listener(event):
        heard.append((event.source.name if event.source else None, event.type, event.any_data))
    d.atspi.Registry.registerEventListener(listener, "object:text-changed")
    d.pump(0.3)
    set_route(d, console, "34", "1")
    today = time.strftime("%Y")

    def reads(ticket, stop):
        """The description when it names that ticket number and stop and this year's date."""
        said = kd.fresh(preview).description
        items = said.split("、")
        return said if (ticket in items and stop in items
                        and any(i.startswith(today) for i in items)) else None
    d.wait_for("the preview to read ticket 1, stop 1 and this year",
               lambda: reads("1", "停留所1"), timeout=15)
    # A picture, read as the texts it prints, not a layout filler a screen reader passes over.
    check(preview.getRoleName() == "image", "the preview is a %r on the bus" % preview.getRoleName())
    check(text_of(preview) == kd.fresh(preview).description,
          "the preview's text reads %r" % text_of(preview))
    kd.do_action(find(console, "データ送り", "push button"), "Press")
    d.wait_for("the preview to read stop 2 after the step", lambda: reads("2", "停留所2"))
    check(text_of(preview) == kd.fresh(preview).description,
          "the preview's text reads %r" % text_of(preview))
    d.wait_for("a text-changed event of the preview carrying stop 2",
               lambda: any(n == "整理券プレビュー" and t.endswith("insert") and "停留所2" in data
                           for n, t, data in heard))


SCENARIOS = {
    "ticket_preview": ticket_preview,
    "named_as_shown": named_as_shown,
    "fare_cells": fare_cells,
    "preview_toggle": preview_toggle,
    "display_clear": display_clear,
}

if __name__ == "__main__":
    sys.exit(kd.run(SCENARIOS))
