#!/usr/bin/env python3
"""Draws the capture window's toolbar strip: five 24 x 24 pictures side by
side (record, stop, photo, settings, close) in the 16 colours of the
standard palette, written as toolbar.png (transparent background, for the
GResource) and toolbar.bmp (4 bits per pixel, background (192,192,192),
the colour the Windows toolbar treats as transparent).

    resources/draw-toolbar.py [output folder]   (default: this folder)

Only the standard library; the output is the same on every run."""
import math
import os
import struct
import sys
import zlib

SIZE = 24
COUNT = 5
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, NAVY, SILVER, GREY, RED, YELLOW, BLUE, WHITE = 0, 1, 4, 7, 8, 9, 11, 12, 15
BACKGROUND = SILVER  # never used inside a picture


class Picture:
    def __init__(self):
        self.pixels = [[BACKGROUND] * SIZE for _ in range(SIZE)]

    def fill(self, inside, colour, outline=None):
        """Colours the pixels whose centre `inside` accepts; `outline`
        colours the pixels just outside them (4-neighbours)."""
        mask = [[inside(x + 0.5, y + 0.5) for x in range(SIZE)] for y in range(SIZE)]
        for y in range(SIZE):
            for x in range(SIZE):
                if mask[y][x]:
                    self.pixels[y][x] = colour
                elif outline is not None and any(
                        0 <= x + dx < SIZE and 0 <= y + dy < SIZE and mask[y + dy][x + dx]
                        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    self.pixels[y][x] = outline


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def record():
    p = Picture()
    p.fill(circle(12, 12, 7.5), RED, MAROON)
    p.fill(circle(9.5, 9.5, 1.6), WHITE)  # a highlight
    return p


def stop():
    p = Picture()
    p.fill(box(5, 5, 19, 19), GREY, BLACK)
    p.fill(box(7, 7, 17, 17), BLACK)
    return p


def photo():
    p = Picture()
    p.fill(box(2.5, 7.5, 21.5, 19.5), GREY, BLACK)   # body
    p.fill(box(8, 4.5, 15, 7.5), GREY, BLACK)        # viewfinder hump
    p.fill(circle(12, 13.5, 5), BLACK)               # lens ring
    p.fill(circle(12, 13.5, 3.6), NAVY)
    p.fill(circle(12, 13.5, 2.2), BLUE)
    p.fill(circle(11, 12.5, 0.9), WHITE)
    p.fill(box(17, 9, 19.5, 10.5), YELLOW)           # flash
    return p


def settings():
    p = Picture()

    def gear(x, y):
        dx, dy = x - 12, y - 12
        r = math.hypot(dx, dy)
        angle = math.degrees(math.atan2(dy, dx)) % 45
        tooth = angle < 12 or angle > 33
        return 3.2 < r <= (9.5 if tooth else 7)
    p.fill(gear, GREY, BLACK)
    return p


def close():
    p = Picture()

    def cross(x, y):
        if not (5 <= x <= 19 and 5 <= y <= 19):
            return False
        return abs((x - 12) - (y - 12)) <= 2.2 or abs((x - 12) + (y - 12)) <= 2.2
    p.fill(cross, RED, MAROON)
    return p


def strip():
    pictures = [record(), stop(), photo(), settings(), close()]
    return [[pictures[x // SIZE].pixels[y][x % SIZE] for x in range(SIZE * COUNT)]
            for y in range(SIZE)]


def png(rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b""
    for row in rows:
        raw += b"\0" + b"".join(
            bytes(PALETTE[i]) + (b"\0" if i == BACKGROUND else b"\xff") for i in row)
    width, height = len(rows[0]), len(rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp(rows):
    width, height = len(rows[0]), len(rows)
    stride = (width * 4 + 31) // 32 * 4
    data = b""
    for row in reversed(rows):  # bottom-up
        packed = bytes((row[x] << 4) | (row[x + 1] if x + 1 < width else 0)
                       for x in range(0, width, 2))
        data += packed + b"\0" * (stride - len(packed))
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(data), 2835, 2835, 16, 16)
    return header + info + palette + data


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    rows = strip()
    with open(os.path.join(folder, "toolbar.png"), "wb") as f:
        f.write(png(rows))
    with open(os.path.join(folder, "toolbar.bmp"), "wb") as f:
        f.write(bmp(rows))


if __name__ == "__main__":
    main()
