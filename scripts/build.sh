#!/usr/bin/env bash
# Configures and builds the tree. Usage: build.sh <build dir> <build type> [cmake arguments...]
# Builds with CMAKE_BUILD_PARALLEL_LEVEL jobs where it is set, else one a processor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
type=$2
shift 2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
