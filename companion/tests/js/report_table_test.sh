#!/usr/bin/env bash
# Converts a workbook with TableObjOpt 1 and reads its table entity back with a second DXF reader
# (report_table_check.mjs over @mlightcad/dxf-json), in a temporary registry and home.
#
# Usage: report_table_test.sh QUILLGRID WORKBOOK
# The reader is installed here with `npm ci` (scripts/setup.sh does so too) when it is missing;
# when that fails because the npm registry cannot be reached, the test is skipped (exit 77).
set -euo pipefail
quillgrid=$1
workbook=$2
here=$(cd "$(dirname "$0")" && pwd)

if [ ! -f "$here/node_modules/@mlightcad/dxf-json/package.json" ]; then
  command -v npm >/dev/null || { echo "npm is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
  # One install at a time: the test runs in more than one build tree at once.
  if ! (cd "$here" && flock .install.lock timeout 120 npm ci --no-audit --no-fund --loglevel=error --fetch-retries=1 --fetch-timeout=30000); then
    if ! timeout 60 npm ping --fetch-retries=0 --fetch-timeout=20000 >/dev/null 2>&1; then
      echo "SKIP: the npm registry cannot be reached, so the DXF reader @mlightcad/dxf-json cannot be installed"
      exit 77
    fi
    echo "npm ci failed in $here although the registry answers" >&2
    exit 1
  fi
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" QUILLGRID_REGISTRY="$tmp/registry.sqlite3"
mkdir -p "$HOME"
"$quillgrid" reg set 'HKCU\Software\Tarvo\Quillgrid' TableObjOpt dword 1
"$quillgrid" convert "$workbook" -o "$tmp/table.dxf" 2>"$tmp/convert.log" || { cat "$tmp/convert.log" >&2; exit 1; }
node "$here/report_table_check.mjs" "$tmp/table.dxf"
