#!/usr/bin/env bash
# Configures and builds Quillgrid into build/ (Release unless QG_BUILD_TYPE says otherwise).
#
# QG_PGO=1 optimises a Release build with the profile of a training run: an instrumented build
# of the command in build/pgo/gen converts a generated styled workbook and the bundled example,
# and build/ is then compiled with the counts that run left in build/pgo/profile. It compiles
# everything twice and makes a conversion about 1.2 times as fast (docs/performance.md). An
# object whose source has not changed keeps the profile it was compiled with.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
type="${QG_BUILD_TYPE:-Release}"
jobs="$(nproc)"

profile=(-DQG_PROFILE=off)
if [ "$type" = Release ] && [ "${QG_PGO:-0}" = 1 ]; then
  gen="$root/build/pgo/gen"
  data="$root/build/pgo/profile"
  train="$root/build/pgo/train"
  cmake -S . -B "$gen" -DCMAKE_BUILD_TYPE=Release -DQG_BUILD_TESTS=OFF -DQG_BUILD_BENCHMARKS=OFF \
    -DQG_PROFILE=generate -DQG_PROFILE_DIR="$data" >/dev/null
  cmake --build "$gen" -j"$jobs" --target quillgrid quillgrid-addin

  # The counts of this run only: older ones may belong to sources changed since.
  rm -rf "$data" "$train"
  mkdir -p "$train/home/Documents"
  /usr/bin/python3 scripts/bench/make_workbook.py "$train/styled.xlsx" 3000 10 >/dev/null
  run() {
    QUILLGRID_REGISTRY="$train/registry.sqlite3" HOME="$train/home" "$gen/app/quillgrid" "$@" \
      >>"$train/log.txt" 2>&1 || { cat "$train/log.txt" >&2; echo "build: the training run failed" >&2; exit 1; }
  }
  run convert "$train/styled.xlsx" -o "$train/styled.dxf"
  run convert examples/report.xlsx -o "$train/report.dxf" --preview "$train/report.png"
  profile=(-DQG_PROFILE=use -DQG_PROFILE_DIR="$data")
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE="$type" "${profile[@]}" >/dev/null
cmake --build build -j"$jobs"
