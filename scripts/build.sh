#!/usr/bin/env bash
# Configures and builds everything into build/ (or $MIREL_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MIREL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${MIREL_BUILD_TYPE:-Debug}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
