#!/usr/bin/env bash
# Sets up the machine, builds an optimized Mirel (Release) into build-release/ (or
# $MIREL_BUILD_DIR) and starts it. The tests' build is build/ (see scripts/test.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MIREL_BUILD_DIR:-$root/build-release}"
"$root/scripts/setup.sh"
MIREL_BUILD_DIR="$build" MIREL_BUILD_TYPE="${MIREL_BUILD_TYPE:-Release}" MIREL_BUILD_TESTS=OFF \
  "$root/scripts/build.sh"
exec "$build/host/Mirel" "$@"
