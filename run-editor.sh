#!/usr/bin/env bash
# Installs what is missing, builds and starts the editor.
set -euo pipefail
# Help only as the first argument: later ones go to the editor as they are, a -h or --help among them.
case ${1-} in
  -h|--help)
    cat <<'EOF'
Usage: ./run-editor.sh [arguments...]
       ./run-editor.sh -h|--help

Installs the Debian packages the editor needs where they are missing (with sudo unless run as
root), builds it in build/ (build type Release) and starts it. Arguments go to the editor, a
-h or --help after the first among them.

Environment:
  QX_BUILD_DIR                the build folder (default: build/ beside this script)
  CMAKE_BUILD_PARALLEL_LEVEL  jobs the build runs at once (default: one a processor)
  LANGUAGE                    ja for the editor in Japanese, en in English (default: the desktop's)
EOF
    exit 0
    ;;
esac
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
