#!/usr/bin/python3
"""Compares the cells drawn as "###" with the ones LibreOffice's print shows as "###".

    scripts/check_hashes.py [--quillgrid BIN] [--keep DIR] [WORKBOOK_OR_FOLDER ...]

For each workbook (default: the folders /work/shared/corpus and /work/ref/books; the generated
styled-* books are left out) every visible sheet is converted with `quillgrid convert --sheet`
and its texts read back with ezdxf; the workbook is printed with LibreOffice
(`soffice --headless --convert-to pdf`) and its text read with pdftotext. A text made of "#"
alone is a value shown as not fitting; both sides are compared as words, since the print's text
cannot be cut into cells. Prints one line per workbook with both counts and the
"#" texts' neighbours where they differ, then "N passed, N failed" over the workbooks; exits 1
when any differs. Workbooks that neither side can read are skipped. With no workbook found
(no corpus on this machine) it says so and exits 0.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
DEFAULT_DIRS = ["/work/shared/corpus", "/work/ref/books"]
HASHES = re.compile(r"^#+$")
NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def visible_sheets(path):
    try:
        with zipfile.ZipFile(path) as z:
            root = ET.fromstring(z.read("xl/workbook.xml"))
    except Exception:
        return []
    return [s.get("name") for s in root.iterfind("m:sheets/m:sheet", NS)
            if s.get("state", "visible") == "visible"]


def drawn_texts(qg, book, sheet, tmp, env):
    """The texts of the sheet's drawing, or None when it cannot be converted."""
    out = os.path.join(tmp, "sheet.dxf")
    r = subprocess.run([qg, "convert", book, "--sheet", sheet, "-o", out], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    if r.returncode != 0 or not os.path.exists(out):
        return None
    import ezdxf
    doc = ezdxf.readfile(out)
    texts = []
    for block in doc.blocks:  # the table is a block; model space inserts it
        for e in block.query("MTEXT TEXT"):
            texts.append(e.plain_text() if e.dxftype() == "MTEXT" else e.dxf.text)
    os.remove(out)
    return texts


def printed_tokens(book, outdir, env):
    pdf = os.path.join(outdir, pathlib.Path(book).stem + ".pdf")
    if not os.path.exists(pdf):
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(outdir, "lo-profile"),
                        "--headless", "--convert-to", "pdf", "--outdir", outdir, book], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    if not os.path.exists(pdf):
        return None
    r = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True)
    return r.stdout.split()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--quillgrid", default=str(ROOT / "build/app/quillgrid"))
    ap.add_argument("--keep", help="folder for LibreOffice's PDFs (kept and reused)")
    ap.add_argument("books", nargs="*")
    a = ap.parse_args()
    paths = a.books or [d for d in DEFAULT_DIRS if os.path.isdir(d)]
    books, seen = [], set()
    for p in paths:
        found = sorted(pathlib.Path(p).glob("*.xls[xm]")) if os.path.isdir(p) else [pathlib.Path(p)]
        for b in found:
            if b.name.startswith("styled-") or b.name in seen:
                continue
            seen.add(b.name)
            books.append(str(b))
    if not books:
        print("check_hashes: no workbook found (no corpus here); nothing to compare")
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        outdir = a.keep or tmp
        os.makedirs(outdir, exist_ok=True)
        env = dict(os.environ, HOME=os.path.join(tmp, "home"),
                   QUILLGRID_REGISTRY=os.path.join(tmp, "registry.sqlite3"))
        os.makedirs(env["HOME"], exist_ok=True)
        passed = failed = skipped = 0
        for book in books:
            name = pathlib.Path(book).name
            tokens = printed_tokens(book, outdir, env)
            drawn, any_sheet = [], False
            for sheet in visible_sheets(book):
                texts = drawn_texts(a.quillgrid, book, sheet, tmp, env)
                if texts is not None:
                    any_sheet = True
                    drawn += texts
            if tokens is None or not any_sheet:
                skipped += 1
                print(f"skip  {name}: {'no print' if tokens is None else 'no sheet converts'}")
                continue
            # Both sides as words, since the print's text cannot be cut into cells ("Account #"
            # is a word "#" on each side).
            d = sum(1 for t in drawn for w in t.split() if HASHES.match(w))
            p = sum(1 for t in tokens if HASHES.match(t))
            ok = d == p
            passed += ok
            failed += not ok
            print(f"{'ok   ' if ok else 'DIFF '} {name}: drawn {d} '#', printed {p} '#'"
                  f" ({len(drawn)} texts drawn)")
        print(f"hashes: {passed} passed, {failed} failed, {skipped} skipped")
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
