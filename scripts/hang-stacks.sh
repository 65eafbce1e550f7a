#!/usr/bin/env bash
# Prints where a hung test waits: every program of the build's bin folder that
# has run longer than a limit gets its threads' stacks written to
# BUILD/hang-stacks/PID.txt and to stderr, once. CTest's time-out kills a hung
# test and keeps only what it printed, which rarely names the wait.
# Runs beside CTest until it is killed.
# Usage: hang-stacks.sh BUILD_DIR SECONDS
set -uo pipefail
build="$1"
limit="$2"
command -v gdb >/dev/null || exit 0
out="$build/hang-stacks"
mkdir -p "$out"
# Killed, it takes its pause with it, so that nothing holds the output open.
trap 'kill $(jobs -p) 2>/dev/null; exit 0' TERM INT
while :; do
  sleep 20 &
  wait $!
  for exe in /proc/[0-9]*/exe; do
    pid="${exe#/proc/}"
    pid="${pid%/exe}"
    path="$(readlink "$exe" 2>/dev/null)" || continue
    case "$path" in "$build"/bin/*) ;; *) continue ;; esac
    [ -e "$out/$pid.txt" ] && continue
    age="$(ps -o etimes= -p "$pid" 2>/dev/null | tr -d ' ')"
    [ -n "$age" ] && [ "$age" -gt "$limit" ] || continue
    {
      echo "== hung? $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)has run ${age} s; its threads:"
      timeout 120 gdb -batch -nx -p "$pid" -ex 'set pagination off' -ex 'thread apply all bt' 2>&1
    } >"$out/$pid.txt"
    cat "$out/$pid.txt" >&2
  done
done
