"""The board's "■" as an operator reaches it: the real program on a private X server under a
window manager, keys sent through XTEST (xdotool), and what it mixed read from SDL's disk
driver.

Usage: sound_stop.py SCENARIO --program PATH --work DIR --data DIR
The data folder holds route 34 with its announcements (34Tp.csv) and a chime of three seconds
(chime.wav); the settings beside the program play the chime before every announcement and make
the speech wait for it.
"""

import os
import subprocess
import sys
import time

import k31desktop as kd
from k31desktop import check, find

FRAME_BYTES = 4          # 16-bit stereo
RATE = 48000
AUDIBLE = 328            # -40 dBFS


def xdotool(d, *args):
    out = subprocess.run(["xdotool", *args], env=d._environ(), capture_output=True, text=True,
                         timeout=20)
    return out.stdout.strip()


def peak(data):
    import array
    a = array.array("h")
    a.frombytes(data[:len(data) - len(data) % 2])
    return max((abs(v) for v in a), default=0)


def extents(acc):
    e = acc.queryComponent().getExtents(kd._state("DESKTOP_COORDS"))
    return e.x, e.y, e.width, e.height


def stop_during_chime(d, args):
    _stop_during_chime(d, args, by_key=True)


def click_stop_during_chime(d, args):
    _stop_during_chime(d, args, by_key=False)


def _stop_during_chime(d, args, by_key):
    raw = os.path.join(d.work, "mixed.raw")
    d.start_display()
    d.start_bus()
    d.start_window_manager()
    d.start_program(args.program, args.data,
                    {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw})
    app = d.application()
    console = find(app, "集中操作盤")
    # Named with its caption: "放送テープ（音合使用可）".
    tape = next((acc for acc in kd.walk(console) if (acc.name or "").startswith("放送テープ")), None)
    check(tape is not None, "the console has no tape frame on the bus")
    wid = d.wait_for("the console's window",
                     lambda: next((w for w in xdotool(d, "search", "--onlyvisible", "--pid",
                                                      str(d.program.pid)).split()
                                   if xdotool(d, "getwindowname", w) == "集中操作盤"), None))
    xdotool(d, "windowactivate", "--sync", wid)
    d.pump(0.3)
    # The route on the keypad's keys, as the operator types it.
    for key in ("slash", "3", "4", "minus", "1", "Return"):
        xdotool(d, "key", key)
        d.pump(0.3)
    d.wait_for("the tape's buttons after the route is set",
               lambda: kd.fresh(find(tape, "放送送り")).getState()
               .contains(kd._state("STATE_ENABLED")))
    # Setting the route tests the lamps for three seconds, and keys wait meanwhile.
    time.sleep(3.5 * min(kd.SLOWNESS, 2))
    # The chime starts: the board now waits for it, as the speech does.
    xdotool(d, "key", "F8")

    def chime_heard():
        try:
            with open(raw, "rb") as f:
                f.seek(max(0, os.path.getsize(raw) - RATE * FRAME_BYTES // 10))
                return peak(f.read()) > 4000
        except OSError:
            return False
    try:
        d.wait_for("the chime in the mix", chime_heard)
    except kd.Failure as e:
        size = os.path.getsize(raw) if os.path.exists(raw) else -1
        raise kd.Failure("%s; the mix holds %d bytes; the program said:\n%s"
                         % (e, size, d.log("program")))
    time.sleep(0.5)
    stopped_at = os.path.getsize(raw)
    if by_key:
        xdotool(d, "key", "F9")
    else:
        x, y, w, h = extents(kd.fresh(find(tape, "放送停止")))
        xdotool(d, "mousemove", "--sync", str(x + w // 2), str(y + h // 2))
        xdotool(d, "click", "1")
    # Three seconds later the chime would have ended and the speech begun. The device closes
    # when the board is silent; a sound after that would open it again and start the file anew.
    sizes = []
    end = time.monotonic() + 3.0
    while time.monotonic() < end:
        sizes.append(os.path.getsize(raw))
        time.sleep(0.1)
    check(all(b >= a for a, b in zip(sizes, sizes[1:])),
          "the mix started anew after the stop: something played (sizes %r)" % sizes[:40])
    with open(raw, "rb") as f:
        mixed = f.read()
    # The fade and the buffers already on their way: 150 ms.
    after = stopped_at + (RATE * FRAME_BYTES * 15 // 100)
    check(peak(mixed[stopped_at - RATE * FRAME_BYTES // 10:stopped_at]) > 4000,
          "the chime was not playing when it was stopped")
    check(len(mixed) > after, "the mix ended at the stop (%d bytes)" % len(mixed))
    check(peak(mixed[after:]) < AUDIBLE,
          "sound after the stop: peak %d (the chime played on, or the speech followed it)"
          % peak(mixed[after:]))
    check(d.program.poll() is None, "the program ended")


if __name__ == "__main__":
    sys.exit(kd.run({"stop_during_chime": stop_during_chime,
                     "click_stop_during_chime": click_stop_during_chime}))
