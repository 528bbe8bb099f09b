#!/usr/bin/env bash
# Configures and builds Quillgrid into build/ (Release unless QG_BUILD_TYPE says otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE="${QG_BUILD_TYPE:-Release}" >/dev/null
cmake --build build -j"$(nproc)"
