#!/usr/bin/env bash
# Installs the Debian packages Quillgrid needs to build, test and run (only those missing).
# Works as root on a fresh machine, or through sudo for a normal user.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libpugixml-dev libzip-dev libisal-dev
  libcairo2-dev libfreetype-dev libfontconfig-dev libgdk-pixbuf-2.0-dev librsvg2-dev
  libdxflib-dev libcli11-dev
  fonts-liberation fonts-crosextra-carlito fonts-crosextra-caladea fonts-noto-cjk fonts-dejavu-core
  fonts-ipafont-gothic qt6-base-dev qt6-wayland xvfb
  python3-ezdxf zip unzip locales
)

# Node and npm run a test's second DXF reader; a machine with its own Node keeps it.
if ! command -v npm >/dev/null; then packages+=(nodejs npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The test-only DXF reader of companion/tests/js, from the npm registry by its lock file. Without
# the registry the build goes on and that test skips.
js="$(cd "$(dirname "$0")/.." && pwd)/companion/tests/js"
if [ ! -f "$js/node_modules/@mlightcad/dxf-json/package.json" ]; then
  (cd "$js" && flock .install.lock timeout 120 npm ci --no-audit --no-fund --loglevel=error --fetch-retries=1 --fetch-timeout=30000) ||
    echo "setup: the test-only DXF reader in $js could not be installed; its test will skip" >&2
fi
