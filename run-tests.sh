#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest under a virtual display
# and a PulseAudio daemon with a null sink.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh" --tests
"$root/scripts/build.sh" "$@"
exec "$root/scripts/with-test-services.sh" \
  ctest --test-dir "${QX_BUILD_DIR:-$root/build}" --output-on-failure -j"$(nproc)" --timeout 600
