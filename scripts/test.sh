#!/bin/sh
# Installs what is missing, builds with AddressSanitizer and UBSan, and runs every test,
# the real-window ones under a virtual X server.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-test"
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKB_SANITIZE=ON -DKB_WINDOW_TESTS=ON -DKB_WERROR=ON \
  > /dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0

# A virtual X server for the real-window tests; the others run on SDL's dummy drivers.
display=":$(( ( $$ % 400 ) + 100 ))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > "$build/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 50); do
  DISPLAY="$display" xdpyinfo > /dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY="$display" ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
