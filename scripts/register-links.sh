#!/usr/bin/env bash
# Development: makes the build's Mirel (build/host/Mirel, or $MIREL_BUILD_DIR/host/Mirel) this
# user's handler of mirelapp: and mirel: links. Writes mirel-dev.desktop and the icon under
# ${XDG_DATA_HOME:-~/.local/share}, refreshes the desktop database and sets the defaults with
# xdg-mime. Needs xdg-utils and desktop-file-utils (scripts/setup.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MIREL_BUILD_DIR:-$root/build}"
binary="$(cd "$build" && pwd)/host/Mirel"
if [ ! -x "$binary" ]; then
  echo "register-links: $binary is not built (scripts/build.sh)" >&2
  exit 1
fi
# The path goes into the entry's Exec line unquoted: keep it to characters that need no quoting.
case "$binary" in
  *[!A-Za-z0-9._/+-]*)
    echo "register-links: the build path may hold only letters, digits and . _ / + -" >&2
    exit 1 ;;
esac

data="${XDG_DATA_HOME:-$HOME/.local/share}"
apps="$data/applications"
icons="$data/icons/hicolor/scalable/apps"
mkdir -p "$apps" "$icons"

entry="$apps/mirel-dev.desktop"
sed -e "s|^Exec=Mirel |Exec=$binary |" -e 's|^Name=Mirel$|Name=Mirel (development)|' \
  "$root/host/mirel.desktop" > "$entry.tmp"
mv "$entry.tmp" "$entry"
cp "$root/host/icons/mirel.svg" "$icons/mirel.svg"

update-desktop-database "$apps"
xdg-mime default mirel-dev.desktop x-scheme-handler/mirelapp
xdg-mime default mirel-dev.desktop x-scheme-handler/mirel
echo "register-links: $entry opens mirelapp: and mirel: links with $binary"
