#!/usr/bin/env bash
# Configures and builds into build/ (or $MIREL_BUILD_DIR): a Debug build with the tests unless
# MIREL_BUILD_TYPE names another type and MIREL_BUILD_TESTS=OFF leaves the tests out.
# The compiler is clang++ (see "Build cost" in docs/architecture.md); CXX picks another one when a
# build folder is first configured.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MIREL_BUILD_DIR:-$root/build}"
compiler=()
if [ ! -f "$build/CMakeCache.txt" ]; then
  compiler=(-DCMAKE_CXX_COMPILER="${CXX:-clang++}")
fi
cmake -S "$root" -B "$build" -G Ninja "${compiler[@]}" -DCMAKE_BUILD_TYPE="${MIREL_BUILD_TYPE:-Debug}" \
  -DMIREL_BUILD_TESTS="${MIREL_BUILD_TESTS:-ON}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
