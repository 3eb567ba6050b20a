#!/usr/bin/env bash
# What a recording costs: runs `mirel-record bench` against a demo service of its own (started
# here on loopback, stopped by its process id at the end), with a generated tone as the microphone
# and private documents and data folders. Arguments go on to `mirel-record bench`.
#
#   scripts/bench-record.sh [build dir] [bench options...]
#   scripts/bench-record.sh build-release --minutes 1 --withheld-minutes 0
#   scripts/bench-record.sh build-release --minutes 10 --pace 10 --withheld-minutes 0
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-build}
shift || true
tool="$build/tools/mirel_record/mirel-record"
service_bin="$build/tools/fake_service/mirel-demo-service"
[ -x "$tool" ] && [ -x "$service_bin" ] || { echo "no $tool or $service_bin: build them first" >&2; exit 2; }

work=$(mktemp -d /tmp/mirel-bench-record.XXXXXX)
"$service_bin" >"$work/addresses" &
service=$!
trap 'kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
for _ in $(seq 1 50); do
  grep -q '^ws ' "$work/addresses" && break
  kill -0 "$service" 2>/dev/null || { echo "bench-record: the demo service did not start" >&2; exit 1; }
  sleep 0.1
done
api_root="$(sed -n 's/^http //p' "$work/addresses")"
socket_root="$(sed -n 's/^ws //p' "$work/addresses")"
export MIREL_API_ROOT="$api_root/" MIREL_CHAT_ROOT="$api_root/" MIREL_SOCKET_ROOT="$socket_root/"
# The stop asks whether the service is reachable before it waits for the acknowledgements and
# sends the end: the demo service's /health, not the default probe on the internet.
export MIREL_ONLINE_PROBE_URL="$api_root/health"
export MIREL_TOKEN_JSON='{"access_token":"demo-access-token","access_token_expires_at":"2099-01-01T00:00:00"}'
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
mkdir -p "$work/documents" "$work/data-dir"
"$tool" --documents "$work/documents" --data "$work/data-dir" bench "$@"
