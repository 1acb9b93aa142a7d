#!/bin/sh
# Makes the Debian package, installs it with apt as a user would, and runs the installed
# program headless with a home of its own: the demo songs must be listed and the settings must
# land in the user's config folder.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/package.sh"
deb="$(ls "$root"/build-release/korinbo_*.deb | head -1)"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
log="${TMPDIR:-/tmp}/korinbo-check-package.log"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "$deb" \
  > "$log" 2>&1 || { cat "$log"; echo "check-package: installing $deb failed"; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT INT TERM
HOME="$home" XDG_CONFIG_HOME="" XDG_DATA_HOME="" KORINBO_NO_DIALOGS=1 \
  korinbo --list-songs > "$home/songs.json"
for song in 01_hajimete 02_wakaremichi 03_futari; do
  grep -q "\"songs/$song/$song.kba\"" "$home/songs.json" ||
    { echo "check-package: the installed program does not list $song"; exit 1; }
done
[ -f "$home/.config/korinbo/config.ini" ] ||
  { echo "check-package: no config.ini in ~/.config/korinbo"; exit 1; }
echo "check-package: $(basename "$deb") installs and lists the demo songs"
