#!/usr/bin/env python3
"""The same job scripted the obvious way, as a yardstick for `quillgrid convert`:

    yardstick.py BOOK.xlsx OUT.dxf

openpyxl reads the active sheet with its styles; ezdxf writes, per cell, a LINE for each side
with a border, a solid HATCH for a fill and an MTEXT for the value, at the cell's place from the
column widths and row heights. Needs Debian's python3-openpyxl and python3-ezdxf; run it with
/usr/bin/python3."""

import sys

import ezdxf
import openpyxl
from openpyxl.utils import get_column_letter

book, out = sys.argv[1], sys.argv[2]
ws = openpyxl.load_workbook(book).active
doc = ezdxf.new()
msp = doc.modelspace()

POINTS_PER_CHAR = 5.25  # a column width unit of the default font, in points
widths = {}
def col_width(c):
    if c not in widths:
        d = ws.column_dimensions.get(get_column_letter(c))
        widths[c] = (d.width if d is not None and d.width else 8.43) * POINTS_PER_CHAR
    return widths[c]

y = 0.0
for row in ws.iter_rows():
    r = row[0].row
    d = ws.row_dimensions.get(r)
    h = d.height if d is not None and d.height else 15.0
    x = 0.0
    for cell in row:
        w = col_width(cell.column)
        x0, y0, x1, y1 = x, -y, x + w, -y - h
        b = cell.border
        for side, p, q in ((b.left, (x0, y0), (x0, y1)), (b.right, (x1, y0), (x1, y1)),
                           (b.top, (x0, y0), (x1, y0)), (b.bottom, (x0, y1), (x1, y1))):
            if side is not None and side.style:
                msp.add_line(p, q)
        f = cell.fill
        if f is not None and f.fill_type == "solid":
            hatch = msp.add_hatch(color=7)
            hatch.paths.add_polyline_path([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], is_closed=True)
        if cell.value is not None:
            msp.add_mtext(str(cell.value), dxfattribs={"insert": (x0 + 2, y0 - 2), "char_height": 8})
        x += w
    y += h
doc.saveas(out)
