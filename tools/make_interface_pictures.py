#!/usr/bin/env python3
"""Writes the interface pictures of the program into one folder.

Every picture is described once as a list of simple shapes (rounded rectangles,
circles, rings, polygons, round-capped lines) in its own pixel space. The ".svg"
names are written as SVG text; the ".png" names are rasterised here with
distance-based anti-aliasing and written as RGBA PNG, so the generator needs
nothing beyond the Python standard library.

Usage: make_interface_pictures.py <output folder>
The program ships the result from core/Resources/.
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- palette --
# Button states: normal, hover, pressed, disabled.
FACE = ["#3A3A3A", "#484848", "#1E1E1E", "#2C2C2C"]
EDGE = ["#1B1B1B", "#5A5A5A", "#0E0E0E", "#242424"]
INK = ["#C8C8C8", "#FFFFFF", "#DDAA2D", "#5E5E5E"]
AMBER = "#DDAA2D"
BLUE = "#428FD3"
GREEN = "#5DBB63"
RED = "#D0534A"
DARK = "#1B1B1B"
BG = "#282828"
LIGHT = "#D7D7D7"
DIM = "#696969"
STATE_SUFFIX = ["", "Hover", "Pressed", "Disabled"]


def rgba(colour, opacity=1.0):
    c = colour.lstrip("#")
    return (int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16), opacity)


# ----------------------------------------------------------------- shapes --
# ("rect", x, y, w, h, radius, colour[, opacity])
# ("frame", x, y, w, h, radius, width, colour)         outline of a rect
# ("grad", x, y, w, h, radius, top colour, bottom colour)
# ("circle", cx, cy, r, colour[, opacity])
# ("ring", cx, cy, r, width, colour)
# ("poly", [(x, y), ...], colour[, opacity])
# ("line", x1, y1, x2, y2, width, colour[, opacity])


def move(shapes, dx, dy, s=1.0):
    """The shapes scaled by s about the origin, then moved by (dx, dy)."""
    out = []
    for sh in shapes:
        k = sh[0]
        P = lambda x, y: (x * s + dx, y * s + dy)
        if k in ("rect", "grad"):
            x, y = P(sh[1], sh[2])
            out.append((k, x, y, sh[3] * s, sh[4] * s, sh[5] * s) + sh[6:])
        elif k == "frame":
            x, y = P(sh[1], sh[2])
            out.append((k, x, y, sh[3] * s, sh[4] * s, sh[5] * s, sh[6] * s) + sh[7:])
        elif k == "circle":
            x, y = P(sh[1], sh[2])
            out.append((k, x, y, sh[3] * s) + sh[4:])
        elif k == "ring":
            x, y = P(sh[1], sh[2])
            out.append((k, x, y, sh[3] * s, sh[4] * s) + sh[5:])
        elif k == "poly":
            out.append((k, [P(x, y) for x, y in sh[1]]) + sh[2:])
        elif k == "line":
            a, b = P(sh[1], sh[2]), P(sh[3], sh[4])
            out.append((k, a[0], a[1], b[0], b[1], sh[5] * s) + sh[6:])
    return out


def ngon(cx, cy, r, n, start=-90.0):
    return [(cx + r * math.cos(math.radians(start + i * 360.0 / n)),
             cy + r * math.sin(math.radians(start + i * 360.0 / n))) for i in range(n)]


def star(cx, cy, r1, r2, n=5):
    pts = []
    for i in range(2 * n):
        r = r1 if i % 2 == 0 else r2
        a = math.radians(-90 + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


# ------------------------------------------------------------------ glyphs --
# Each glyph draws in a 32 x 32 space with one ink colour.

def g_play(c):
    return [("poly", [(11, 8), (24, 16), (11, 24)], c)]


def g_pause(c):
    return [("rect", 10, 8, 4.5, 16, 1, c), ("rect", 17.5, 8, 4.5, 16, 1, c)]


def g_ffwd(c):
    return [("poly", [(6, 9), (16, 16), (6, 23)], c), ("poly", [(16, 9), (26, 16), (16, 23)], c)]


def g_rewind(c):
    return [("poly", [(26, 9), (16, 16), (26, 23)], c), ("poly", [(16, 9), (6, 16), (16, 23)], c)]


def g_search(c):
    return [("ring", 14, 14, 6.5, 2.5, c), ("line", 19, 19, 25, 25, 3.2, c)]


def g_search_prev(c):
    return move(g_search(c), 5, 2, 0.8) + [("poly", [(4, 16), (9, 12), (9, 20)], c)]


def g_search_next(c):
    return move(g_search(c), 1, 2, 0.8) + [("poly", [(28, 16), (23, 12), (23, 20)], c)]


def g_flag(c):
    return [("line", 10, 7, 10, 25, 2, c), ("poly", [(11, 7), (23, 10.5), (11, 14)], c)]


def g_playhead(c):
    return [("poly", [(1, 1), (14, 1), (14, 8), (7.5, 13), (1, 8)], c)]


def g_layers(c):
    return [("rect", 2, 1, 14, 3, 1, c), ("rect", 2, 5, 14, 3, 1, c), ("rect", 2, 9, 14, 3, 1, c)]


def g_solo(c):
    return [("ring", 9, 7, 5, 1.4, c), ("rect", 3, 7, 3, 5, 1, c), ("rect", 12, 7, 3, 5, 1, c)]


def g_mute(c):
    return [("poly", [(2, 5), (5, 5), (9, 2), (9, 11), (5, 8), (2, 8)], c),
            ("line", 11, 4, 16, 9, 1.4, c), ("line", 16, 4, 11, 9, 1.4, c)]


def g_lock(c):
    return [("ring", 9, 5.5, 3.2, 1.4, c), ("rect", 4, 6, 10, 7, 1.5, c)]


def g_add_marker(c):
    return move(g_flag(c), -2, 0) + [("line", 20, 20, 27, 20, 2, c), ("line", 23.5, 16.5, 23.5, 23.5, 2, c)]


def g_remove_marker(c):
    return move(g_flag(c), -2, 0) + [("line", 19, 20, 27, 20, 2, c)]


def g_hit(c):
    return [("poly", [(18, 5), (9, 18), (15, 18), (13, 27), (23, 13), (17, 13)], c)]


def g_extend(c):
    return [("line", 8, 16, 24, 16, 2, c), ("poly", [(4, 16), (10, 11), (10, 21)], c),
            ("poly", [(28, 16), (22, 11), (22, 21)], c), ("line", 4, 8, 4, 24, 1.5, c),
            ("line", 28, 8, 28, 24, 1.5, c)]


def g_timing(c):
    return [("ring", 16, 17, 9, 2, c), ("line", 16, 17, 16, 11, 2, c), ("line", 16, 17, 20, 19, 2, c),
            ("rect", 14, 4, 4, 3, 1, c)]


def g_razor(c):
    return [("poly", [(7, 20), (20, 7), (25, 12), (12, 25)], c),
            ("circle", 16, 16, 2.2, "#000000", 0.55), ("line", 22, 22, 27, 27, 2, c)]


def g_prev_adj(c):
    return [("poly", [(20, 8), (10, 16), (20, 24)], c), ("line", 24, 8, 24, 24, 2, c)]


def g_next_adj(c):
    return [("poly", [(12, 8), (22, 16), (12, 24)], c), ("line", 8, 8, 8, 24, 2, c)]


def g_mood(c):
    return [("ring", 16, 16, 10, 2, c), ("circle", 12.5, 13, 1.6, c), ("circle", 19.5, 13, 1.6, c),
            ("poly", [(10.5, 18.5), (21.5, 18.5), (16, 23)], c)]


def g_volume(c):
    return [("poly", [(5, 13), (10, 13), (16, 7), (16, 25), (10, 19), (5, 19)], c),
            ("line", 20, 12, 20, 20, 2, c), ("line", 24, 9, 24, 23, 2, c)]


def g_inspector(c):
    return [("ring", 16, 16, 10, 2, c), ("circle", 16, 11, 1.8, c), ("rect", 14.6, 14.5, 2.8, 8.5, 1, c)]


def g_marker_window(c):
    out = []
    for i, y in enumerate((9, 16, 23)):
        out += [("poly", [(6, y - 3), (11, y), (6, y + 3)], c), ("line", 14, y, 26, y, 2, c)]
    return out


def g_screen(c):
    return [("frame", 5, 8, 22, 15, 2, 2, c), ("line", 12, 26, 20, 26, 2, c), ("poly", [(14, 12), (20, 15.5), (14, 19)], c)]


def g_popout(c):
    return [("frame", 4, 10, 17, 14, 2, 2, c), ("line", 16, 16, 26, 6, 2, c), ("poly", [(20, 5), (27, 5), (27, 12)], c)]


def g_settings(c):
    out = []
    for i in range(8):
        a = math.radians(i * 45)
        out.append(("line", 16 + 8 * math.cos(a), 16 + 8 * math.sin(a), 16 + 11 * math.cos(a),
                    16 + 11 * math.sin(a), 4, c))
    return out + [("ring", 16, 16, 7, 4, c)]


def g_cart(c):
    return [("line", 4, 7, 8, 7, 2, c), ("line", 8, 7, 11, 20, 2, c), ("poly", [(9, 10), (27, 10), (24, 18), (11, 18)], c),
            ("line", 11, 20, 25, 20, 2, c), ("circle", 13, 24.5, 2.2, c), ("circle", 23, 24.5, 2.2, c)]


def g_logo(c):
    return [("ring", 16, 16, 10, 3.5, c), ("circle", 16, 16, 3, c), ("line", 22, 10, 27, 5, 2.5, c)]


def g_zoom(c, kind):
    out = [("ring", 14, 14, 7, 2, c), ("line", 19, 19, 25, 25, 3, c)]
    if kind in ("in", "out"):
        out.append(("line", 10.5, 14, 17.5, 14, 2, c))
    if kind == "in":
        out.append(("line", 14, 10.5, 14, 17.5, 2, c))
    if kind == "all":
        out += [("line", 10, 11, 10, 17, 1.5, c), ("line", 18, 11, 18, 17, 1.5, c)]
    return out


def g_file(c):
    return [("poly", [(8, 4), (19, 4), (25, 10), (25, 28), (8, 28)], c), ("poly", [(19, 4), (19, 10), (25, 10)], "#000000", 0.35)]


def g_file_badge(c, badge):
    out = move(g_file(c), -2, 0, 0.9)
    dark = ("#000000", 0.6)
    if badge == "add":
        out += [("circle", 23, 23, 6.5, c), ("line", 19.5, 23, 26.5, 23, 2, *dark), ("line", 23, 19.5, 23, 26.5, 2, *dark)]
    elif badge == "remove":
        out += [("circle", 23, 23, 6.5, c), ("line", 19.5, 23, 26.5, 23, 2, *dark)]
    elif badge == "show":
        out += [("circle", 23, 23, 6.5, c), ("ring", 22, 22, 2.6, 1.5, *dark), ("line", 24, 24, 26.5, 26.5, 1.6, *dark)]
    elif badge == "unused":
        out += [("circle", 23, 23, 6.5, c), ("ring", 23, 23, 3.5, 1.5, *dark), ("line", 20.5, 25.5, 25.5, 20.5, 1.5, *dark)]
    return out


def g_insert(c):
    return [("rect", 5, 18, 22, 8, 1.5, c), ("line", 16, 4, 16, 13, 2.5, c), ("poly", [(11, 11), (21, 11), (16, 16)], c)]


def g_blocks(c):
    return [("rect", 4, 11, 7, 10, 1, c), ("rect", 12.5, 11, 7, 10, 1, c), ("rect", 21, 11, 7, 10, 1, c)]


def g_sections(c):
    return [("rect", 4, 11, 11, 10, 1, c), ("rect", 17, 11, 11, 10, 1, c), ("line", 16, 7, 16, 25, 1.5, c)]


def g_menu(c):
    return [("frame", 4, 8, 16, 12, 1.5, 2, c), ("poly", [(22, 13), (28, 13), (25, 17)], c),
            ("line", 6, 24, 26, 24, 2, c)]


def g_cut_to_music(c):
    return [("line", 7, 6, 7, 26, 2, c), ("line", 11, 20, 17, 14, 2, c), ("circle", 10, 22, 2.5, c),
            ("line", 19, 9, 19, 21, 2, c), ("circle", 17, 22, 3, c), ("poly", [(19, 9), (26, 11), (19, 14)], c)]


def g_note(c):
    return [("circle", 11, 23, 4, c), ("line", 14.5, 23, 14.5, 7, 2.2, c), ("poly", [(14.5, 6), (24, 9), (24, 14), (14.5, 11)], c)]


def g_library(c):
    return [("rect", 5, 7, 5, 19, 1, c), ("rect", 12, 5, 5, 21, 1, c), ("poly", [(19, 8), (24, 7), (28, 25), (23, 26)], c),
            ("rect", 4, 26, 24, 2, 0.5, c)]


def g_info(c):
    return g_inspector(c)


def g_pack(c):
    return [("poly", [(16, 4), (27, 9), (16, 14), (5, 9)], c), ("poly", [(5, 11), (15, 16), (15, 28), (5, 23)], c),
            ("poly", [(27, 11), (17, 16), (17, 28), (27, 23)], c)]


def g_folder(c):
    return [("poly", [(4, 8), (12, 8), (14, 11), (28, 11), (28, 25), (4, 25)], c)]


def g_sliders(c):
    out = []
    for x, y in ((9, 12), (16, 20), (23, 14)):
        out += [("line", x, 6, x, 26, 1.5, c), ("rect", x - 3, y - 2, 6, 4, 1, c)]
    return out


def g_globe(c):
    return [("ring", 16, 16, 10, 2, c), ("line", 6, 16, 26, 16, 1.5, c), ("line", 16, 6, 16, 26, 1.5, c),
            ("ring", 16, 16, 5, 1.5, c)]


def g_export(c):
    return [("frame", 5, 12, 16, 15, 1.5, 2, c), ("line", 13, 19, 25, 7, 2.2, c), ("poly", [(19, 5), (27, 5), (27, 13)], c)]


def g_plug(c):
    return [("rect", 9, 11, 14, 9, 3, c), ("line", 13, 5, 13, 11, 2, c), ("line", 19, 5, 19, 11, 2, c),
            ("line", 16, 20, 16, 27, 2.5, c)]


def g_network(c):
    pts = [(16, 7), (7, 24), (25, 24)]
    out = [("line", pts[i][0], pts[i][1], pts[(i + 1) % 3][0], pts[(i + 1) % 3][1], 1.8, c) for i in range(3)]
    return out + [("circle", x, y, 3.5, c) for x, y in pts]


def g_tick(c, w=2.6):
    return [("line", 9, 16.5, 14, 21.5, w, c), ("line", 14, 21.5, 23, 10.5, w, c)]


def g_down(c):
    return [("line", 16, 7, 16, 19, 2.5, c), ("poly", [(10, 16), (22, 16), (16, 23)], c), ("line", 8, 26, 24, 26, 2, c)]


def g_star(c, filled):
    if filled:
        return [("poly", star(16, 17, 12, 5), c)]
    p = star(16, 17, 12, 5)
    return [("line", p[i][0], p[i][1], p[(i + 1) % 10][0], p[(i + 1) % 10][1], 1.8, c) for i in range(10)]


# ---------------------------------------------------------------- pictures --

def button(glyph, state, w=32, h=32):
    """A button face of size w x h with the glyph centred in it."""
    s = min(w, h) / 32.0 * 0.82
    dx = (w - 32 * s) / 2
    dy = (h - 32 * s) / 2
    return [("rect", 0.5, 0.5, w - 1, h - 1, 5, EDGE[state]), ("rect", 1.5, 1.5, w - 3, h - 3, 4, FACE[state])] + \
        move(glyph(INK[state]), dx, dy, s)


def wide_button(glyph, state, w=48, h=24, label_bars=True):
    out = [("rect", 0.5, 0.5, w - 1, h - 1, 5, EDGE[state]), ("rect", 1.5, 1.5, w - 3, h - 3, 4, FACE[state])]
    out += move(glyph(INK[state]), 4, 2, 20 / 32.0)
    if label_bars:
        out += [("line", 28, 9, 42, 9, 2, INK[state]), ("line", 28, 15, 38, 15, 2, INK[state])]
    return out


def checkbox(state, ticked):
    box = [("rect", 0.5, 0.5, 15, 15, 3, EDGE[state]), ("rect", 1.5, 1.5, 13, 13, 2.5, FACE[state])]
    if ticked:
        tick = INK[state] if state != 0 else AMBER
        box += move(g_tick(tick, 3), 0, 0, 0.5)
    return box


def cue_icon(multi, kind):
    """The library's cue status icons: one bar (single layer) or a stack (multi-layer)."""
    colour = {"Cart": BLUE, "OwnedReady": GREEN, "OwnedNotReady": AMBER, "NotOwned": DIM}[kind]
    out = []
    if multi:
        out += [("rect", 2, 4, 11, 2.5, 1, colour), ("rect", 2, 8, 11, 2.5, 1, colour), ("rect", 2, 12, 11, 2.5, 1, colour)]
    else:
        out += [("rect", 2, 7, 11, 4, 1.5, colour)]
    if kind == "Cart":
        out += move(g_cart(colour), 0, 0, 0.5)
    elif kind == "OwnedReady":
        out += move(g_tick(colour, 3), 0, 0, 0.5)
    elif kind == "OwnedNotReady":
        out += move(g_down(colour), 0, 0, 0.5)
    return out


