#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest under a virtual display
# and a PulseAudio daemon with a null sink. Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${QX_TEST_BUILD_DIR:-$root/build-tests}
"$root/scripts/install-deps.sh" --tests
"$root/scripts/build.sh" "$build" Check -DQX_BUILD_BENCHMARKS=OFF "$@"
exec "$root/scripts/with-test-services.sh" \
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600
