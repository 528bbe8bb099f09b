#!/usr/bin/env bash
# Sets everything up, builds, and runs the main job on the bundled example workbook.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
mkdir -p out
export QUILLGRID_REGISTRY="${QUILLGRID_REGISTRY:-$PWD/out/registry.sqlite3}"
q=build/app/quillgrid
if "$q" convert --help >/dev/null 2>&1; then
  # Prints "wrote out/report.dxf and out/report.png: ..." with what the drawing holds.
  "$q" convert examples/report.xlsx -o out/report.dxf --preview out/report.png
else
  # The converter is not built yet: show the option store instead.
  "$q" reg set 'HKCU\Software\Tarvo\Quillgrid' ImportObj dword 127
  "$q" reg query 'HKCU\Software\Tarvo\Quillgrid'
fi