def app_icon(size):
    s = size / 64.0
    return move([("grad", 2, 2, 60, 60, 12, "#3F3F3F", "#1B1B1B"), ("frame", 2, 2, 60, 60, 12, 2, AMBER)] +
                move(g_note(AMBER), 8, 6, 1.5), 0, 0, s)


def file_type_icon(glyph, colour, size=64):
    """A document page with the kind's glyph on it: the desktop's icon of one of the program's file kinds."""
    s = size / 32.0
    page = [("poly", [(6, 2), (20, 2), (27, 9), (27, 30), (6, 30)], LIGHT),
            ("poly", [(20, 2), (20, 9), (27, 9)], "#000000", 0.3), ("rect", 6, 24, 21, 6, 0, colour)]
    return move(page + move(glyph(colour), 7, 5, 0.62), 0, 0, s)


def icon_tile(glyph, colour=LIGHT, size=32):
    s = size / 32.0
    return move([("grad", 1, 1, 30, 30, 6, "#4A4A4A", "#2A2A2A")] + move(glyph(colour), 3, 3, 26 / 32.0), 0, 0, s)


SEGMENTS = {  # seven segments in a 20 x 32 cell
    "a": [(5, 3), (15, 3), (13, 6), (7, 6)],
    "b": [(16, 4), (16, 15), (13.5, 13.5), (13.5, 7)],
    "c": [(16, 17), (16, 28), (13.5, 25), (13.5, 18.5)],
    "d": [(5, 29), (15, 29), (13, 26), (7, 26)],
    "e": [(4, 17), (4, 28), (6.5, 25), (6.5, 18.5)],
    "f": [(4, 4), (4, 15), (6.5, 13.5), (6.5, 7)],
    "g": [(5, 16), (7, 14.5), (13, 14.5), (15, 16), (13, 17.5), (7, 17.5)],
}
DIGITS = ["abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"]
LED = "#E8B33C"


