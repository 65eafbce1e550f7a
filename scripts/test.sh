#!/usr/bin/env bash
# Builds everything and runs every test: installs what is missing, starts a
# virtual X display (Xvfb) and JACK's dummy audio back end for the tests that
# need a screen or a real-time audio device, then runs CTest.
# Arguments go to ctest (for example -R SString or -L OVFC).
# TF_NO_BUILD=1 runs what is built; TF_STAGE_NAME names the timed stage
# (default "tests"); TF_TEST_JOBS sets how many tests run at once.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TF_BUILD_DIR:-$root/build}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
source "$root/scripts/stage.sh"

if [ "${TF_NO_BUILD:-0}" != "1" ]; then
  bash "$root/scripts/build.sh"
fi

# Tests never touch the user's own settings or sound card: they get a home of
# their own, in which ALSA's default device is the null device.
test_home="$build/test-home"
rm -rf "$test_home"
mkdir -p "$test_home/.config" "$test_home/.local/share" "$test_home/.cache" "$test_home/runtime"
chmod 700 "$test_home/runtime"
cat > "$test_home/.asoundrc" <<'ASOUND'
pcm.!default { type null }
ctl.!default { type hw card 0 }
ASOUND
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export HOME="$test_home"
export XDG_CONFIG_HOME="$test_home/.config"
export XDG_DATA_HOME="$test_home/.local/share"
export XDG_CACHE_HOME="$test_home/.cache"
export XDG_RUNTIME_DIR="$test_home/runtime"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# Starts an Xvfb screen whose display number goes to $xvfb_display. The server
# picks a free number itself and says which, so that runs side by side never
# share one. On a loaded machine it can take tens of seconds to say it: it is
# given a minute.
start_xvfb() {
  local file="$build/$1.display" log="$build/$1.log"
  rm -f "$file"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$file" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 600); do [ -s "$file" ] && break; sleep 0.1; done
  [ -s "$file" ] || { echo "Xvfb did not start:"; cat "$log"; exit 1; }
  xvfb_display=":$(tr -d '[:space:]' <"$file")"
}
# A virtual screen for the interface tests.
if [ -z "${DISPLAY:-}" ] || [ "${CI:-}" = "true" ]; then
  start_xvfb xvfb
  export DISPLAY="$xvfb_display"
fi
# A second one for the tests that are no window tests but may still show a
# window in passing (cmake/TestLocks.cmake.in): it cannot take the keyboard
# from a window test on the first.
start_xvfb xvfb-side
export TF_SIDE_DISPLAY="$xvfb_display"

# A real-time audio device without a sound card: JACK's dummy back end. On a
# loaded machine without real-time scheduling a client may answer late: the
# server waits up to 5 s for it (instead of 0.5 s) and never drops it.
export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER="tenorfield-test-$$"
jackd --no-realtime -t 5000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$build/jackd.log" 2>&1 &
pids+=($!)
export TF_JACK_SERVER="$JACK_DEFAULT_SERVER"
# Tests start only once the server answers its clients.
if ! jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 30 >"$build/jack_wait.log" 2>&1; then
  echo "JACK did not start:"; cat "$build/jackd.log" "$build/jack_wait.log"; exit 1
fi

# A test that hangs until CTest's time-out has the stacks of its threads printed
# after seven minutes: the slowest suite takes well under one, also under the
# sanitizers on two cores.
bash "$root/scripts/hang-stacks.sh" "$build" "${TF_HANG_SECONDS:-420}" &
pids+=($!)

cd "$build"
# Most tests wait on a device, a display or a timer rather than the processor, so
# more run at once than there are cores. Those that must not overlap (windows on
# the one display, clients of the one JACK server) take turns by resource lock.
tf_stage "${TF_STAGE_NAME:-tests}" ctest --output-on-failure --parallel "${TF_TEST_JOBS:-$(( $(nproc) * 2 ))}" "$@"
