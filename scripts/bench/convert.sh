#!/usr/bin/env bash
# Times `quillgrid convert` on generated styled workbooks of 10,000 / 100,000 / 1,000,000 cells
# with hyperfine, and reports peak memory with /usr/bin/time. Run after scripts/build.sh.
#   scripts/bench/convert.sh [OUTDIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p "${1:-out/bench}"
out="$(cd "${1:-out/bench}" && pwd)"
q="$PWD/build/app/quillgrid"
export QUILLGRID_REGISTRY="$out/registry.sqlite3"
export HOME="$out/home"
mkdir -p "$HOME/Documents"
command -v hyperfine >/dev/null || { echo "hyperfine is not installed (apt-get install hyperfine)" >&2; exit 1; }

for size in "1000 10" "10000 10" "100000 10"; do
  set -- $size
  cells=$(($1 * $2))
  book="$out/styled-$cells.xlsx"
  [ -f "$book" ] || /usr/bin/python3 scripts/bench/make_workbook.py "$book" "$1" "$2" >/dev/null
  runs=10
  [ "$cells" -ge 1000000 ] && runs=3
  # Each run replaces the drawing of the run before, as a user converting again would.
  hyperfine --warmup 1 --runs "$runs" --export-markdown "$out/convert-$cells.md" \
    "$q convert $book -o $out/styled-$cells.dxf"
  rm -f "$out/styled-$cells.dxf"
  /usr/bin/time -f "$cells cells: peak RSS %M KiB, %e s" "$q" convert "$book" -o "$out/styled-$cells.dxf" 2>&1 >/dev/null | tail -1
done
