#!/usr/bin/env python3
"""Writes the sample chimes of the board: synthesised here, no recorded sound involved.

route_set.wav  two rising tones, when a route is set
step.wav       one short tick, at each stop step
pre_tape.wav   the "ping-pong" before an announcement
pre_tape.mid   the same idea as a General MIDI tune (vibraphone), for the MIDI path

12Tp.csv (route 12's announcements) marks its entries with sound flags 1 (each stop),
2 (the terminal) and 3 (the farewell): pre_tape.wav, pre_tape.mid and route_set.wav suit the
three pre-announcement sounds of the options dialog.
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 44100


def bell(freq, seconds, amp=0.5, decay=4.0):
    """A struck-bell tone: fundamental with a few inharmonic partials, exponential decay."""
    partials = [(1.0, 1.0), (2.76, 0.35), (5.40, 0.12)]
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = math.exp(-decay * t) * min(1.0, t / 0.004)
        v = sum(a * math.sin(2 * math.pi * freq * m * t) for m, a in partials)
        out.append(amp * env * v / 1.47)
    return out


def mix(*parts):
    """parts: (offset seconds, samples)"""
    length = max(int(off * RATE) + len(s) for off, s in parts)
    out = [0.0] * length
    for off, s in parts:
        o = int(off * RATE)
        for i, v in enumerate(s):
            out[o + i] += v
    return out


def write_wav(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(v * 32767))))
                               for v in samples))


def var_len(n):
    b = [n & 0x7F]
    n >>= 7
    while n:
        b.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(b)


def write_midi(path, notes, program=11, tempo_us=500000, division=480):
    """notes: (start tick, length ticks, key, velocity) on channel 0."""
    events = []
    for start, length, key, vel in notes:
        events.append((start, 1, bytes([0x90, key, vel])))
        events.append((start + length, 0, bytes([0x80, key, 0])))
    events.sort()
    track = bytearray()
    track += var_len(0) + b"\xFF\x51\x03" + tempo_us.to_bytes(3, "big")
    track += var_len(0) + bytes([0xC0, program])
    now = 0
    for tick, _, data in events:
        track += var_len(tick - now) + data
        now = tick
    track += var_len(0) + b"\xFF\x2F\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, division))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def main(out_dir):
    out = Path(out_dir)
    write_wav(out / "route_set.wav", mix((0.0, bell(784.0, 0.35, 0.45, 7)),
                                         (0.18, bell(1046.5, 0.6, 0.45, 5))))
    write_wav(out / "step.wav", bell(1318.5, 0.15, 0.4, 25))
    write_wav(out / "pre_tape.wav", mix((0.0, bell(880.0, 0.5, 0.45, 5)),
                                        (0.35, bell(698.5, 0.9, 0.45, 3.5))))
    # Vibraphone: A5 then F5, a quarter and a half note at 120 bpm.
    write_midi(out / "pre_tape.mid", [(0, 360, 81, 100), (360, 720, 77, 100)])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent)
