"""Reads a DXF with ezdxf and prints, as JSON, its table entities as their group codes give them,
the auditor's findings, and what ezdxf's drawing frontend draws of the model space.

Usage: table_check.py FILE.dxf

"tables": for each ACAD_TABLE, its block name, insertion point, rows, columns, row heights,
column widths and cells; a cell is the list of [code, value] tags from its 171 to the next one.
"drawn": the primitives the frontend draws (lines, filled polygons, texts), counted, with the
texts drawn and the box around every point drawn, so that two files can be compared as drawn.
"""
import json
import logging
import sys

import ezdxf
from ezdxf import recover
from ezdxf.addons.drawing import Frontend, RenderContext
from ezdxf.addons.drawing.debug_backend import BasicBackend
from ezdxf.lldxf.encoding import decode_dxf_unicode


def table_info(e, escaped):
    u = decode_dxf_unicode if escaped else (lambda s: s)
    ref = e.xtags.get_subclass("AcDbBlockReference")
    tags = e.xtags.get_subclass("AcDbTable")
    out = {"block": ref.get_first_value(2), "insert": list(ref.get_first_value(10))[:2],
           "rows": None, "columns": None, "row_heights": [], "column_widths": [], "cells": []}
    cell = None
    for t in tags:
        code, value = t.code, t.value
        if code == 171:
            cell = []
            out["cells"].append(cell)
        if cell is not None:
            if isinstance(value, str):
                value = u(value)
            elif not isinstance(value, (int, float)):
                value = list(value)
            cell.append([code, value])
            continue
        if code == 91:
            out["rows"] = value
        elif code == 92:
            out["columns"] = value
        elif code == 141:
            out["row_heights"].append(value)
        elif code == 142:
            out["column_widths"].append(value)
        elif code == 342:
            out["style"] = value
        elif code == 343:
            out["block_record"] = value
    return out


def drawn(doc):
    backend = BasicBackend()
    Frontend(RenderContext(doc), backend).draw_layout(doc.modelspace(), finalize=True)
    counts, texts = {}, []
    lo, hi = [1e300, 1e300], [-1e300, -1e300]

    def add(p):
        for k in range(2):
            lo[k] = min(lo[k], p[k])
            hi[k] = max(hi[k], p[k])

    for item in backend.collector:
        kind = item[0]
        if kind == "bgcolor":
            continue
        counts[kind] = counts.get(kind, 0) + 1
        if kind == "line":
            add(item[1])
            add(item[2])
        elif kind == "filled_polygon":
            for p in item[1]:
                add(p)
        elif kind == "text":
            texts.append(item[1])
            add(item[2].transform((0, 0, 0)))
    return {"counts": counts, "texts": sorted(texts), "lo": lo, "hi": hi}


def main():
    # Font look-ups of the text renderer warn on stderr, which the caller reads with the report.
    logging.disable(logging.WARNING)
    path = sys.argv[1]
    doc = ezdxf.readfile(path)
    escaped = doc.dxfversion < "AC1021"
    auditor = doc.audit()
    _, rec = recover.readfile(path)
    tables = [table_info(e, escaped) for e in doc.modelspace() if e.dxftype() == "ACAD_TABLE"]
    record_names = {}
    for br in doc.block_records:
        record_names[br.dxf.handle] = br.dxf.name
    for t in tables:
        t["block_record_name"] = record_names.get(t.get("block_record"))
        style = doc.entitydb.get(t.get("style", "0"))
        t["style_type"] = style.dxftype() if style is not None else None
        if style is not None and style.dxftype() == "TABLESTYLE":
            t["style_tags"] = [[x.code, x.value] for x in style.xtags.get_subclass("AcDbTableStyle")]
    root = doc.rootdict
    out = {
        "version": doc.dxfversion,
        "errors": [f"{x.code}: {x.message}" for x in auditor.errors],
        "fixes": [f"{x.code}: {x.message}" for x in auditor.fixes],
        "recover_errors": [f"{x.code}: {x.message}" for x in rec.errors],
        "tables": tables,
        "table_styles": sorted(root["ACAD_TABLESTYLE"].keys()) if "ACAD_TABLESTYLE" in root else [],
        "modelspace": [[e.dxftype(), e.dxf.is_supported("invisible") and bool(e.dxf.invisible)]
                       for e in doc.modelspace()],
        "drawn": drawn(doc),
    }
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
