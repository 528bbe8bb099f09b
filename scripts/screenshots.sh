#!/usr/bin/env bash
# Takes the screenshots of docs/screenshots (the README shows them): builds qg_screenshots in
# build/ and runs it, which opens each window of the add-in on a virtual display of its own.
# Needs what scripts/setup.sh installs. Usage: scripts/screenshots.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshots}"
cmake -S . -B build >/dev/null
cmake --build build -j"${QG_JOBS:-3}" --target qg_screenshots >/dev/null
# A registry and a home of its own: the windows show the options as a new user has them.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
HOME="$scratch" QUILLGRID_REGISTRY="$scratch/registry.sqlite3" LANG=C.UTF-8 build/app/qg_screenshots "$out"
