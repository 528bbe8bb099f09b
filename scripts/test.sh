#!/usr/bin/env bash
# Checks the folder layering, sets everything up, builds, and runs every test; then runs them
# again under the sanitizers (scripts/sanitize.sh, in build/asan and build/tsan), which
# QG_SANITIZE=0 skips.
#
# The tests need no profile-guided build (scripts/build.sh): unless QG_PGO says otherwise, build/
# is built without one, or kept as it is when it was built with one.
set -euo pipefail
cd "$(dirname "$0")/.."
/usr/bin/python3 scripts/check_layering.py
scripts/setup.sh
if [ -z "${QG_PGO:-}" ]; then
  QG_PGO=0
  grep -q '^QG_PROFILE:STRING=use$' build/CMakeCache.txt 2>/dev/null && QG_PGO=1
  export QG_PGO
fi
scripts/build.sh
(cd build && ctest --output-on-failure -j"$(nproc)")
if [ "${QG_SANITIZE:-1}" != 0 ]; then
  scripts/sanitize.sh
fi
