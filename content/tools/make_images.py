#!/usr/bin/env python3
"""Writes a small PNG for every sprite of Resources/Sprites.json but the head pictures, beside
the sprite's name (Resources/<name>.png), where the window front end looks for it.

Icons are round badges with the item's pictogram, numbers are digits of rounded segments (the
clock's in its green, yellow and red), and the themed pictures (backgrounds,
buttons, panels, frames, tabs, title bars) are drawn in their catalogue colour, which is one of
the four theme colours. Python 3 standard library only; run it after the sprite catalogue
changes and commit what it writes.
"""
import json
import math
import os
import re
import struct
import zlib


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "Resources")
MAX_SIDE = 128  # pixels; the UI scales images to their rectangles
# The head pictures are rendered by the client from the models (tilebrawl --render-portraits).
HEAD = re.compile(r"/(head2|headpic|head)_[a-z]+_\d+$")

# A 5 x 7 pixel font: one string of five bits per row.
FONT = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110", "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110", "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001", "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001", "N": "10001 10001 11001 10101 10011 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110", "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010", "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 01010 00100 00100 00100 00100", "Z": "11111 00001 00010 00100 01000 10000 11111",
    "0": "01110 10001 10011 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11111 00010 00100 00010 00001 10001 01110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110", "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110", "9": "01110 10001 10001 01111 00001 00010 01100",
    "$": "00100 01111 10100 01110 00101 11110 00100", ":": "00000 01100 01100 00000 01100 01100 00000", "?": "01110 10001 00001 00010 00100 00000 00100",
}

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def put(self, x, y, rgb, a=1.0):
        if 0 <= x < self.w and 0 <= y < self.h and a > 0:
            r0, g0, b0, a0 = self.px[y][x]
            a0 /= 255.0
            out = a + a0 * (1 - a)
            mix = [(c * a + c0 / 255.0 * a0 * (1 - a)) / out for c, c0 in zip(rgb, (r0, g0, b0))]
            self.px[y][x] = tuple(int(max(0, min(1, v)) * 255 + 0.5) for v in mix) + (int(out * 255 + 0.5),)

    def shape(self, inside, rgb, box=None):
        """Fills the pixels that `inside(x, y)` accepts, smoothing edges by 4 samples per pixel;
        `box` (x0, y0, x1, y1) bounds the search."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)) + 1)):
                hits = sum(inside(x + dx, y + dy) for dx in (0.25, 0.75) for dy in (0.25, 0.75))
                if hits:
                    self.put(x, y, rgb, hits / 4.0)

    def rounded(self, x0, y0, x1, y1, r, rgb):
        def inside(x, y):
            cx, cy = min(max(x, x0 + r), x1 - r), min(max(y, y0 + r), y1 - r)
            return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.shape(inside, rgb, (x0, y0, x1, y1))

    def circle(self, cx, cy, r, rgb):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, rgb, (cx - r, cy - r, cx + r, cy + r))

    def text(self, s, cx, cy, height, rgb):
        cell = max(1, int(height / 7))
        width = len(s) * 6 * cell - cell
        left, top = int(cx - width / 2), int(cy - 7 * cell / 2)
        for i, ch in enumerate(s):
            rows = FONT.get(ch, FONT["?"]).split()
            for ry, row in enumerate(rows):
                for rx, bit in enumerate(row):
                    if bit == "1":
                        for yy in range(cell):
                            for xx in range(cell):
                                self.put(left + (i * 6 + rx) * cell + xx, top + ry * cell + yy, rgb)

    def png(self):
        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.px)
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def shade(rgb, k):
    return tuple(max(0.0, min(1.0, c * k)) for c in rgb)


def hue(name):
    """A steady bright colour for a name."""
    h = (zlib.crc32(name.encode()) % 360) / 360.0
    i, f = int(h * 6), h * 6 - int(h * 6)
    p, q, t = 0.35, 1 - 0.65 * f, 0.35 + 0.65 * f
    return [(1, t, p), (q, 1, p), (p, 1, t), (p, q, 1), (t, p, 1), (1, p, q)][i % 6]


def size_of(entry):
    w, h = entry.get("size", [100, 100])
    k = min(1.0, MAX_SIDE / max(w, h))
    return max(8, int(w * k)), max(8, int(h * k))


def polygon(c, points, rgb):
    """Fills the polygon of (x, y) points given in units of the picture's width and height."""
    pts = [(x * c.w, y * c.h) for x, y in points]

    def inside(x, y):
        hit = False
        for (x1, y1), (x2, y2) in zip(pts, pts[1:] + pts[:1]):
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    c.shape(inside, rgb, (min(xs), min(ys), max(xs), max(ys)))