def timecode_digit(d, colour=LED):
    out = [("poly", SEGMENTS[s], "#FFFFFF", 0.04) for s in "abcdefg"]  # unlit segments, faintly
    return out + [("poly", SEGMENTS[s], colour) for s in DIGITS[d]]


def busy(frame):
    out = []
    for i in range(12):
        a = math.radians(i * 30 - 90)
        age = (frame - i) % 12
        op = max(0.15, 1.0 - age / 11.0)
        out.append(("line", 16 + 7 * math.cos(a), 16 + 7 * math.sin(a), 16 + 13 * math.cos(a), 16 + 13 * math.sin(a),
                    2.8, LIGHT, op))
    return out


def vu_meter():
    out = [("rect", 0, 0, 200, 12, 2, DARK)]
    for i in range(40):
        x = 2 + i * 5
        colour = GREEN if i < 28 else (AMBER if i < 35 else RED)
        out.append(("rect", x, 2, 4, 8, 0.8, colour))
    return out


def missing_folder():
    return move(g_folder("#8B8B8B"), 0, 0, 1.0) + [("circle", 24, 23, 6.5, RED), ("line", 21, 20, 27, 26, 2, "#FFFFFF"),
                                                    ("line", 27, 20, 21, 26, 2, "#FFFFFF")]


