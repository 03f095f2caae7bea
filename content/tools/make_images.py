#!/usr/bin/env python3
"""Writes a small PNG for every sprite of Resources/Sprites.json but the head pictures, beside
the sprite's name (Resources/<name>.png), where the window front end looks for it.

Icons are round badges with the item's initial, numbers are digits (the clock's in red or green), and the themed pictures (backgrounds,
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


def draw_icon(c, key):
    colour = hue(key)
    c.circle(c.w / 2, c.h / 2, c.w * 0.47, shade(colour, 0.6))
    c.circle(c.w / 2, c.h / 2, c.w * 0.41, colour)
    c.text(key[:1].upper(), c.w / 2, c.h / 2, c.h * 0.5, (1, 1, 1))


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
        # "num_7" white, "time_r_7" red, "time_g_7" green; "sep" is the clock's colon.
        ink = (1, 0.3, 0.25) if "_r_" in key else (0.35, 1, 0.4) if "_g_" in key else (1, 1, 1)
        glyph = key.split("_")[-1]
        c.text(":" if glyph == "sep" else glyph, w / 2, h / 2, h * 0.8, ink)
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
