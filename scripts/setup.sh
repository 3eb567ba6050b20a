#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Mirel needs.
# Idempotent: installs only what is missing, and refreshes the package lists at most once.
set -euo pipefail

PACKAGES=(
  build-essential clang cmake ninja-build ccache pkg-config mold
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-multimedia-dev qt6-svg-dev qt6-httpserver-dev qt6-tools-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtqml qml6-module-qtquick-shapes qml6-module-qt5compat-graphicaleffects
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qt-labs-qmlmodels
  libqt6sql6-sqlite libqt6svg6 qt6-qpa-plugins
  qcoro-qt6-dev nlohmann-json3-dev qtkeychain-qt6-dev libpulse-dev
  fonts-inter tzdata
  xvfb xauth pulseaudio pulseaudio-utils dbus dbus-x11 gnome-keyring libsecret-tools
  openbox trayer xdotool x11-utils
  xdg-utils desktop-file-utils
  # The desktop's own open-file dialog: GTK's (Qt picks it on GNOME-like desktops) and the XDG
  # desktop portal's (QT_QPA_PLATFORMTHEME=xdgdesktopportal).
  qt6-gtk-platformtheme qt6-xdgdesktopportal-platformtheme
  # Qt Multimedia's FFmpeg backend (chosen at start-up) ships in libqt6multimedia6.
  libqt6multimedia6
  # The voice sample's AAC writer (codecs/): FFmpeg's encoder and m4a muxer.
  libavcodec-dev libavformat-dev libavutil-dev
  # Live captions: gRPC C++ and protobuf (Qt 6.4 has no gRPC module).
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
