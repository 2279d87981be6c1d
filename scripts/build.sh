#!/usr/bin/env bash
# Configures and builds the tree in build/ (or $QX_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QX_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${QX_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" -- -j"$(nproc)"
