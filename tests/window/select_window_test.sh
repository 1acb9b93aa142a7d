#!/bin/sh
# The built program in a real window with the starter config.ini and no argument: it lands on
# the select screen listing a genre, the arrow keys move through it, the decide key opens the
# course rows, and Escape ends the program; a timed start ends on the first select frame.
# Usage: select_window_test.sh KORINBO STARTER_CONFIG WORK_DIR
set -eu
korinbo="$1"
starter="$2"
work="$3"
# A failed check stops the program too, or CTest waits on it until its time-out.
pid=""
fail() {
  echo "FAIL: $*"
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
cp -r "$(dirname "$korinbo")" "$work/program"
program="$work/program/korinbo"
rm -f "$work/program/keyconf.ini"
cp "$starter" "$work/program/config.ini"
demo="$work/program/Demo"
mkdir -p "$demo"
printf '[Genre]\nGenreName=Demo\nGenreColor=#3050A0\nFontColor=#FFFFFF\n' > "$demo/genre.ini"
for i in 1 2 3; do
  printf 'TITLE:Song %s\nBPM:120\nCOURSE:Easy\nLEVEL:%s\n#START\n1010,\n#END\nCOURSE:Oni\nLEVEL:7\n#START\n1111,\n#END\n' \
    "$i" "$i" > "$demo/song$i.kba"
done
export SDL_VIDEODRIVER=x11 KORINBO_NO_DIALOGS=1

"$program" 2> "$work/stderr" &
pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --pid $pid 2>/dev/null | head -1) || true
[ -n "$wid" ] || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] || fail "client is ${WIDTH}x${HEIGHT}"
shot() {
  sleep 0.6
  import -window "$wid" "$work/$1.png"
}
# Blue genre bars: pixels whose blue clearly beats red.
blue() {
  convert "$work/$1.png" -fx 'b > r + 0.2 ? 1 : 0' -format "%[fx:mean*w*h]" info:
}
# The select screen follows the song list, which a loaded machine builds slowly.
for _ in $(seq 30); do
  shot closed
  [ "$(blue closed | cut -d. -f1)" -gt 1000 ] && break
done
[ "$(blue closed | cut -d. -f1)" -gt 1000 ] || fail "no genre bar on the select screen"
xdotool key --window "$wid" space
shot open
xdotool key --window "$wid" Down
shot moved
cmp -s "$work/open.png" "$work/moved.png" && fail "Down did not move the cursor"
xdotool key --window "$wid" space
shot courses
cmp -s "$work/moved.png" "$work/courses.png" && fail "the decide key showed no course choice"
# Both cursor keys cancel the choice; Escape then ends the program.
xdotool keydown --window "$wid" Up keydown --window "$wid" Down
sleep 0.2
xdotool keyup --window "$wid" Up keyup --window "$wid" Down
sleep 0.2
xdotool key --window "$wid" Escape
timeout 10 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || fail "Escape did not end it"
status=0
wait $pid || status=$?
[ "$status" = 0 ] || fail "exit status $status: $(cat "$work/stderr")"
grep -aq '^SortMode=0' "$work/program/config.ini" || fail "SortMode not written back"
# Timing a start: the program ends by itself once the select screen's first frame is shown,
# telling how long after its start that was.
status=0
KORINBO_QUIT_AFTER_FIRST_SELECT_FRAME=1 timeout 60 "$program" 2> "$work/stderr-timed" || status=$?
[ "$status" = 0 ] || fail "timed start: exit status $status: $(cat "$work/stderr-timed")"
grep -aqE '^korinbo: the first select frame was shown [0-9]+\.[0-9] ms after the start$' \
  "$work/stderr-timed" || fail "no timing line: $(cat "$work/stderr-timed")"
echo "PASS"