def splash():
    # The splash screen and about box: the credits scroll in the view at (50, 125, 280, 175) and the version line
    # sits at (400, 400, 200, 12), so the picture keeps those places plain.
    w, h = 640, 432
    out = [("grad", 0, 0, w, h, 10, "#3A3A3A", "#141414"), ("frame", 0.5, 0.5, w - 1, h - 1, 10, 1, "#555555")]
    for i in range(28):  # a waveform strip right of the credits
        x = 362 + i * 9
        amp = 8 + 40 * abs(math.sin(i * 0.45)) * (0.6 + 0.4 * math.sin(i * 0.13))
        out.append(("rect", x, 215 - amp, 5, 2 * amp, 2, AMBER, 0.35 + 0.5 * (i % 6 == 0)))
    out += move(app_icon(64), 40, 30, 1.2)
    out += [("rect", 150, 44, 300, 14, 7, LIGHT), ("rect", 150, 72, 200, 10, 5, DIM), ("rect", 150, 92, 140, 10, 5, DIM)]
    return out, w, h


def box_art():
    w, h = 200, 260
    out = [("grad", 0, 0, w, h, 6, "#2F2F2F", "#101010"), ("rect", 12, 12, w - 24, 6, 3, AMBER),
           ("rect", 0, 0, 14, h, 0, "#000000", 0.35)]
    out += move(app_icon(64), 58, 70, 1.3)
    out += [("rect", 40, 190, 120, 10, 5, LIGHT), ("rect", 60, 210, 80, 8, 4, DIM)]
    return out, w, h


