#!/usr/bin/env bash
# Runs the test suite on two cores while a clean build of the same sources keeps those two cores
# busy, as a loaded 2-core CI machine would: shows which tests depend on timing.
# Usage: scripts/test-under-load.sh [build dir, default build/] [runs, default 3] [cores, default 0,1]
# The build dir must hold a finished build. Each run prints ctest's summary; the exit status is
# that of the last failing run (0 when all passed).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs="${2:-3}"
cores="${3:-0,1}"
load_dir="$(mktemp -d)"
load_pid=""
trap '[ -n "$load_pid" ] && kill -- -"$load_pid" 2>/dev/null; rm -rf "$load_dir"' EXIT
status=0
for run in $(seq 1 "$runs"); do
  # The load: a clean build of the same sources, compiler cache off, on the same cores.
  rm -rf "$load_dir/build"
  setsid bash -c "CCACHE_DISABLE=1 taskset -c $cores cmake -S '$root' -B '$load_dir/build' -G Ninja \
    -DCMAKE_CXX_COMPILER=\${CXX:-clang++} -DCMAKE_BUILD_TYPE=Debug >/dev/null && \
    CCACHE_DISABLE=1 taskset -c $cores ninja -C '$load_dir/build' >/dev/null 2>&1" &
  load_pid=$!
  sleep 20   # let the build get going
  start=$(date +%s)
  (cd "$build" && taskset -c "$cores" ctest --output-on-failure --parallel 2) > "$load_dir/ctest-$run.log" 2>&1
  rc=$?
  end=$(date +%s)
  kill -- -"$load_pid" 2>/dev/null; wait "$load_pid" 2>/dev/null
  echo "run $run: ctest exit $rc in $((end - start)) s, under a clean build on cores $cores"
  grep -E '^[0-9]+% tests passed|^\s+[0-9]+ - ' "$load_dir/ctest-$run.log"
  if [ "$rc" -ne 0 ]; then
    status=$rc
    cp "$load_dir/ctest-$run.log" "$build/test-under-load-$run.log"
    echo "  (log kept as $build/test-under-load-$run.log)"
  fi
done
exit "$status"
