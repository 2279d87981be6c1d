#!/usr/bin/env bash
# Configures and builds the tree. Usage: build.sh <build dir> <build type> [cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
type=$2
shift 2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$build" -- -j"$(nproc)"