def screenshot():
    w, h = 400, 250
    out = [("rect", 0, 0, w, h, 4, BG), ("rect", 0, 0, w, 22, 0, "#4F4F4F"), ("rect", 0, 22, 110, h - 22, 0, DARK)]
    for i in range(8):
        out.append(("rect", 8, 32 + i * 16, 90, 9, 3, "#3F3F3F" if i != 2 else "#134775"))
    for t in range(4):
        y = 40 + t * 48
        out.append(("rect", 120, y, 270, 38, 3, "#222222"))
        x = 130 + t * 25
        out.append(("rect", x, y + 5, 120 + t * 10, 28, 4, [BLUE, GREEN, AMBER, RED][t], 0.8))
    out.append(("line", 260, 26, 260, h - 6, 1.5, "#FFFFFF", 0.8))
    return out, w, h


def partner_logo():
    w, h = 200, 80
    out = [("rect", 0, 0, w, h, 8, "#F0F0F0"), ("poly", [(20, 60), (45, 18), (70, 60)], "#3C6E9F"),
           ("poly", [(45, 60), (65, 30), (85, 60)], "#5A8FC2"), ("rect", 100, 28, 80, 10, 5, "#333333"),
           ("rect", 100, 46, 56, 8, 4, "#777777")]
    return out, w, h


