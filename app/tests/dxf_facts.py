"""Prints what the option tests look for in a drawing, one fact a line, read with ezdxf.

Usage: dxf_facts.py FILE.dxf
  layer NAME                       every layer of the drawing
  insert NAME ROTATION             every insert of model space
  entity TYPE LAYER COLOR          every entity of the table blocks (COLOR 256 is ByLayer)
  mtext HEIGHT SPACING TEXT        every MTEXT: height, line spacing factor, raw text
  extent WIDTH HEIGHT              the size of the box round the table blocks' border lines
"""
import sys

import ezdxf


def main():
    doc = ezdxf.readfile(sys.argv[1])
    for layer in doc.layers:
        print("layer", layer.dxf.name)
    for e in doc.modelspace():
        if e.dxftype() == "INSERT":
            print("insert", e.dxf.name, f"{e.dxf.rotation:g}")
    xs, ys = [], []
    for block in doc.blocks:
        if not block.name.startswith("*U"):
            continue
        for e in block:
            t = e.dxftype()
            print("entity", t, e.dxf.layer, e.dxf.get("color", 256))
            if t == "MTEXT":
                print("mtext", f"{e.dxf.char_height:.12g}", f"{e.dxf.get('line_spacing_factor', 1.0):g}", e.text)
            elif t == "LINE":
                xs += [e.dxf.start[0], e.dxf.end[0]]
                ys += [e.dxf.start[1], e.dxf.end[1]]
            elif t == "LWPOLYLINE":
                for x, y in e.get_points("xy"):
                    xs.append(x)
                    ys.append(y)
    if xs:
        print("extent", f"{max(xs) - min(xs):.12g}", f"{max(ys) - min(ys):.12g}")


if __name__ == "__main__":
    main()
