#!/bin/sh
# Installs what is missing, builds Korinbo (Release) and starts it with the given arguments.
# Usage: scripts/play.sh [CHART]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DKB_TESTS=OFF > /dev/null
cmake --build "$root/build-release" -j"$(nproc)" --target korinbo
exec "$root/build-release/korinbo/korinbo" "$@"
