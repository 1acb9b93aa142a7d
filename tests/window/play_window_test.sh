#!/bin/sh
# The play screen in a real window: a chart played by autoplay with the tests' own skin; two
# screenshots half a second apart show the notes on the lane, moved toward the judgement mark.
# Usage: play_window_test.sh KORINBO WRITE_TEST_SKIN WORK_DIR
set -eu
korinbo="$1"
skin_writer="$2"
work="$3"
fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cp -r "$(dirname "$korinbo")" "$work/program"
program="$work/program/korinbo"
"$skin_writer" "$work/program"
printf '[options]\r\nWindowmode=2\r\nShowscore=1\r\nNotedist=1\r\nAutostart=1\r\nPlaymode=0\r\nSongSelect=0\r\nWindowWidth=512\r\nShowResult=1\r\n' \
  > "$work/program/config.ini"
printf 'TITLE:Demo\nBPM:120\nCOURSE:Oni\nLEVEL:5\n#START\n1111,\n1111,\n1111,\n1111,\n1111,\n1111,\n#END\n' \
  > "$work/demo.kba"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy KORINBO_NO_DIALOGS=1

"$program" "$work/demo.kba" 2> "$work/stderr" &
pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1) || true
[ -n "$wid" ] || fail "no window appeared"
sleep 3
import -window "$wid" "$work/shot1.png"
sleep 0.5
import -window "$wid" "$work/shot2.png"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

# The x of the Don pixels along the lane's middle row, right of the mark.
dons() {
  convert "$1" -crop 512x1+0+192 +repage txt:- | grep -i '#E8402C' | cut -d, -f1 |
    awk '$1 > 100 { print }'
}
first1=$(dons "$work/shot1.png" | head -1)
first2=$(dons "$work/shot2.png" | head -1)
[ -n "$first1" ] && [ -n "$first2" ] || fail "no notes on the lane (${first1:-none}, ${first2:-none})"
count1=$(dons "$work/shot1.png" | wc -l)
[ "$count1" -gt 40 ] || fail "only $count1 note pixels on the lane"
# Notes one beat apart (128 pixels) move 128 pixels a second toward the mark: half a second
# later every note stands further left, so the set of positions changed.
pos1=$(dons "$work/shot1.png" | tr '\n' ' ')
pos2=$(dons "$work/shot2.png" | tr '\n' ' ')
[ "$pos1" != "$pos2" ] || fail "the notes did not move"
echo "PASS (first note at $first1, then $first2)"
