#!/bin/sh
# Installs the Debian packages Korinbo needs that are missing: one line per group of packages,
# the package manager's own output kept in a log file that is shown only when it fails.
# Usage: scripts/install-deps.sh [--tests | --package]
set -eu
log="${TMPDIR:-/tmp}/korinbo-install-deps.log"

# "name: packages" per line.
groups="build tools: build-essential cmake pkg-config
window, text and fonts: libsdl2-dev libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
pictures and sound: libpng-dev zlib1g-dev libvorbis-dev libogg-dev lame
time-stretched practice music: libsoundtouch-dev
JSON output: nlohmann-json3-dev
raw keys for an inactive window: libxi-dev libx11-dev
MIDI drums: libasound2-dev"
if [ "${1:-}" = "--package" ]; then
  groups="$groups
file dialog: zenity
packaging: file dpkg-dev"
elif [ "${1:-}" != "--tests" ]; then
  groups="$groups
file dialog: zenity"
else
  groups="$groups
test libraries: libgtest-dev libgmock-dev libbenchmark-dev
virtual display and screenshots: xvfb xdotool xauth xfonts-base imagemagick libx11-dev x11-utils
Ogg tools: vorbis-tools"
fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
: > "$log"
updated=0
any=0
echo "$groups" | {
  while IFS= read -r line; do
    name="${line%%:*}"
    missing=""
    for p in ${line#*:}; do
      installed "$p" || missing="$missing $p"
    done
    [ -n "$missing" ] || continue
    any=1
    if [ "$updated" = 0 ]; then
      $SUDO apt-get update >> "$log" 2>&1 || { cat "$log"; echo "install-deps: apt-get update failed (log: $log)"; exit 1; }
      updated=1
    fi
    echo "install-deps: $name ($(echo $missing | tr ' ' ','))"
    # shellcheck disable=SC2086
    if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends \
        $missing >> "$log" 2>&1; then
      cat "$log"
      echo "install-deps: installing $name failed (log: $log)"
      exit 1
    fi
  done
  [ "$any" = 1 ] || echo "install-deps: every package is installed"
}
