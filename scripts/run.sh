#!/usr/bin/env bash
# Sets up the machine, builds, and starts Mirel.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "${MIREL_BUILD_DIR:-$root/build}/host/Mirel" "$@"
