#!/usr/bin/env bash
# Checks the folder layering, sets everything up, builds, and runs every test; then runs them
# again under the sanitizers (scripts/sanitize.sh, in build/asan and build/tsan), which
# QG_SANITIZE=0 skips.
set -euo pipefail
cd "$(dirname "$0")/.."
/usr/bin/python3 scripts/check_layering.py
scripts/setup.sh
scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)")
if [ "${QG_SANITIZE:-1}" != 0 ]; then
  scripts/sanitize.sh
fi
