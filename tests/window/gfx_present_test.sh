#!/bin/sh
# Shows a drawn frame in a real window on $DISPLAY, 1:1 (512 wide) and stretched (1024 wide),
# and checks a screenshot of the root window at the places the frame puts its colours.
# Usage: gfx_present_test.sh <present_demo binary>
set -u
demo="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

pixel() {  # pixel <png> <x> <y> -> "r,g,b" in 0..255
  convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)],%[fx:int(255*p{'"$2"','"$3"'}.g)],%[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}
region_max() {  # region_max <png> <w> <h> <x> <y> -> brightest red value 0..255
  convert "$1" -crop "$2x$3+$4+$5" +repage -format '%[fx:int(255*maxima.r)]' info:
}
expect() {  # expect <what> <actual> <wanted>
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: got $2, want $3"
    status=1
  else
    echo "ok   $1: $2"
  fi
}
near() {  # near <what> <actual r,g,b> <wanted r,g,b>: each channel within 2
  if ! echo "$2 $3" | awk -F'[ ,]' '{for(i=1;i<=3;i++){d=$i-$(i+3); if(d<0)d=-d; if(d>2) exit 1}}'; then
    echo "FAIL $1: got $2, want $3"
    status=1
  else
    echo "ok   $1: $2"
  fi
}

for width in 512 1024; do
  s=$((width / 512))
  out="$work/out$width"
  SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
    "$demo" "$width" 30 >"$out" 2>"$work/err$width" &
  pid=$!
  i=0
  while ! grep -q ready "$out" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 $pid 2>/dev/null; then
      echo "FAIL $width: the demo did not show its frame"; cat "$work/err$width"; kill $pid 2>/dev/null
      exit 1
    fi
    sleep 0.1
  done
  wid=$(timeout 10 xdotool search --sync --pid $pid | head -1)
  if [ -z "$wid" ]; then echo "FAIL $width: window not found"; kill $pid; exit 1; fi
  sleep 0.5  # let the server finish the expose before the shot
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  shot="$work/shot$width.png"
  import -window root "$shot"
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  expect "$width window size" "${WIDTH}x${HEIGHT}" "${width}x$((384 * s))"
  at() { pixel "$shot" $((X + $1 * s + s / 2)) $((Y + $2 * s + s / 2)); }
  expect "$width opaque red sprite" "$(at 64 64)" "255,0,0"
  expect "$width red sprite's left edge" "$(at 32 32)" "255,0,0"
  expect "$width black left of it" "$(at 31 32)" "0,0,0"
  near "$width half green over blue" "$(at 160 64)" "0,127,126"
  expect "$width doubled yellow sprite" "$(at 319 95)" "255,255,0"
  expect "$width black right of it" "$(at 320 95)" "0,0,0"
  expect "$width black background" "$(at 400 300)" "0,0,0"
  text=$(region_max "$shot" $((200 * s)) $((28 * s)) $((X + 32 * s)) $((Y + 200 * s)))
  if [ "$text" -lt 200 ]; then echo "FAIL $width: no text at (32, 200), brightest $text"; status=1
  else echo "ok   $width text drawn at (32, 200): brightest $text"; fi
  above=$(region_max "$shot" $((200 * s)) $((60 * s)) $((X + 32 * s)) $((Y + 120 * s)))
  expect "$width nothing drawn above the text" "$above" "0"
done
exit $status
