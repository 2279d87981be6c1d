#!/usr/bin/env bash
# Runs a command with an X display (Xvfb) and a PulseAudio daemon that has a null sink,
# starting each only when none is already there, and stops what it started.
set -uo pipefail
started_pulse=0
made_x11_folder=0
runtime=$(mktemp -d /tmp/qx-test-runtime.XXXXXX)
cleanup() {
  if [ "$started_pulse" = 1 ]; then
    # --kill only asks the daemon to end: it keeps writing into its runtime folder (its socket,
    # its pid file) until it has, and a folder removed meanwhile is left half removed. So it is
    # waited for, a bounded while, by the pid it wrote; one that does not end is killed.
    pid=$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null || true)
    pulseaudio --kill >/dev/null 2>&1 || true
    if [ -n "$pid" ]; then
      end_by=$((SECONDS + 10))
      while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end_by" ]; do sleep 0.1; done
      if kill -0 "$pid" 2>/dev/null; then
        echo "note: the PulseAudio daemon (pid $pid) did not end when asked; killing it" >&2
        kill -KILL "$pid" 2>/dev/null || true
        end_by=$((SECONDS + 5))
        while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end_by" ]; do sleep 0.1; done
      fi
    fi
  fi
  rm -rf "$runtime"
  if [ "$made_x11_folder" = 1 ]; then rmdir /tmp/.X11-unix 2>/dev/null || true; fi
  if [ -e "$runtime" ]; then echo "note: $runtime could not be removed whole" >&2; fi
}
trap cleanup EXIT

chmod 700 "$runtime"
# Without a runtime folder of the caller's, the sound library makes one of its own under /tmp
# and links it from the home (~/.config/pulse), even for a look that finds no server, and
# neither would go with the run: so the look, and the daemon, use this run's folder instead.
if command -v pulseaudio >/dev/null 2>&1 \
    && ! XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$runtime} pactl info >/dev/null 2>&1; then
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$runtime}
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # The daemon's state folder and the cookie that it and its clients share are kept in the
  # home otherwise.
  export PULSE_STATE_PATH=$runtime/pulse-state PULSE_COOKIE=$runtime/pulse-cookie
  # Real-time IO threads where the system allows them, so that a busy machine does not
  # starve the sinks of the audio tests; elsewhere the daemon runs as usual.
  if pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit --system=false \
       --realtime=yes --high-priority=yes \
       --log-target=stderr -n \
       --load="module-null-sink sink_name=qx_null" \
       --load="module-native-protocol-unix auth-cookie=$PULSE_COOKIE" >/dev/null 2>&1; then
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
  # The display's socket folder is made by the first X server of a machine and stays after it:
  # one this run made goes with it, unless another server has put its socket there meanwhile.
  [ -e /tmp/.X11-unix ] || made_x11_folder=1
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
else
  "$@"
fi
