#!/usr/bin/python3
"""Draws the ribbon image of the Finish button: res/images/ribbon.bmp.

A 32 x 32 Windows bitmap file at 32 bits per pixel (BI_RGB, rows bottom-up, alpha in the fourth
byte): a small table with a blue heading row, and a quill across its lower right corner, on a
transparent ground. 14 + 40 + 32 * 32 * 4 = 4150 bytes. Run it after changing the drawing and
commit its output with it: python3 res/images/make_ribbon_image.py
"""
import pathlib
import struct

SIZE = 32
CLEAR = (0, 0, 0, 0)
GRID = (64, 64, 64, 255)         # table lines (B, G, R, A)
HEADING = (196, 120, 40, 255)    # heading row, blue
CELL = (255, 255, 255, 255)
QUILL = (40, 40, 160, 255)       # the quill's shaft, dark red
NIB = (20, 20, 20, 255)


def draw():
    px = [[CLEAR] * SIZE for _ in range(SIZE)]  # px[y][x], y downwards

    def put(x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            px[y][x] = colour

    # The table: 3 columns x 4 rows of cells between x 2..25 and y 4..27.
    left, top, right, bottom = 2, 4, 25, 27
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            put(x, y, HEADING if y < top + 6 else CELL)
    for x in (left, left + 8, left + 16, right):
        for y in range(top, bottom + 1):
            put(x, y, GRID)
    for y in (top, top + 6, top + 13, top + 20, bottom):
        for x in range(left, right + 1):
            put(x, y, GRID)

    # The quill: a shaft from (29, 12) down to (17, 28), three pixels wide,, with a dark nib.
    for i in range(17):
        y, x = 12 + i, 29 - (i * 12) // 16
        for dx in (-1, 0, 1):
            put(x + dx, y, NIB if i >= 14 else QUILL)
    return px


def bitmap(px):
    rows = b"".join(bytes(c for p in px[y] for c in p) for y in reversed(range(SIZE)))
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 32, 0, len(rows), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return header + info + rows


if __name__ == "__main__":
    data = bitmap(draw())
    assert len(data) == 4150, len(data)
    out = pathlib.Path(__file__).with_name("ribbon.bmp")
    out.write_bytes(data)
    print(f"{out}: {len(data)} bytes")
