#!/usr/bin/env bash
# Sets everything up, builds, and runs the main job on the bundled example workbook.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
mkdir -p out
export QUILLGRID_REGISTRY="${QUILLGRID_REGISTRY:-$PWD/out/registry.sqlite3}"
# Prints "wrote out/report.dxf and out/report.png: ..." with what the drawing holds.
build/app/quillgrid convert examples/report.xlsx -o out/report.dxf --preview out/report.png
