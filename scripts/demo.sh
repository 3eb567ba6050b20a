#!/usr/bin/env bash
# Demo mode: builds, starts the fake service with a demo user and demo data on 127.0.0.1 and
# starts Mirel pointed at it and signed in as the demo user for this run only (nothing is stored),
# so the app can be tried without an account. Stopping Mirel (or Ctrl-C) stops the fake service
# too. Arguments are passed on to Mirel (a link such as 'mirelapp://x/share/share-demo-meeting-2'
# opens that page); --signed-out starts without the demo sign-in.
#
# MIREL_BUILD_DIR picks the build folder (default build/); MIREL_DEMO_SKIP_BUILD=1 uses it as is.
# MIREL_RECORDER_INPUT, when set, goes on to Mirel as the microphone ("pulse", "pulse:<source>" or
# "wav:<file>"). Ctrl-C or SIGTERM to this script lets Mirel pause a recording before it ends.
set -euo pipefail
signed_in=1
if [ "${1:-}" = "--signed-out" ]; then
  signed_in=0
  shift
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MIREL_BUILD_DIR:-$root/build}"

if [ "${MIREL_DEMO_SKIP_BUILD:-0}" != "1" ]; then
  "$root/scripts/setup.sh"
  MIREL_BUILD_DIR="$build" "$root/scripts/build.sh"
fi

addresses="$(mktemp)"
"$build/tools/fake_service/mirel-demo-service" >"$addresses" &
service=$!
trap 'kill "$service" 2>/dev/null || true; rm -f "$addresses"' EXIT INT TERM

for _ in $(seq 1 50); do
  grep -q '^ws ' "$addresses" && break
  kill -0 "$service" 2>/dev/null || { echo "demo: the fake service did not start" >&2; exit 1; }
  sleep 0.1
done
api_root="$(sed -n 's/^http //p' "$addresses")"
socket_root="$(sed -n 's/^ws //p' "$addresses")"
[ -n "$api_root" ] || { echo "demo: the fake service gave no address" >&2; exit 1; }
# Live captions: the fake speech stream (gRPC on loopback) and the translation route of the fake.
speech_endpoint="$(sed -n 's/^grpc //p' "$addresses")"
[ -n "$speech_endpoint" ] && export MIREL_SPEECH_ENDPOINT="$speech_endpoint"
export MIREL_TRANSLATION_ROOT="$api_root/"

export MIREL_API_ROOT="$api_root/"
export MIREL_CHAT_ROOT="$api_root/"
export MIREL_SOCKET_ROOT="$socket_root/"
# The online check asks the fake's health route.
export MIREL_ONLINE_PROBE_URL="${MIREL_API_ROOT}health"
if [ -n "${MIREL_RECORDER_INPUT:-}" ]; then
  export MIREL_RECORDER_INPUT
  echo "demo: recording from $MIREL_RECORDER_INPUT"
fi
# The developer switch shows Today, its "today" bar item and the logo's
# shortcuts (network inspector; press and hold for every route). MIREL_DEVELOPER=0 turns it off.
export MIREL_DEVELOPER="${MIREL_DEVELOPER:-1}"
# The sign-in providers point at the fake ones: their pages show "Continue" and "Cancel" links.
while IFS= read -r setting; do
  export "$setting"
  echo "demo: $setting"
done < <(sed -n 's/^env //p' "$addresses")
echo "demo: fake service at $MIREL_API_ROOT (demo user dana@demo.mirel.example)"
echo "demo: try  MIREL_API_ROOT=$MIREL_API_ROOT MIREL_TOKEN_JSON='{\"access_token\":\"demo-access-token\",\"access_token_expires_at\":\"2099-01-01T00:00:00\"}' $build/tools/mirel_api/mirel-api requestRecentMeetingsPage '{\"page\":1}'"

if [ "$signed_in" = "0" ]; then
  # Without a browser on this machine the provider pages are played from the terminal.
  if [ -z "${BROWSER:-}" ] && ! command -v x-www-browser chromium firefox >/dev/null 2>&1; then
    export BROWSER="$root/scripts/demo-browser.sh"
    export MIREL_DEMO_APP="$build/host/Mirel"
  fi
  echo "demo: sign in as $(sed -n 's/^account //p' "$addresses") with the password $(sed -n 's/^password //p' "$addresses"); every one-time code is $(sed -n 's/^code //p' "$addresses")"
fi
if [ "$signed_in" = "1" ]; then
  export MIREL_TOKEN_JSON='{"access_token":"demo-access-token","refresh_token":"demo-refresh-token","access_token_expires_at":"2099-01-01T00:00:00"}'
  export MIREL_USER_JSON="{\"name\":\"Dana Demo\",\"email\":\"dana@demo.mirel.example\",\"picture\":\"$api_root/demo/images/demo_user_picture.png\"}"
fi

"$build/host/Mirel" "$@" &
app=$!
# Mirel pauses a recording before it quits: on Ctrl-C or SIGTERM it gets one SIGTERM and the fake
# service stays up until Mirel has ended.
trap 'kill -TERM "$app" 2>/dev/null || true' INT TERM
trap 'kill "$app" "$service" 2>/dev/null || true; rm -f "$addresses"' EXIT
# A wait cut short by a trapped signal answers above 128; waiting again gives Mirel's own status
# (127 once Mirel's end has been collected).
status=0
wait "$app" || status=$?
while [ "$status" -gt 128 ]; do
  again=0
  wait "$app" 2>/dev/null || again=$?
  [ "$again" = 127 ] && break
  status=$again
done
exit "$status"
