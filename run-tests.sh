#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest under a virtual display
# and a PulseAudio daemon with a null sink. Extra arguments go to cmake. It builds with
# CMAKE_BUILD_PARALLEL_LEVEL jobs and runs CTEST_PARALLEL_LEVEL tests at once where they are set,
# else one a processor.
#
# Everything the tests need is installed and started here, so QX_TESTS_MUST_RUN=1 tells them a
# missing display, tool, sound server or mount is a fault: such a test fails with its reason
# instead of skipping (run by hand, without the variable, it skips). Only a recording's check
# that the machine's load spoiled, and the swapped-card checks on a kernel that gives a freed
# mount id again (before 6.8), still skip, saying so; ctest lists them as not run.
#
# The tests mount small tmpfs volumes. Each test program enters a mount namespace of its own as
# it starts (Tests/Support/OwnMountNamespace.cpp), so that a test's mounts go with it however it
# ends and no other test sees them; here, one that cannot fails. The run as a whole is in one
# more, for what else it starts; as a user other than root that one comes with a user namespace in
# which the user stands for root, which is what lets the tests make theirs and mount.
set -euo pipefail
for argument in "$@"; do
  case $argument in
    -h|--help)
      cat <<'EOF'
Usage: ./run-tests.sh [cmake arguments...]

Installs the Debian packages the build and the tests need where they are missing (with sudo
unless run as root), builds the tests in build-tests/ (build type Check) and runs every test
through ctest, under a virtual display (Xvfb) and a PulseAudio daemon with a null sink, which it
starts and stops. It tells the tests that every need is there (QX_TESTS_MUST_RUN=1): a test that
finds a display, a tool, the sound server or the right to mount missing fails, saying what.

Arguments go to cmake as it configures the build, e.g.
  ./run-tests.sh -DQX_SANITIZE=ON

Environment:
  QX_TEST_BUILD_DIR           the build folder (default: build-tests/ beside this script)
  CMAKE_BUILD_PARALLEL_LEVEL  jobs the build runs at once (default: one a processor)
  CTEST_PARALLEL_LEVEL        tests run at once (default: one a processor)
  DISPLAY                     a display to run the tests on instead of a virtual one
EOF
      exit 0
      ;;
  esac
done
root=$(cd "$(dirname "$0")" && pwd)
build=${QX_TEST_BUILD_DIR:-$root/build-tests}
"$root/scripts/install-deps.sh" --tests
"$root/scripts/build.sh" "$build" Check -DQX_BUILD_BENCHMARKS=OFF "$@"

namespace=(unshare --mount --propagation private --)
if [ "$(id -u)" -ne 0 ]; then
  namespace=(unshare --map-root-user --mount --propagation private --)
fi
if ! "${namespace[@]}" true 2>/dev/null; then
  echo "note: the tests get no mount namespace of their own here (${namespace[*]} is refused)," \
       "so every test program will fail: run as root, or allow unprivileged user namespaces" >&2
  namespace=()
fi

# The tests' temporary folder, which each test program covers with a tmpfs of its own: what a test
# leaves there, a test killed at its timeout included, goes with it. Not TMPDIR itself, nor /tmp,
# where the display and the sound server started here keep files the tests must see.
QX_TEST_TMPDIR=$(mktemp -d "${TMPDIR:-/tmp}/qx-tests.XXXXXX")
trap 'rm -rf "$QX_TEST_TMPDIR"' EXIT
export QX_TEST_TMPDIR QX_TESTS_MUST_RUN=1
"$root/scripts/with-test-services.sh" "${namespace[@]}" \
  ctest --test-dir "$build" --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 600
