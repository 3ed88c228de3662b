#!/usr/bin/env python3
"""Draws the icon's small sizes pixel by pixel: at 16 to 32 pixels the big drawing scaled down
is a grey smudge, so these keep the board's parts (the frame, the amber stop-name strip, the
green ticket numbers over amber fares) on whole pixels in their full colours.

    draw_small_icons.py OUTPUT_FOLDER    # writes io.github.k31.K31-<size>.svg
"""
import os
import sys

FRAME, FACE, STRIP = "#9aa3ab", "#1b1e21", "#050607"
AMBER, GREEN, UNLIT = "#ffb400", "#38d36a", "#2c2622"
FARE = "#ff8a1c"

# Digits on a 3 x 5 grid.
FONT5 = {
    "1": ["..#", "..#", "..#", "..#", "..#"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", "###", "..#", "###"],
    "7": ["###", "..#", "..#", "..#", "..#"],
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "8": ["###", "#.#", "###", "#.#", "###"],
}
# Per size: board top, columns and rows of cells, the digit font, and the strip's dots.
LAYOUT = {
    16: dict(top=2, cols=2, rows=1, font=FONT5, cell_w=3, strip_w=3),
    22: dict(top=1, cols=2, rows=2, font=FONT5, cell_w=5, strip_w=4),
    24: dict(top=2, cols=2, rows=2, font=FONT5, cell_w=5, strip_w=4),
    32: dict(top=3, cols=3, rows=2, font=FONT5, cell_w=5, strip_w=5),
}
DIGITS = ["27", "10", "83"]


def draw(n):
    L = LAYOUT[n]
    px = []

    def rect(x, y, w, h, colour):
        px.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{colour}"/>')

    top, bottom = L["top"], n - L["top"]
    # The frame with its corners left out, which reads as rounded at this size.
    rect(1, top, n - 2, 1, FRAME)
    rect(1, bottom - 1, n - 2, 1, FRAME)
    rect(0, top + 1, 1, bottom - top - 2, FRAME)
    rect(n - 1, top + 1, 1, bottom - top - 2, FRAME)
    rect(1, top + 1, n - 2, bottom - top - 2, FACE)
    # The strip: a dark column with amber dots in the shape of short characters.
    sx, sy, sw, sh = 2, top + 2, L["strip_w"], bottom - top - 4
    rect(sx, sy, sw, sh, STRIP)
    for y in range(sy + 1, sy + sh - 1):
        row = (y - sy - 1) % 4
        if row == 3:
            continue
        for x in range(sx + 1, sx + sw - 1) if sw > 3 else [sx + 1]:
            if (x + y + row) % 2 == 0 or sw <= 3:
                rect(x, y, 1, 1, AMBER)
    # The cells: a green ticket number over a fare of amber segments.
    font = L["font"]
    gh = len(next(iter(font.values())))
    cell_h = 1 + 1 + gh
    x0 = sx + sw + 1
    avail_w = n - 2 - x0
    # The space left over goes evenly between the cells and round them.
    gap_x = (avail_w - L["cols"] * L["cell_w"]) // L["cols"]
    inner = bottom - top - 4
    gap_y = (inner - L["rows"] * cell_h) // (L["rows"] + 1)
    for c in range(L["cols"]):
        for r in range(L["rows"]):
            cx = x0 + gap_x // 2 + c * (L["cell_w"] + gap_x)
            cy = top + 2 + gap_y + r * (cell_h + gap_y)
            rect(cx, cy, L["cell_w"], 1, GREEN)
            digit = DIGITS[c % len(DIGITS)][r % 2]
            glyph = font.get(digit, font["0"])
            gx = cx + (L["cell_w"] - 3) // 2
            for j, line in enumerate(glyph):
                for i, ch in enumerate(line):
                    rect(gx + i, cy + 2 + j, 1, 1, FARE if ch == "#" else UNLIT)
    body = "\n  ".join(px)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{n}" height="{n}" viewBox="0 0 {n} {n}" '
            f'shape-rendering="crispEdges">\n  <title>K31 fare board</title>\n  {body}\n</svg>\n')


def main(out):
    for n in LAYOUT:
        with open(os.path.join(out, f"io.github.k31.K31-{n}.svg"), "w", encoding="utf-8") as f:
            f.write(draw(n))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