def ring(c, cx, cy, r, width, rgb):
    c.shape(lambda x, y: (r - width) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, rgb, (cx - r, cy - r, cx + r, cy + r))


def chevron(c, x, rgb, up=False):
    """An arrow head pointing right (or up) at x (units of the width)."""
    if up:
        polygon(c, [(0.25, x + 0.1), (0.5, x - 0.12), (0.75, x + 0.1), (0.75, x + 0.22), (0.5, x), (0.25, x + 0.22)], rgb)
    else:
        polygon(c, [(x - 0.1, 0.25), (x + 0.12, 0.5), (x - 0.1, 0.75), (x - 0.22, 0.75), (x, 0.5), (x - 0.22, 0.25)], rgb)


def star(c, cx, cy, r, rgb, points=5):
    pts = []
    for k in range(points * 2):
        a = -math.pi / 2 + k * math.pi / points
        rr = r if k % 2 == 0 else r * 0.45
        pts.append(((cx + rr * math.cos(a)) / c.w, (cy + rr * math.sin(a)) / c.h))
    polygon(c, pts, rgb)


WHITE, DARK = (1, 1, 1), (0.15, 0.15, 0.2)
# The pictogram of each item on its badge, drawn in units of the picture (0..1).
ITEM_ART = {
    "bianbian": lambda c, u: [c.circle(u(0.5), u(0.66), u(0.2), (0.45, 0.28, 0.12)), c.circle(u(0.5), u(0.5), u(0.15), (0.5, 0.32, 0.14)),
                              c.circle(u(0.5), u(0.37), u(0.09), (0.55, 0.36, 0.16))],
    "xueqiu": lambda c, u: [c.circle(u(0.5), u(0.5), u(0.24), WHITE), c.circle(u(0.44), u(0.44), u(0.07), (0.8, 0.9, 1))],
    "yuci": lambda c, u: [c.rounded(u(0.2), u(0.47), u(0.8), u(0.53), u(0.02), WHITE)] + [
        polygon(c, [(x, 0.5), (x + 0.08, 0.32), (x + 0.1, 0.34), (x + 0.04, 0.5), (x + 0.1, 0.66), (x + 0.08, 0.68)], WHITE)
        for x in (0.3, 0.45, 0.6)] + [polygon(c, [(0.8, 0.5), (0.9, 0.38), (0.9, 0.62)], WHITE)],
    "yilaguan": lambda c, u: [c.rounded(u(0.33), u(0.25), u(0.67), u(0.75), u(0.06), (0.9, 0.2, 0.2)),
                              c.rounded(u(0.33), u(0.42), u(0.67), u(0.56), u(0.01), WHITE)],
    "bushoujia": lambda c, u: [c.shape(lambda x, y: (x - u(0.5)) ** 2 + (y - u(0.45)) ** 2 <= u(0.28) ** 2 and y >= u(0.45), (0.55, 0.55, 0.6))] + [
        polygon(c, [(x, 0.45), (x + 0.05, 0.32), (x + 0.1, 0.45)], (0.75, 0.75, 0.8)) for x in (0.25, 0.35, 0.45, 0.55, 0.65)],
    "tiantianquan": lambda c, u: [ring(c, u(0.5), u(0.5), u(0.26), u(0.12), (1, 0.55, 0.75)), ring(c, u(0.5), u(0.5), u(0.26), u(0.04), (0.9, 0.6, 0.3))],
    "jiaoshui": lambda c, u: [c.shape(lambda x, y: ((x - u(0.5)) / u(0.3)) ** 2 + ((y - u(0.62)) / u(0.14)) ** 2 <= 1, (0.6, 0.9, 0.3)),
                              polygon(c, [(0.5, 0.2), (0.62, 0.45), (0.38, 0.45)], (0.6, 0.9, 0.3))],
    "jinbi": lambda c, u: [c.circle(u(0.5), u(0.5), u(0.26), (0.8, 0.55, 0.1)), c.circle(u(0.5), u(0.5), u(0.2), (1, 0.82, 0.2)),
                           c.text("$", u(0.5), u(0.5), u(0.28), (0.8, 0.55, 0.1))],
    "xitieshi": lambda c, u: [ring(c, u(0.5), u(0.45), u(0.25), u(0.11), (0.9, 0.2, 0.2)),
                              c.rounded(u(0.25), u(0.42), u(0.36), u(0.75), u(0.01), (0.9, 0.2, 0.2)),
                              c.rounded(u(0.64), u(0.42), u(0.75), u(0.75), u(0.01), (0.9, 0.2, 0.2)),
                              c.rounded(u(0.25), u(0.64), u(0.36), u(0.75), u(0.01), WHITE),
                              c.rounded(u(0.64), u(0.64), u(0.75), u(0.75), u(0.01), WHITE)],
    "tuitui": lambda c, u: [c.rounded(u(0.2), u(0.42), u(0.55), u(0.58), u(0.03), WHITE), polygon(c, [(0.55, 0.28), (0.82, 0.5), (0.55, 0.72)], WHITE)],
    "shoutao": lambda c, u: [c.circle(u(0.52), u(0.48), u(0.22), (1, 0.3, 0.3)), c.rounded(u(0.3), u(0.62), u(0.66), u(0.78), u(0.04), (0.85, 0.2, 0.2)),
                             c.circle(u(0.3), u(0.46), u(0.09), (1, 0.3, 0.3))],
    "shuiqiang": lambda c, u: [c.rounded(u(0.18), u(0.4), u(0.62), u(0.54), u(0.04), (0.3, 0.6, 1)), c.rounded(u(0.22), u(0.5), u(0.34), u(0.75), u(0.03), (0.3, 0.6, 1)),
                               c.circle(u(0.72), u(0.47), u(0.05), (0.7, 0.9, 1)), c.circle(u(0.84), u(0.47), u(0.04), (0.7, 0.9, 1))],
    "jiasu": lambda c, u: [chevron(c, 0.45, WHITE), chevron(c, 0.68, WHITE)],
    "jiansu": lambda c, u: [c.circle(u(0.45), u(0.5), u(0.2), (0.9, 0.7, 0.3)), ring(c, u(0.45), u(0.5), u(0.12), u(0.04), (0.6, 0.4, 0.15)),
                            c.rounded(u(0.2), u(0.66), u(0.8), u(0.74), u(0.03), (0.7, 0.75, 0.4))],
    "zhimang": lambda c, u: [c.shape(lambda x, y: ((x - u(0.5)) / u(0.3)) ** 2 + ((y - u(0.5)) / u(0.17)) ** 2 <= 1, WHITE),
                             c.circle(u(0.5), u(0.5), u(0.12), DARK), polygon(c, [(0.2, 0.24), (0.26, 0.18), (0.8, 0.76), (0.74, 0.82)], DARK)],
    "yinshen": lambda c, u: [c.shape(lambda x, y: u(0.2) <= math.hypot(x - u(0.5), y - u(0.5)) <= u(0.27)
                                     and int(math.degrees(math.atan2(y - u(0.5), x - u(0.5))) // 30) % 2 == 0, WHITE),
                             c.circle(u(0.5), u(0.5), u(0.08), WHITE)],
    "jiebing": lambda c, u: [polygon(c, [(0.5, 0.18), (0.72, 0.5), (0.5, 0.82), (0.28, 0.5)], (0.75, 0.92, 1)),
                             polygon(c, [(0.5, 0.3), (0.6, 0.5), (0.5, 0.7), (0.4, 0.5)], WHITE)],
    "fanxiang": lambda c, u: [c.rounded(u(0.25), u(0.33), u(0.7), u(0.4), u(0.02), WHITE), polygon(c, [(0.68, 0.24), (0.82, 0.365), (0.68, 0.49)], WHITE),
                              c.rounded(u(0.3), u(0.6), u(0.75), u(0.67), u(0.02), WHITE), polygon(c, [(0.32, 0.51), (0.18, 0.635), (0.32, 0.76)], WHITE)],
    "fantan": lambda c, u: [polygon(c, [(0.5, 0.18), (0.78, 0.3), (0.72, 0.62), (0.5, 0.82), (0.28, 0.62), (0.22, 0.3)], (0.4, 0.9, 1)),
                            polygon(c, [(0.5, 0.3), (0.66, 0.37), (0.62, 0.58), (0.5, 0.7), (0.38, 0.58), (0.34, 0.37)], WHITE)],
    "dabianshen": lambda c, u: [c.circle(u(0.36), u(0.58), u(0.14), (1, 0.82, 0.2)), c.circle(u(0.64), u(0.58), u(0.14), (1, 0.82, 0.2)),
                                c.circle(u(0.5), u(0.38), u(0.14), (1, 0.9, 0.35)), chevron(c, 0.2, WHITE, up=True)],
    "wudi": lambda c, u: [star(c, u(0.5), u(0.52), u(0.3), (1, 0.85, 0.2))],
}


def draw_icon(c, key):
    """An item's badge: a ring and a disc in the item's own colour, and its pictogram."""
    colour = hue(key)
    c.circle(c.w / 2, c.h / 2, c.w * 0.47, shade(colour, 0.55))
    c.circle(c.w / 2, c.h / 2, c.w * 0.41, shade(colour, 0.85))
    art = ITEM_ART.get(key)
    if art:
        art(c, lambda v: v * c.w)
    else:
        c.text(key[:1].upper(), c.w / 2, c.h / 2, c.h * 0.5, WHITE)


# The segments lit for each digit: top, upper left, upper right, middle, lower left, lower right, bottom.
SEGMENTS = {"0": "1110111", "1": "0010010", "2": "1011101", "3": "1011011", "4": "0111010",
            "5": "1101011", "6": "1101111", "7": "1010010", "8": "1111111", "9": "1111011"}


def draw_digit(c, glyph, ink):
    """A digit of rounded segments with a dark rim, so it reads on any background; "sep" is a colon."""
    w, h = c.w, c.h
    t = w * 0.2  # segment thickness
    x0, x1, y0, ym, y1 = w * 0.18, w * 0.82, h * 0.1, h * 0.5, h * 0.9
    if glyph == "sep":
        bars = [(w / 2 - t * 0.7, h * 0.3 - t * 0.7, w / 2 + t * 0.7, h * 0.3 + t * 0.7),
                (w / 2 - t * 0.7, h * 0.7 - t * 0.7, w / 2 + t * 0.7, h * 0.7 + t * 0.7)]
    else:
        horizontal = lambda y: (x0 + t * 0.55, y - t / 2, x1 - t * 0.55, y + t / 2)
        vertical = lambda x, ya, yb: (x - t / 2, ya + t * 0.55, x + t / 2, yb - t * 0.55)
        segments = [horizontal(y0 + t / 2), vertical(x0 + t / 2, y0, ym), vertical(x1 - t / 2, y0, ym), horizontal(ym),
                    vertical(x0 + t / 2, ym, y1), vertical(x1 - t / 2, ym, y1), horizontal(y1 - t / 2)]
        bars = [seg for seg, on in zip(segments, SEGMENTS[glyph]) if on == "1"]
    rim = max(1.0, t * 0.12)
    for grow, colour in ((rim, shade(ink, 0.3)), (0, ink)):
        for bx0, by0, bx1, by1 in bars:
            c.rounded(bx0 - grow, by0 - grow, bx1 + grow, by1 + grow, t / 2 + grow, colour)


def draw_themed(c, kind, colour):
    dark, light = shade(colour, 0.65), shade(colour, 1.2)
    r = min(c.w, c.h) * 0.18
    if kind == "bg_main":
        for y in range(c.h):
            for x in range(c.w):
                c.put(x, y, shade(colour, 1.1 - 0.35 * y / c.h))
    elif kind == "frame":
        c.rounded(0, 0, c.w, c.h, r, dark)
        for y in range(int(r * 0.5) + 1, int(c.h - r * 0.5)):
            for x in range(int(r * 0.5) + 1, int(c.w - r * 0.5)):
                c.px[y][x] = (0, 0, 0, 0)
    elif kind == "title_bar":
        c.rounded(0, c.h * 0.2, c.w, c.h * 0.8, c.h * 0.3, dark)
        c.rounded(c.w * 0.02, c.h * 0.25, c.w * 0.98, c.h * 0.72, c.h * 0.25, colour)
    elif kind == "tab":
        c.rounded(0, 0, c.w, c.h + r, r, dark)
        c.rounded(3, 3, c.w - 3, c.h + r, r, colour)
    else:  # buttons and panels
        radius = c.h * 0.48 if kind in ("btn_round", "btn_long") else r
        c.rounded(0, 0, c.w, c.h, radius, dark)
        c.rounded(3, 3, c.w - 3, c.h - 6, max(1, radius - 3), colour)
        c.rounded(c.w * 0.08, 6, c.w * 0.92, c.h * 0.4, max(1, radius * 0.6), light)


def draw_picture(c, key):
    if key == "coin":
        c.circle(c.w / 2, c.h / 2, c.w * 0.46, (0.8, 0.55, 0.1))
        c.circle(c.w / 2, c.h / 2, c.w * 0.38, (1.0, 0.82, 0.2))
        c.text("$", c.w / 2, c.h / 2, c.h * 0.45, (0.8, 0.55, 0.1))
    elif key in ("ghost", "ghost_head"):
        body = (0.92, 0.94, 1.0)
        c.circle(c.w / 2, c.h * 0.42, c.w * 0.34, body)
        c.shape(lambda x, y: c.w * 0.16 <= x <= c.w * 0.84 and c.h * 0.42 <= y <= c.h * 0.86 - 6 * math.sin(x / c.w * 18) ** 2, body)
        for side in (-1, 1):
            c.circle(c.w / 2 + side * c.w * 0.12, c.h * 0.4, c.w * 0.06, (0.15, 0.15, 0.25))
    elif key == "marker_arrow":
        c.shape(lambda x, y: y >= c.h * 0.1 and abs(x - c.w / 2) <= (y - c.h * 0.1) * 0.5 and y <= c.h * 0.9, (1, 0.85, 0.2))
    elif key == "joystick_base":
        ring(c, c.w / 2, c.h / 2, c.w * 0.48, c.w * 0.05, (1, 1, 1))
        for k in range(4):  # the four directions
            a = k * math.pi / 2
            cx, cy = c.w / 2 + math.cos(a) * c.w * 0.36, c.h / 2 + math.sin(a) * c.h * 0.36
            polygon(c, [((cx + math.cos(a) * c.w * 0.06) / c.w, (cy + math.sin(a) * c.h * 0.06) / c.h),
                        ((cx + math.cos(a + 2.2) * c.w * 0.06) / c.w, (cy + math.sin(a + 2.2) * c.h * 0.06) / c.h),
                        ((cx + math.cos(a - 2.2) * c.w * 0.06) / c.w, (cy + math.sin(a - 2.2) * c.h * 0.06) / c.h)], (1, 1, 1))
    elif key == "joystick_knob":
        c.circle(c.w / 2, c.h / 2, c.w * 0.47, (0.85, 0.85, 0.9))
        c.circle(c.w / 2, c.h / 2, c.w * 0.4, (1, 1, 1))
        c.circle(c.w * 0.42, c.h * 0.42, c.w * 0.14, (0.92, 0.95, 1))
    elif key == "crown":
        polygon(c, [(0.12, 0.78), (0.12, 0.3), (0.32, 0.52), (0.5, 0.2), (0.68, 0.52), (0.88, 0.3), (0.88, 0.78)], (1, 0.8, 0.15))
        c.rounded(c.w * 0.12, c.h * 0.7, c.w * 0.88, c.h * 0.82, 2, (0.85, 0.6, 0.1))
        for x in (0.3, 0.5, 0.7):
            c.circle(c.w * x, c.h * 0.64, c.w * 0.05, (0.9, 0.25, 0.25))
    elif key == "bar_fill":
        c.rounded(0, 0, c.w, c.h, c.h * 0.45, (1, 0.8, 0.2))
        c.rounded(c.w * 0.04, c.h * 0.12, c.w * 0.96, c.h * 0.45, c.h * 0.2, (1, 0.92, 0.55))
    elif key == "slot_empty":
        c.shape(lambda x, y: c.w * 0.36 <= math.hypot(x - c.w / 2, y - c.h / 2) <= c.w * 0.42
                and int((math.degrees(math.atan2(y - c.h / 2, x - c.w / 2)) + 180) // 20) % 2 == 0, (1, 1, 1))
    elif key == "btn_out":
        c.rounded(c.w * 0.22, c.h * 0.18, c.w * 0.58, c.h * 0.82, 3, (1, 1, 1))
        c.rounded(c.w * 0.27, c.h * 0.24, c.w * 0.53, c.h * 0.76, 2, (0.3, 0.2, 0.15))
        c.rounded(c.w * 0.45, c.h * 0.45, c.w * 0.72, c.h * 0.55, 2, (1, 1, 1))
        polygon(c, [(0.68, 0.34), (0.86, 0.5), (0.68, 0.66)], (1, 1, 1))
    elif key in ("toggle_on", "toggle_off"):
        # A speaker; switched on it sends waves, switched off it is crossed out.
        polygon(c, [(0.18, 0.4), (0.32, 0.4), (0.52, 0.22), (0.52, 0.78), (0.32, 0.6), (0.18, 0.6)], (1, 1, 1))
        if key == "toggle_on":
            for r in (0.18, 0.3):
                c.shape(lambda x, y, r=r: r * c.w - c.w * 0.05 <= math.hypot(x - c.w * 0.52, y - c.h / 2) <= r * c.w
                        and x > c.w * 0.56 and abs(y - c.h / 2) < (x - c.w * 0.52) * 1.2, (1, 1, 1))
        else:
            polygon(c, [(0.6, 0.3), (0.66, 0.24), (0.9, 0.7), (0.84, 0.76)], (0.95, 0.25, 0.2))
            polygon(c, [(0.84, 0.24), (0.9, 0.3), (0.66, 0.76), (0.6, 0.7)], (0.95, 0.25, 0.2))
    elif key == "btn_retry":
        c.shape(lambda x, y: c.w * 0.24 <= math.hypot(x - c.w / 2, y - c.h / 2) <= c.w * 0.34
                and not (x > c.w / 2 and y < c.h / 2), (1, 1, 1))
        polygon(c, [(0.44, 0.06), (0.62, 0.2), (0.44, 0.34)], (1, 1, 1))
    elif key == "use_pip":
        c.circle(c.w / 2, c.h / 2, c.w * 0.45, (0.85, 0.6, 0.1))
        c.circle(c.w / 2, c.h / 2, c.w * 0.36, (1, 0.9, 0.3))
    elif key == "loading_cover":
        for y in range(c.h):
            for x in range(c.w):
                c.put(x, y, (0.15 + 0.2 * x / c.w, 0.2, 0.35 + 0.3 * y / c.h))
    else:
        draw_icon(c, key)


def draw(name, entry):
    w, h = size_of(entry)
    c = Canvas(w, h)
    folder, key = name.split("/")[-2], name.split("/")[-1]
    colour = tuple(entry.get("color", [1, 1, 1, 1])[:3])
    themed = re.match(r"(bg_main|btn_round|btn_long|panel|frame|tab|title_bar)(\d)$", key)
    if folder == "Icon_2.0":
        draw_icon(c, key.replace("icon_", ""))
    elif folder == "Number_2.0":
        # "num_7" white; the clock's "time_<g|y|r>_7" in its catalogue colour; "sep" is its colon.
        draw_digit(c, key.split("_")[-1], colour)
    elif themed:
        draw_themed(c, themed.group(1), colour)
    else:
        draw_picture(c, key)
    return c.png()


def main():
    with open(os.path.join(RES, "Sprites.json")) as f:
        sprites = json.load(f)["sprites"]
    for name, entry in sorted(sprites.items()):
        if HEAD.search(name):
            continue  # portraits: the client renders them from the models (--render-portraits)
        path = os.path.join(RES, entry.get("texture") or name + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(draw(name, entry))
    print(f"make_images: {len(sprites)} images below {os.path.relpath(RES, ROOT)}/")


if __name__ == "__main__":
    main()
