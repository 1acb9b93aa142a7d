#!/bin/bash
# Builds the fuzz targets with clang (AddressSanitizer, UBSan, libFuzzer) and runs each for
# SECONDS seconds (default 600) on a seed corpus: tests/data/chart/seeds for the chart
# readers, the files of make_wav_seeds.py for the WAV reader, those of make_gfx_seeds.py for
# the image, blitter and skin-settings targets, those of make_ogg_seeds.py (oggenc) for the
# Ogg loader.
# Usage: fuzz/run_fuzz.sh [SECONDS] [target ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
build=$root/build-fuzz-clang
# No allocation stacks: collecting them on every malloc slows the chart targets. The Ogg
# target keeps a few frames, so that a leak inside libvorbisfile is known by its library
# (fuzz/lsan.supp).
asan=${ASAN_OPTIONS:+:$ASAN_OPTIONS}
lsan=suppressions=$root/fuzz/lsan.supp:print_suppressions=0
export LSAN_OPTIONS=$lsan${LSAN_OPTIONS:+:$LSAN_OPTIONS}
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_SANITIZE=ON -DKB_FUZZ=ON -DKB_TESTS=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(chart_fuzz chart_dump_fuzz chart_header_fuzz chart_course_fuzz chart_highscore_fuzz
           audio_wav_fuzz audio_ogg_fuzz gfx_image_fuzz gfx_blit_fuzz skin_settings_fuzz)
fi
cmake --build "$build" -j4 --target "${targets[@]}"
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  case $target in
    chart_*) cp -n "$root"/tests/data/chart/seeds/* "$corpus"/ 2>/dev/null || true ;;
    audio_wav_fuzz) python3 "$root/fuzz/make_wav_seeds.py" "$corpus" ;;
    audio_ogg_fuzz) python3 "$root/fuzz/make_ogg_seeds.py" "$corpus" ;;
    gfx_image_fuzz | gfx_blit_fuzz) mkdir -p "$corpus.settings" && python3 "$root/fuzz/make_gfx_seeds.py" "$corpus" "$corpus.settings" ;;
    skin_settings_fuzz) mkdir -p "$corpus.images" && python3 "$root/fuzz/make_gfx_seeds.py" "$corpus.images" "$corpus" ;;
  esac
  echo "== $target: ${seconds}s"
  # The chart targets take the dictionary of the chart words. Their inputs grow from short to
  # max_len as libFuzzer's length control lets them: most of the reader's branches are reached
  # by short charts, and a run that starts at 64 KiB runs at a third of the speed from its
  # first input on.
  dict=()
  case $target in
    chart_fuzz | chart_dump_fuzz) dict=(-dict="$root/fuzz/chart.dict") ;;
  esac
  context=0
  if [ "$target" = audio_ogg_fuzz ]; then context=8; fi
  # A settings file reaches each of its readers' branches line by line: a kilobyte holds
  # dozens of lines, and longer inputs only slow the run by indexing more of them.
  max_len=65536
  if [ "$target" = skin_settings_fuzz ]; then max_len=1024; fi
  ASAN_OPTIONS=malloc_context_size=$context$asan "$build/fuzz/$target" \
    -max_total_time="$seconds" -max_len=$max_len -timeout=10 -print_final_stats=1 "${dict[@]}" \
    "$corpus" 2>&1 | tail -n 12
done
