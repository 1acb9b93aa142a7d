#!/bin/sh
# The built program in a real window: started with a file that is not a chart, it opens its
# window with the right title and size, shows the wait screen, reports the file and exits with
# status 1;
# asked to close during the wait screen, it exits at once.
# Usage: startup_window_test.sh KORINBO X_WINDOW_HELPER WORK_DIR
set -eu
korinbo="$1"
helper="$2"
work="$3"
fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cp -r "$(dirname "$korinbo")" "$work/program"
program="$work/program/korinbo"
rm -f "$work/program/config.ini" "$work/program/keyconf.ini"
printf 'not a chart\n' > "$work/notes.txt"
export SDL_VIDEODRIVER=x11 KORINBO_NO_DIALOGS=1

find_window() {
  timeout 10 xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -1
}

# 1. Title, size, the wait screen, the message and a clean exit.
KORINBO_HOLD_WAIT_SCREEN_MS=2500 "$program" "$work/notes.txt" 2> "$work/stderr1" &
pid=$!
wid=$(find_window $pid) || true
[ -n "$wid" ] || fail "no window appeared"
title=$(xdotool getwindowname "$wid")
[ "$title" = "Korinbo Ver.2.92" ] || fail "title is '$title'"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 512 ] && [ "$HEIGHT" = 48 ] || fail "client is ${WIDTH}x${HEIGHT}"
sleep 0.5
import -window "$wid" "$work/wait.png"
# Near-white text in the top-left corner, nothing lit beyond it.
lit=$(convert "$work/wait.png" -crop 160x20+0+0 +repage -colorspace Gray -threshold 70% \
      -format "%[fx:mean*w*h]" info:)
rest=$(convert "$work/wait.png" -crop 300x48+200+0 +repage -colorspace Gray -threshold 70% \
       -format "%[fx:mean*w*h]" info:)
[ "${lit%.*}" -gt 40 ] || fail "no wait-screen text ($lit pixels)"
[ "${rest%.*}" -eq 0 ] || fail "pixels lit outside the text ($rest)"
status=0
timeout 20 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || fail "did not exit"
wait $pid || status=$?
# A named file that is no chart ends the program as a failure.
[ "$status" = 1 ] || fail "exit status $status"
grep -q '^\[options\]' "$work/program/config.ini" || fail "config.ini not written"
grep -q 'L_KaP1=68' "$work/program/keyconf.ini" || fail "keyconf.ini not written"
# The reader's message, with the file as its caption.
grep -q "notes.txt: 譜面データ（.kbaまたは.kbf形式）を指定してください" "$work/stderr1" ||
  fail "message not on stderr: $(cat "$work/stderr1")"

# 2. Closing the window during the wait screen ends the program without running a stage.
start=$(date +%s%N)
KORINBO_HOLD_WAIT_SCREEN_MS=20000 "$program" "$work/notes.txt" 2> "$work/stderr2" &
pid=$!
wid=$(find_window $pid) || true
[ -n "$wid" ] || fail "no window appeared (2)"
"$helper" close "$wid"
timeout 10 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || fail "close ignored"
wait $pid || fail "exit status after close"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed" -lt 10000 ] || fail "took ${elapsed} ms to close"

# 3. Full screen: a border-less window over the whole display.
sed -i 's/^FullScreen=0/FullScreen=1/' "$work/program/config.ini"
KORINBO_HOLD_WAIT_SCREEN_MS=2500 "$program" "$work/notes.txt" 2> "$work/stderr3" &
pid=$!
wid=$(find_window $pid) || true
[ -n "$wid" ] || fail "no full-screen window appeared"
eval "$(xdotool getwindowgeometry --shell "$wid")"
root=$(xdotool getdisplaygeometry)
[ "$WIDTH $HEIGHT" = "$root" ] || fail "full screen is ${WIDTH}x${HEIGHT}, display $root"
[ "$X" = 0 ] && [ "$Y" = 0 ] || fail "full screen at $X,$Y"
timeout 20 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || fail "did not exit (3)"
status=0
wait $pid || status=$?
[ "$status" = 1 ] || fail "exit status (3) $status"
echo "PASS"