# --------------------------------------------------------------- the table --
FAMILIES = [  # name stem, glyph, size
    ("fastforward", g_ffwd, (32, 32)), ("play", g_play, (32, 32)), ("pause", g_pause, (32, 32)),
    ("rewind", g_rewind, (32, 32)), ("search", g_search, (32, 32)), ("searchPrev", g_search_prev, (32, 32)),
    ("searchNext", g_search_next, (32, 32)), ("addMarker2", g_add_marker, (32, 32)), ("hitFile", g_hit, (32, 32)),
    ("extend", g_extend, (32, 32)), ("timing", g_timing, (32, 32)), ("razor", g_razor, (32, 32)),
    ("prevAdj", g_prev_adj, (32, 32)), ("moodAdj", g_mood, (32, 32)), ("volumeAdj", g_volume, (32, 32)),
    ("nextAdj", g_next_adj, (32, 32)), ("inspector", g_inspector, (32, 32)),
    ("markerWindow", g_marker_window, (32, 32)), ("videoWindow", g_screen, (32, 32)),
    ("VideoPopoutNarrow", g_popout, (24, 24)), ("cart", g_cart, (32, 32)), ("orvalon", g_logo, (32, 32)),
    ("AddFile", lambda c: g_file_badge(c, "add"), (24, 24)),
    ("RemoveFile", lambda c: g_file_badge(c, "remove"), (24, 24)),
    ("ShowFile", lambda c: g_file_badge(c, "show"), (24, 24)),
    ("SelectUnused", lambda c: g_file_badge(c, "unused"), (24, 24)), ("Insert", g_insert, (24, 24)),
    ("blocks", g_blocks, (32, 32)), ("sections", g_sections, (32, 32)),
    ("MarkerAddBtn", g_add_marker, (24, 24)), ("MarkerRemoveBtn", g_remove_marker, (24, 24)),
    ("VideoMenu", g_menu, (32, 32)), ("CutToMusic", g_cut_to_music, (32, 32)), ("VideoVolume", g_volume, (32, 32)),
]
WIDE_FAMILIES = [("MarkerBtnWide", g_flag), ("VideoBtnWide", g_screen), ("VideoPopoutWide", g_popout)]


def pictures():
    """Every picture: file name -> (shapes, width, height)."""
    p = {}
    for state in range(4):
        suffix = ["", "-hover", "-pressed", "-disabled"][state]
        p["checkbox" + suffix + ".svg"] = (checkbox(state, True), 16, 16)
        p["unchecked" + suffix + ".svg"] = (checkbox(state, False), 16, 16)
        for stem, glyph, (w, h) in FAMILIES:
            p[stem + STATE_SUFFIX[state] + ".svg"] = (button(glyph, state, w, h), w, h)
        for stem, glyph in WIDE_FAMILIES:
            p[stem + STATE_SUFFIX[state] + ".svg"] = (wide_button(glyph, state), 48, 24)
    p["Favorite_off.svg"] = (g_star(DIM, False), 32, 32)
    p["Favorite_on.svg"] = (g_star(AMBER, True), 32, 32)
    for multi, prefix in ((False, "SL"), (True, "ML")):
        for kind in ("Cart", "OwnedReady", "OwnedNotReady", "NotOwned"):
            p[prefix + kind + ".svg"] = (cue_icon(multi, kind), 16, 16)
    for state, name in enumerate(("Settings.svg", "Settings mouseover.svg", "Settings pressed.svg")):
        p[name] = (button(g_settings, state), 32, 32)
    p["VUmeter.png"] = (vu_meter(), 200, 12)
    for size in (32, 64, 128):
        p["icon_%dx%d.png" % (size, size)] = (app_icon(size), size, size)
    for name, glyph in (("Library_icon", g_library), ("Info_icon", g_info), ("Music_icon", g_note), ("Pack_icon", g_pack)):
        p[name + ".png"] = (icon_tile(glyph, LIGHT), 32, 32)
    for name, glyph in (("General", g_sliders), ("Libraries", g_library), ("Folders", g_folder), ("Internet", g_globe),
                        ("Export", g_export), ("Plugin", g_plug), ("Store", g_cart), ("Network", g_network)):
        p["Prefs" + name + ".png"] = (icon_tile(glyph, AMBER), 32, 32)
    p["MissingFolder.png"] = (missing_folder(), 32, 32)
    # The icons of the program's file kinds, by their resource numbers: audio, project, library enabler,
    # library update, update package.
    for number, glyph, colour in ((130, g_note, BLUE), (131, g_blocks, AMBER), (132, g_library, GREEN),
                                  (133, g_library, RED), (134, g_pack, RED)):
        p["FileType%d.png" % number] = (file_type_icon(glyph, colour), 64, 64)
    p["tnr6-splash.png"] = splash()
    for i in range(12):
        p["busy%02d.svg" % (i + 1)] = (busy(i), 32, 32)
    for d in range(10):
        p["Timecode%d.svg" % d] = (timecode_digit(d), 20, 32)
    p["TimecodeLeading0.svg"] = (timecode_digit(0, "#5A4A22"), 20, 32)
    p["TimecodeColon.svg"] = ([("circle", 5, 11, 2, LED), ("circle", 5, 21, 2, LED)], 10, 32)
    p["TimecodeBack.svg"] = ([("grad", 0, 0, 160, 36, 4, "#101010", "#1E1E1E"), ("frame", 0.5, 0.5, 159, 35, 4, 1, "#3F3F3F")], 160, 36)
    for state, suffix in ((0, ""), (2, "Pressed")):
        for kind, stem in (("in", "ZoomIn"), ("out", "ZoomOut"), ("all", "ZoomAll")):
            p[stem + suffix + ".svg"] = (button(lambda c, k=kind: g_zoom(c, k), state, 24, 24), 24, 24)
    p["MarkerSelected.svg"] = (move(g_flag(AMBER), 0, 0, 0.75), 24, 24)
    p["MarkerUnselected.svg"] = (move(g_flag(LIGHT), 0, 0, 0.75), 24, 24)
    p["MarkerGhost.svg"] = (move(g_flag(DIM), 0, 0, 0.75), 24, 24)
    for stem, colour in (("PlayheadSelected", AMBER), ("PlayheadUnselected", LIGHT), ("PlayheadGhost", DIM)):
        p[stem + ".svg"] = (g_playhead(colour), 15, 14)
    for stem, shapes in (("Layers", g_layers(LIGHT)), ("Solo", g_solo(LIGHT)), ("Mute", g_mute(LIGHT)),
                         ("Lock", g_lock(LIGHT))):
        p[stem + ".svg"] = (shapes, 18, 13)
    p["MoodIcon.svg"] = (g_mood(LIGHT), 32, 32)
    p["tnr6box.png"] = box_art()
    p["tnr6screenshot.png"] = screenshot()
    p["Brightmere.png"] = partner_logo()
    return p


