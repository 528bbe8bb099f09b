#!/usr/bin/env bash
# Renders workbooks three ways side by side, to compare the drawing with the sheet: the drawing's
# own PNG preview (BOOK.png), LibreCAD's print of the DXF (BOOK-cad.png) and LibreOffice's print
# of the workbook (BOOK-sheet.png). Needs a build (scripts/build.sh), librecad, libreoffice and
# pdftoppm. Usage: scripts/fidelity.sh OUTDIR BOOK.xlsx...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"; shift
mkdir -p "$out"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" QUILLGRID_REGISTRY="$scratch/registry.sqlite3" QT_QPA_PLATFORM=offscreen
for book in "$@"; do
  name="$(basename "${book%.*}")"
  "$root/build/app/quillgrid" convert "$book" -o "$scratch/$name.dxf" --preview "$out/$name.png" >/dev/null
  (cd "$scratch" && librecad dxf2pdf -a -p 297x210 "$name.dxf" >/dev/null 2>&1)
  pdftoppm -png -scale-to 1600 -singlefile "$scratch/$name.pdf" "$out/$name-cad"
  libreoffice --headless --convert-to pdf --outdir "$scratch" "$book" >/dev/null 2>&1
  pdftoppm -png -scale-to 1600 -singlefile "$scratch/$name.pdf" "$out/$name-sheet"
  echo "$out/$name.png $out/$name-cad.png $out/$name-sheet.png"
done
