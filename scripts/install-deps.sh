#!/bin/sh
# Installs the Debian packages Korinbo needs that are missing, and says which.
# Usage: scripts/install-deps.sh [--tests]
set -eu
packages="build-essential cmake pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev
fonts-ipafont-gothic libpng-dev zlib1g-dev libvorbis-dev libogg-dev nlohmann-json3-dev lame libxi-dev libx11-dev"
if [ "${1:-}" != "--tests" ]; then
  packages="$packages zenity"  # the open-file dialog; the tests never open it
else
  packages="$packages libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool xauth xfonts-base
imagemagick vorbis-tools libx11-dev x11-utils"
fi
missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -z "$missing" ]; then
  echo "install-deps: every package is installed"
  exit 0
fi
echo "install-deps: installing$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
