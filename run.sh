#!/usr/bin/env bash
# Installs what is missing, builds, and starts vesk2.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)"
if [ ! -x "$BUILD_DIR/bin/vesk2" ]; then
  echo "vesk2: the main window is not built yet; only the libraries and tests are."
  exit 0
fi
exec "$BUILD_DIR/bin/vesk2" "$@"
