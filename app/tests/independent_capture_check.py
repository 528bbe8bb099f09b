#!/usr/bin/env python3
"""Converts the bundled example with a capture, then decodes the capture with a decoder of its
own, written from the record layouts alone (not the companion's code), and checks what the add-in
sent: WM_TABLE_SIZE before the table's cell records, rows x columns cell records of 13064 bytes
in grid order, the shape records (5072 bytes) of the picture and the chart with their image files,
and IMPORT_DONE closing the import.

    independent_capture_check.py QUILLGRID WORKBOOK"""

import os
import struct
import subprocess
import sys
import tempfile

WM_TABLE_SIZE, WM_COMPANION_SIGNAL, WM_COPYDATA = 1125, 1126, 74
IMPORT_DONE = 1


def text(record, offset, units):
    raw = record[offset:offset + 2 * units]
    s = raw.decode("utf-16-le")
    return s.split("\0", 1)[0]


def cell(record):
    assert len(record) == 13064
    size, reserved = struct.unpack_from("<II", record, 0)
    d_left, d_top, d_width, d_height, d_mw, d_mh, d_font = struct.unpack_from("<7d", record, 8)
    orientation, indent, h_align, v_align, fill, fill_index = struct.unpack_from("<iiiiIi", record, 64)
    bold = record[105]
    return {
        "size": size, "reserved": reserved, "text_flags": struct.unpack_from("<I", record, 13060)[0],
        "left": d_left, "top": d_top, "width": d_width, "height": d_height, "font_size": d_font,
        "h_align": h_align, "fill_index": fill_index, "bold": bold,
        "address": text(record, 196, 32), "merge": text(record, 260, 64), "text": text(record, 388, 4096),
        "runs": text(record, 10116, 1024), "font": text(record, 12164, 256), "sheet": text(record, 12804, 128),
    }


def shape(record):
    assert len(record) == 5072
    size = struct.unpack_from("<I", record, 0)[0]
    left, top, width, height = struct.unpack_from("<4d", record, 8)
    n_type, auto_type = struct.unpack_from("<ii", record, 148)
    return {"size": size, "left": left, "top": top, "width": width, "height": height, "type": n_type,
            "auto": auto_type, "picture": text(record, 198, 260), "text": text(record, 974, 2048)}


def read_capture(path):
    data = open(path, "rb").read()
    signature, version = struct.unpack_from("<8sI", data, 0)
    assert signature == b"QGCAP\r\n\x1a", signature
    assert version == 1, version
    pos, out = 12, []
    while pos < len(data):
        msg, wparam, lparam, count = struct.unpack_from("<IqqI", data, pos)
        pos += 24
        out.append((msg, wparam, lparam, data[pos:pos + count]))
        pos += count
    assert pos == len(data), "capture ends inside a message"
    return out


def main():
    quillgrid, workbook = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, HOME=os.path.join(tmp, "home"), XDG_RUNTIME_DIR=os.path.join(tmp, "run"),
                   QUILLGRID_REGISTRY=os.path.join(tmp, "registry.sqlite3"), XDG_CONFIG_HOME=os.path.join(tmp, "cfg"))
        os.makedirs(os.path.join(tmp, "home", "Documents"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        capture = os.path.join(tmp, "capture.bin")
        run = subprocess.run([quillgrid, "convert", workbook, "-o", os.path.join(tmp, "out.dxf"), "--records", capture],
                             env=env, cwd=tmp, capture_output=True, text=True)
        assert run.returncode == 0, run.stderr
        # The picture and the chart are drawn as images, and the summary says so.
        assert run.stdout.rstrip().endswith(", 0 shapes, 2 images"), run.stdout
        messages = read_capture(capture)

    assert messages[0][0] == WM_TABLE_SIZE, messages[0]
    rows, columns = messages[0][1], messages[0][2]
    assert (rows, columns) == (11, 6), (rows, columns)
    cells = [cell(m[3]) for m in messages[1:1 + rows * columns]]
    assert all(m[0] == WM_COPYDATA and len(m[3]) == 13064 for m in messages[1:1 + rows * columns])
    # nTextFlags: bit 0 the cell holds a value, bit 1 it shrinks to fit; nothing else.
    assert all(c["size"] == 13064 and c["reserved"] == 0 and c["text_flags"] & ~3 == 0 for c in cells)
    assert any(c["text_flags"] & 1 for c in cells)
    by_address = {c["address"]: c for c in cells if c["address"]}
    # Grid order: the record at row r, column c is the cell r, c.
    for i, c in enumerate(cells):
        if c["address"]:
            expected = "$%s$%d" % ("ABCDEF"[i % columns], i // columns + 1)
            assert c["address"] == expected, (i, c["address"], expected)
    title = by_address["$A$1"]
    assert title["text"] == "Quarterly Deliveries" and title["merge"] == "$A$1:$F$1" and title["bold"] == 1
    assert by_address["$B$4"]["text"] == "1,200" and by_address["$B$4"]["h_align"] == -4152
    assert by_address["$C$4"]["text"] == "\u20ac12.50"
    assert by_address["$E$4"]["text"] == "18.0%"
    note = by_address["$A$11"]
    assert note["text"] == "Prices in EUR, net of tax \\{see note\\}", note["text"]
    assert note["runs"].count(":") == 2 and "|b1|" in note["runs"], note["runs"]
    assert all(c["sheet"] == "Report" for c in cells)

    rest = messages[1 + rows * columns:]
    shapes = [shape(m[3]) for m in rest if m[0] == WM_COPYDATA and len(m[3]) == 5072]
    assert len(shapes) == 2, shapes
    assert shapes[0]["type"] == 13 and shapes[0]["picture"].endswith("Logo.png"), shapes[0]
    assert shapes[1]["type"] == 3 and shapes[1]["picture"].endswith("report_Units Chart.bmp"), shapes[1]
    # The import ends with IMPORT_DONE; the add-in's disconnection (signal 2) follows it.
    assert rest[-2][:3] == (WM_COMPANION_SIGNAL, 0, IMPORT_DONE), rest[-2][:3]
    assert rest[-1][:3] == (WM_COMPANION_SIGNAL, 0, 2), rest[-1][:3]
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
