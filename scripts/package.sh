#!/bin/sh
# Installs what is missing, builds the Release program with its icon and man page, and makes
# the Debian package (build-release/korinbo_<version>_<arch>.deb).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --package
cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DKB_TESTS=OFF > /dev/null
cmake --build "$root/build-release" -j"$(nproc)"
cd "$root/build-release" && cpack -G DEB > cpack.log 2>&1 || { cat cpack.log; exit 1; }
ls "$root"/build-release/korinbo_*.deb
