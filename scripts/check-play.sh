#!/bin/sh
# Runs the README's Play command as a newcomer would, in ways that end on their own, and checks
# that the program it builds can start: the song list holds the demo songs and snapshots of a
# demo song show pictures. A build step the Play command misses fails here.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
export KORINBO_NO_DIALOGS=1 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy

fail() {
  echo "check-play: $*" >&2
  exit 1
}

"$root/scripts/play.sh" --list-songs > "$work/songs.json" || fail "--list-songs failed"
for song in 01_hajimete 02_wakaremichi 03_futari; do
  grep -q "\"songs/$song/$song.kba\"" "$work/songs.json" || fail "the song list lacks $song"
done
echo "check-play: the song list holds the three demo songs"

song="$root/build-release/korinbo/songs/01_hajimete/01_hajimete.kba"
"$root/scripts/play.sh" --snapshot "$song" --course 3 --at 2000,25300 --out "$work/frames" \
  || fail "--snapshot failed"
for at in 2000 25300; do
  frame="$work/frames/frame-$at.png"
  [ -s "$frame" ] || fail "no frame at $at ms"
  # A frame drawn without the skin is a few flat colours; the demo song's has many.
  colours="$(convert "$frame" -format %k info:)"
  [ "$colours" -ge 64 ] || fail "the frame at $at ms has only $colours colours"
done
echo "check-play: snapshots of a demo song show the play screen"
