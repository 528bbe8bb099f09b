"""Reads a DXF with ezdxf, runs its auditor and prints what the C++ tests check, as JSON.

Usage: dxf_check.py FILE.dxf
"""
import json
import sys

import ezdxf
from ezdxf import recover
from ezdxf.lldxf.encoding import decode_dxf_unicode


ESCAPED = True  # files before DXF 2007 carry characters beyond ASCII as \\U+XXXX escapes


def u(s):
    """Decodes the \\U+XXXX escapes of DXF strings before 2007; surrogate pairs become one
    character. From 2007 on the file is UTF-8 and its strings are taken as they are."""
    if not ESCAPED:
        return s
    s = decode_dxf_unicode(s)
    return s.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "replace")


def entity_info(e):
    t = e.dxftype()
    if not e.dxf.is_supported("layer"):
        return {"type": t}  # kept as its tags only (a table entity): table_check.py reads it
    d = {"type": t, "layer": u(e.dxf.get("layer", "0")), "color": e.dxf.get("color", 256),
         "true_color": e.dxf.get("true_color", -1),
         "lineweight": e.dxf.get("lineweight", -1), "linetype": e.dxf.get("linetype", "BYLAYER")}
    if t == "MTEXT":
        d.update(text=u(e.text), plain=u(e.plain_text()), insert=list(e.dxf.insert)[:2],
                 height=e.dxf.char_height, width=e.dxf.get("width", 0),
                 attach=e.dxf.attachment_point, rotation=e.get_rotation(),
                 spacing=e.dxf.get("line_spacing_factor", 1.0))
    elif t == "TEXT":
        d.update(text=u(e.dxf.text), insert=list(e.dxf.insert)[:2], height=e.dxf.height,
                 halign=e.dxf.get("halign", 0), valign=e.dxf.get("valign", 0),
                 rotation=e.dxf.get("rotation", 0))
    elif t == "LINE":
        d.update(points=[list(e.dxf.start)[:2], list(e.dxf.end)[:2]])
    elif t == "LWPOLYLINE":
        d.update(points=[list(p)[:2] for p in e.get_points("xy")], closed=e.closed)
    elif t == "HATCH":
        d.update(solid=bool(e.dxf.solid_fill), pattern=e.dxf.pattern_name,
                 paths=[[list(v)[:2] for v in p.vertices] for p in e.paths
                        if hasattr(p, "vertices")])
    elif t == "INSERT":
        d.update(name=e.dxf.name, insert=list(e.dxf.insert)[:2], rotation=e.dxf.rotation)
    elif t == "IMAGE":
        d.update(path=u(e.image_def.dxf.filename) if e.image_def else None,
                 insert=list(e.dxf.insert)[:2], size=list(e.dxf.image_size)[:2])
    elif t == "ELLIPSE":
        d.update(center=list(e.dxf.center)[:2], major=list(e.dxf.major_axis)[:2],
                 ratio=e.dxf.ratio)
    return d


def main():
    global ESCAPED
    path = sys.argv[1]
    doc = ezdxf.readfile(path)
    ESCAPED = doc.dxfversion < "AC1021"
    auditor = doc.audit()
    out = {
        "version": doc.dxfversion,
        "errors": [f"{x.code}: {x.message}" for x in auditor.errors],
        "fixes": [f"{x.code}: {x.message}" for x in auditor.fixes],
        "insunits": doc.header.get("$INSUNITS", 0),
        "codepage": doc.header.get("$DWGCODEPAGE", ""),
        "layers": sorted(u(l.dxf.name) for l in doc.layers),
        "linetypes": sorted(l.dxf.name for l in doc.linetypes),
        "modelspace": [entity_info(e) for e in doc.modelspace()],
        "blocks": {},
    }
    for b in doc.blocks:
        if b.name.lower() in ("*model_space", "*paper_space"):
            continue
        out["blocks"][b.name] = {
            "base": list(b.block.dxf.base_point)[:2],
            "flags": b.block.dxf.flags,
            "entities": [entity_info(e) for e in b],
        }
    # The strict reader must agree with the tolerant one.
    _, rec = recover.readfile(path)
    out["recover_errors"] = [f"{x.code}: {x.message}" for x in rec.errors]
    with open(path, "rb") as f:
        head = f.read(4096).decode("ascii" if ESCAPED else "utf-8", "replace").splitlines()
    out["comments"] = [u(head[i + 1]) for i in range(0, len(head) - 1, 2) if head[i].strip() == "999"]
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
