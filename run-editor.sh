#!/usr/bin/env bash
# Installs what is missing, builds and starts the editor.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${QX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build" Release -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCHMARKS=OFF
exe=$build/qx410tr-editor
if [ ! -x "$exe" ]; then
  echo "The build did not make $exe." >&2
  exit 1
fi
exec "$exe" "$@"
