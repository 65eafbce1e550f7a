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

# A virtual screen for the interface tests. The server picks a free display
# number itself and says which, so that runs side by side never share one.
if [ -z "${DISPLAY:-}" ] || [ "${CI:-}" = "true" ]; then
  display_file="$build/xvfb.display"
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$display_file" >"$build/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "Xvfb did not start:"; cat "$build/xvfb.log"; exit 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
fi

# Real-time audio devices without a sound card: JACK's dummy back end, a few
# servers side by side. The tests that open the audio device manager each take
# one server for their whole run (CTest's resource "jack", see
# cmake/TestLocks.cmake.in and scripts/run-test.sh): Debian 12's libjack can
# deadlock a client that closes while another client of the same server opens
# or closes, and clients of different servers never meet.
export JACK_NO_AUDIO_RESERVATION=1
jack_base="tenorfield-test-$$"
jack_servers="${TF_JACK_SERVERS:-2}"
jack_ids=""
for i in $(seq 0 $((jack_servers - 1))); do
  jackd --no-realtime -n "$jack_base-$i" -d dummy -r 48000 -p 256 >"$build/jackd-$i.log" 2>&1 &
  jack_pid=$!
  # Tests start only once the server answers its clients. JACK allows only a
  # few servers on a machine (and counts those that were killed): when a
  # second one cannot start, the tests share the ones that did.
  started=0
  for _ in $(seq 300); do
    kill -0 "$jack_pid" 2>/dev/null || break
    if [ "$(jack_wait -s "$jack_base-$i" -c 2>"$build/jack_wait-$i.log")" = running ]; then started=1; break; fi
    sleep 0.1
  done
  if [ "$started" = 0 ]; then
    kill "$jack_pid" 2>/dev/null || true
    if [ "$i" = 0 ]; then
      echo "JACK did not start:"; cat "$build/jackd-$i.log" "$build/jack_wait-$i.log"; exit 1
    fi
    echo "Only $i JACK server(s) could start:"; head -3 "$build/jackd-$i.log"
    break
  fi
  pids+=($jack_pid)
  jack_ids+="${jack_ids:+,}{\"id\":\"$i\",\"slots\":1}"
done
resources="$build/test-resources.json"
printf '{"version":{"major":1,"minor":0},"local":[{"jack":[%s]}]}\n' "$jack_ids" >"$resources"
export TF_JACK_SERVER_BASE="$jack_base"
# A test program run outside CTest talks to the first server.
export JACK_DEFAULT_SERVER="$jack_base-0"
export TF_JACK_SERVER="$jack_base-0"

cd "$build"
# Most tests wait on a device, a display or a timer rather than the processor, so
# more run at once than there are cores. Those that must not overlap take turns:
# windows on the one display by resource lock, JACK's clients by server.
tf_stage "${TF_STAGE_NAME:-tests}" ctest --output-on-failure --resource-spec-file "$resources" \
  --parallel "${TF_TEST_JOBS:-$(( $(nproc) * 2 ))}" "$@"
