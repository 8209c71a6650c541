#!/usr/bin/env python3
"""Draws the program icon and writes it as MainIcon.xpm beside this script.

32 x 32 pixels in colours of the 16-colour palette: on a yellow ground the
word "Image" in dark blue across the top, and below it three overlapping
discs, blue at the left, green in the middle reaching lowest, red at the
right, each with a black rim. Run it again after changing the drawing; the
build uses the committed MainIcon.xpm.
"""

import os

SIZE = 32

# Colours: XPM key -> (name, RGB) from the 16-colour palette.
COLOURS = {
    "y": "#FFFF00",  # ground
    "n": "#000080",  # text, dark blue
    "k": "#000000",  # rims
    "b": "#0000FF",
    "g": "#00FF00",
    "r": "#FF0000",
}

# A 9-row pixel font for the five letters; '#' is ink.
GLYPHS = {
    "I": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "...", "..."],
    "m": [".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", ".....", "....."],
    "a": ["....", "....", ".##.", "...#", ".###", "#..#", ".###", "....", "...."],
    "g": ["....", "....", ".###", "#..#", "#..#", "#..#", ".###", "...#", ".##."],
    "e": ["....", "....", ".##.", "#..#", "####", "#...", ".###", "....", "...."],
}


def draw():
    pixels = [["y"] * SIZE for _ in range(SIZE)]

    # The word, centred across the top.
    word = "Image"
    width = sum(len(GLYPHS[c][0]) for c in word) + len(word) - 1
    x = (SIZE - width) // 2
    for c in word:
        glyph = GLYPHS[c]
        for row, line in enumerate(glyph):
            for col, ink in enumerate(line):
                if ink == "#":
                    pixels[1 + row][x + col] = "n"
        x += len(glyph[0]) + 1

    # The discs, back to front: blue, red, then green over both.
    def disc(cx, cy, radius, key):
        for y in range(SIZE):
            for x in range(SIZE):
                d2 = (x - cx) ** 2 + (y - cy) ** 2
                if d2 <= radius * radius:
                    pixels[y][x] = key if d2 <= (radius - 1.2) ** 2 else "k"

    disc(9.5, 18.5, 7, "b")
    disc(22.5, 18.5, 7, "r")
    disc(16, 23, 7.6, "g")
    return pixels


def write_xpm(pixels, path):
    used = [k for k in COLOURS if any(k in row for row in pixels)]
    lines = ["/* XPM */", "static const char *MainIcon[] = {",
             f'"{SIZE} {SIZE} {len(used)} 1",']
    lines += [f'"{k} c {COLOURS[k]}",' for k in used]
    lines += [f'"{"".join(row)}",' for row in pixels]
    lines[-1] = lines[-1].rstrip(",")
    lines.append("};")
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_xpm(draw(), os.path.join(here, "MainIcon.xpm"))
