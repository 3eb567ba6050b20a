#!/usr/bin/env bash
# The demo's stand-in for a web browser on machines without one: prints the address Mirel asked
# to open, with the commands that play the fake sign-in providers' "Continue" and "Cancel".
# scripts/demo.sh sets it as $BROWSER (which xdg-open uses outside a desktop environment).
set -euo pipefail
url="${1:-}"
echo "demo browser: $url" >&2
page="$(curl -s --max-time 5 "$url" || true)"
for choice in continue cancel; do
  link="$(printf '%s' "$page" | sed -n "s/.*id=\"$choice\" href=\"\([^\"]*\)\".*/\1/p" | sed 's/&amp;/\&/g')"
  [ -n "$link" ] || continue
  case "$link" in
    http*) echo "demo browser: to $choice, run: curl -s '$link'" >&2 ;;
    *) echo "demo browser: to $choice, run: ${MIREL_DEMO_APP:-Mirel} '$link'" >&2 ;;
  esac
done
