#!/usr/bin/env bash
# Runs a command with an X display (Xvfb) and a PulseAudio daemon that has a null sink,
# starting each only when none is already there, and stops what it started.
set -uo pipefail
started_pulse=0
runtime=$(mktemp -d /tmp/qx-test-runtime.XXXXXX)
cleanup() {
  if [ "$started_pulse" = 1 ]; then pulseaudio --kill >/dev/null 2>&1 || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT

if command -v pulseaudio >/dev/null 2>&1 && ! pactl info >/dev/null 2>&1; then
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$runtime}
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # Real-time IO threads where the system allows them, so that a busy machine does not
  # starve the sinks of the audio tests; elsewhere the daemon runs as usual.
  if pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit --system=false \
       --realtime=yes --high-priority=yes \
       --log-target=stderr -n \
       --load="module-null-sink sink_name=qx_null" \
       --load="module-native-protocol-unix" >/dev/null 2>&1; then
    started_pulse=1
    # Until it answers; the deadline only ends a daemon that never does (on a loaded machine
    # each pactl alone may take a while).
    answer_by=$((SECONDS + 60))
    until pactl info >/dev/null 2>&1 || [ "$SECONDS" -ge "$answer_by" ]; do sleep 0.1; done
    pactl set-default-sink qx_null >/dev/null 2>&1 || true
  else
    echo "note: PulseAudio could not be started; audio tests will skip (under run-tests.sh, fail)" >&2
  fi
fi

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  # -noreset: by default the server resets whenever its last client leaves, and a connection
  # being made meanwhile is dropped ("cannot open display"). With the tests' programs coming and
  # going in parallel that happens now and then, and every reset also costs the next clients
  # a wait while the server starts over. What a test leaves on the server stays there instead,
  # such as a key its xdotool left held down: the tests release those before they start
  # (Tests/Support/release_input.py).
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
else
  "$@"
fi