# -------------------------------------------------------------------- SVG --

def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def svg(shapes, w, h):
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (w, h, w, h)]
    defs = []
    for n, sh in enumerate(shapes):
        k = sh[0]
        if k == "rect":
            op = sh[7] if len(sh) > 7 else 1.0
            if op <= 0:
                continue
            lines.append('  <rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"%s/>' % (
                fmt(sh[1]), fmt(sh[2]), fmt(sh[3]), fmt(sh[4]), fmt(sh[5]), sh[6], opacity(op)))
        elif k == "frame":
            half = sh[6] / 2
            lines.append('  <rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="none" stroke="%s" stroke-width="%s"/>' % (
                fmt(sh[1] + half), fmt(sh[2] + half), fmt(sh[3] - sh[6]), fmt(sh[4] - sh[6]), fmt(max(0, sh[5] - half)),
                sh[7], fmt(sh[6])))
        elif k == "grad":
            gid = "g%d" % n
            defs.append('    <linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
                        '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>' % (
                            gid, fmt(sh[2]), fmt(sh[2] + sh[4]), sh[6], sh[7]))
            lines.append('  <rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="url(#%s)"/>' % (
                fmt(sh[1]), fmt(sh[2]), fmt(sh[3]), fmt(sh[4]), fmt(sh[5]), gid))
        elif k == "circle":
            op = sh[5] if len(sh) > 5 else 1.0
            lines.append('  <circle cx="%s" cy="%s" r="%s" fill="%s"%s/>' % (fmt(sh[1]), fmt(sh[2]), fmt(sh[3]), sh[4], opacity(op)))
        elif k == "ring":
            op = sh[6] if len(sh) > 6 else 1.0
            lines.append('  <circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="%s"%s/>' % (
                fmt(sh[1]), fmt(sh[2]), fmt(sh[3]), sh[5], fmt(sh[4]), opacity(op)))
        elif k == "poly":
            op = sh[3] if len(sh) > 3 else 1.0
            pts = " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in sh[1])
            lines.append('  <polygon points="%s" fill="%s"%s/>' % (pts, sh[2], opacity(op)))
        elif k == "line":
            op = sh[7] if len(sh) > 7 else 1.0
            lines.append('  <line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" stroke-linecap="round"%s/>' % (
                fmt(sh[1]), fmt(sh[2]), fmt(sh[3]), fmt(sh[4]), sh[6], fmt(sh[5]), opacity(op)))
    if defs:
        lines.insert(1, "  <defs>\n" + "\n".join(defs) + "\n  </defs>")
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def opacity(op):
    return "" if op >= 1.0 else ' opacity="%s"' % fmt(op)


# -------------------------------------------------------------------- PNG --

def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
    ex, ey = px - (ax + t * dx), py - (ay + t * dy)
    return math.sqrt(ex * ex + ey * ey)


def box_dist(px, py, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    qx = abs(px - (x + w / 2)) - (w / 2 - r)
    qy = abs(py - (y + h / 2)) - (h / 2 - r)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def shape_sample(sh, px, py):
    """(signed distance in pixels, colour, opacity) of one shape at a pixel centre."""
    k = sh[0]
    if k == "rect":
        return box_dist(px, py, *sh[1:6]), sh[6], (sh[7] if len(sh) > 7 else 1.0)
    if k == "grad":
        t = 0.0 if sh[4] == 0 else max(0.0, min(1.0, (py - sh[2]) / sh[4]))
        a, b = rgba(sh[6]), rgba(sh[7])
        colour = "#%02X%02X%02X" % tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))
        return box_dist(px, py, *sh[1:6]), colour, 1.0
    if k == "frame":
        d = box_dist(px, py, *sh[1:6])
        return max(d, -(d + sh[6])), sh[7], 1.0
    if k == "circle":
        return math.hypot(px - sh[1], py - sh[2]) - sh[3], sh[4], (sh[5] if len(sh) > 5 else 1.0)
    if k == "ring":
        return abs(math.hypot(px - sh[1], py - sh[2]) - sh[3]) - sh[4] / 2, sh[5], (sh[6] if len(sh) > 6 else 1.0)
    if k == "line":
        return seg_dist(px, py, *sh[1:5]) - sh[5] / 2, sh[6], (sh[7] if len(sh) > 7 else 1.0)
    if k == "poly":
        pts = sh[1]
        inside = False
        d = 1e9
        for i in range(len(pts)):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % len(pts)]
            d = min(d, seg_dist(px, py, ax, ay, bx, by))
            if (ay > py) != (by > py) and px < (bx - ax) * (py - ay) / (by - ay) + ax:
                inside = not inside
        return (-d if inside else d), sh[2], (sh[3] if len(sh) > 3 else 1.0)
    raise ValueError(k)


def bounds(sh):
    k = sh[0]
    if k in ("rect", "grad", "frame"):
        return sh[1], sh[2], sh[1] + sh[3], sh[2] + sh[4]
    if k == "circle":
        return sh[1] - sh[3], sh[2] - sh[3], sh[1] + sh[3], sh[2] + sh[3]
    if k == "ring":
        r = sh[3] + sh[4] / 2
        return sh[1] - r, sh[2] - r, sh[1] + r, sh[2] + r
    if k == "line":
        r = sh[5] / 2
        return min(sh[1], sh[3]) - r, min(sh[2], sh[4]) - r, max(sh[1], sh[3]) + r, max(sh[2], sh[4]) + r
    xs = [x for x, _ in sh[1]]
    ys = [y for _, y in sh[1]]
    return min(xs), min(ys), max(xs), max(ys)


def rasterise(shapes, w, h):
    px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]  # premultiplied r, g, b, a in 0..1
    for sh in shapes:
        x0, y0, x1, y1 = bounds(sh)
        for y in range(max(0, int(y0) - 1), min(h, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(x0) - 1), min(w, int(math.ceil(x1)) + 1)):
                d, colour, op = shape_sample(sh, x + 0.5, y + 0.5)
                cover = max(0.0, min(1.0, 0.5 - d)) * op
                if cover <= 0:
                    continue
                r, g, b, _ = rgba(colour)
                dst = px[y * w + x]
                k = 1.0 - cover
                dst[0] = r / 255.0 * cover + dst[0] * k
                dst[1] = g / 255.0 * cover + dst[1] * k
                dst[2] = b / 255.0 * cover + dst[2] * k
                dst[3] = cover + dst[3] * k
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            r, g, b, a = px[y * w + x]
            if a > 0:
                row += bytes((min(255, int(r / a * 255 + 0.5)), min(255, int(g / a * 255 + 0.5)),
                              min(255, int(b / a * 255 + 0.5)), min(255, int(a * 255 + 0.5))))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return png(b"".join(rows), w, h)


def png(raw, w, h):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_interface_pictures.py <output folder>")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (shapes, w, h) in sorted(pictures().items()):
        path = os.path.join(out, name)
        if name.endswith(".svg"):
            with open(path, "w", encoding="utf-8") as f:
                f.write(svg(shapes, w, h))
        else:
            with open(path, "wb") as f:
                f.write(rasterise(shapes, w, h))
    print("%d pictures written to %s" % (len(pictures()), out))


if __name__ == "__main__":
    main()
