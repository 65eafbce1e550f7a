#!/usr/bin/env bash
# scripts/fuzz.sh [seconds]
#
# Builds every fuzz target (each fuzz/<name>_fuzz.cpp) with clang into
# build-fuzz/ (or $TF_BUILD_DIR), runs them side by side for the given time
# (60 seconds unless told), merges what each found into fuzz/corpus/<name>/
# (minimised with libFuzzer's -merge=1), and prints a table of
# executions, coverage and findings per target. Crashing inputs are kept under
# <build>/fuzz-runs/<name>/findings/, the full output in <build>/fuzz-runs/<name>.log.
#
# Each target's flags come from fuzz/<name>.options, one "flag=value" a line
# (passed to libFuzzer as -flag=value); "dict=" names files of fuzz/dict/, which
# are joined into the target's dictionary.
#
# Environment:
#   TF_FUZZ_JOBS     fuzzers running at once (default: all targets)
#   TF_FUZZ_RUNS     stop each target after this many executions (default: no limit)
#   TF_FUZZ_WORKERS  fuzzers per target, e.g. "project_file=3 settings=2" (default: 1
#                    each); a target's workers share its new inputs, and count as one
#                    job each against TF_FUZZ_JOBS
#   TF_FUZZ_TARGETS  names of the targets to run, separated by spaces (default: all)
#   TF_FUZZ_NO_BUILD 1 to run what is built without building first
#   TF_JOBS, TF_SKIP_DEPS, TF_BUILD_DIR as for scripts/build.sh
# Exits with 1 when any target found something.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TF_BUILD_DIR:-$root/build-fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: $0 [seconds]" >&2
  exit 2
fi

# The targets are what the fuzz folder holds, found the way its CMakeLists.txt finds them.
names=()
for src in "$root"/fuzz/*_fuzz.cpp; do
  name="$(basename "$src" _fuzz.cpp)"
  if [ -n "${TF_FUZZ_TARGETS:-}" ] && [[ " $TF_FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  names+=("$name")
done
if [ ${#names[@]} -eq 0 ]; then
  echo "no fuzz targets" >&2
  exit 2
fi

if [ "${TF_FUZZ_NO_BUILD:-0}" != "1" ]; then
  targets=""
  for name in "${names[@]}"; do targets+="${name}_fuzz "; done
  TF_BUILD_DIR="$build" TF_BUILD_TARGETS="$targets" bash "$root/scripts/build.sh" \
    -DTF_FUZZ=ON -DTF_TESTS=OFF -DTF_BENCHMARKS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi

runs="$build/fuzz-runs"
mkdir -p "$runs"
# The harnesses write their inputs to files below TMPDIR: on a memory file system
# (where syncing a file costs nothing) that runs ten times as fast.
scratch_base="$runs"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_base=/dev/shm; fi
scratch="$(mktemp -d "$scratch_base/tf-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
# Undefined behaviour is fatal in this build; have it say where it happened.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Freed memory is held back from reuse (to catch its use) up to 16 MB rather than
# ASan's 256 MB: far more than one input frees before it is done with its blocks,
# and the targets that allocate much (SQLite, XML) run a third faster without the
# fresh pages a large quarantine makes every allocation touch.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16}"

# How many fuzzers run the given target (TF_FUZZ_WORKERS).
workers_of() {
  local entry
  for entry in ${TF_FUZZ_WORKERS:-}; do
    if [ "${entry%%=*}" = "$1" ] && [[ "${entry#*=}" =~ ^[1-9][0-9]*$ ]]; then
      echo "${entry#*=}"
      return
    fi
  done
  echo 1
}

# Prints the libFuzzer flags of one target, one a line.
flags_of() {
  local name="$1" work="$2" options="$root/fuzz/$1.options" line key value dict
  [ -f "$options" ] || return 0
  while IFS= read -r line || [ -n "$line" ]; do
    line="${line%%#*}"
    line="$(sed 's/^[[:space:]]*//;s/[[:space:]]*$//' <<<"$line")"
    [ -n "$line" ] || continue
    key="${line%%=*}"
    value="${line#*=}"
    if [ "$key" = dict ]; then
      dict="$work/$name.dict"
      : >"$dict"
      for f in $value; do cat "$root/fuzz/dict/$f" >>"$dict"; done
      echo "-dict=$dict"
    else
      echo "-$key=$value"
    fi
  done <"$options"
}

# Fuzzes one target, then rebuilds its corpus: the named inputs (seeds and
# regression inputs) stay as they are; of the inputs named by their SHA-1 (what
# libFuzzer found, earlier and now) only those that add coverage to the named
# ones and to each other are kept.
run_one() {
  local name="$1" work="$runs/$1" corpus="$root/fuzz/corpus/$1" bin="$build/bin/$1_fuzz"
  local temp="$scratch/$1"
  mkdir -p "$temp/new" "$temp/tmp" "$temp/kept" "$temp/pool" "$work/findings" "$corpus"
  local -a flags
  mapfile -t flags < <(flags_of "$name" "$work")
  ls "$corpus" | wc -l >"$work/corpus-before"
  # New inputs go to the first folder, the committed corpus is only read.
  # The harnesses put their scratch files below TMPDIR, removed with it here.
  local status=0 workers k
  workers="$(workers_of "$name")"
  # No memory-watching thread (-rss_limit_mb=0): in a process with a second
  # thread every large block freed costs a TLB flush on other cores (the XML
  # targets take a fifth less CPU time without it). A single allocation over
  # 2 GB still stops the run. Without a memory limit libFuzzer would also empty
  # the allocator's caches every second (-purge_allocator_interval): every page
  # given back is faulted in again by the next inputs, which costs the targets
  # that allocate much (settings, documents) up to half their time.
  # Each worker's figures are in its own log; the table adds them up.
  rm -f "$work"/worker-*.log
  local -a pids=()
  for ((k = 1; k <= workers; k++)); do
    mkdir -p "$temp/tmp/$k"
    TMPDIR="$temp/tmp/$k" "$bin" "${flags[@]}" ${TF_FUZZ_RUNS:+-runs=$TF_FUZZ_RUNS} -max_total_time="$seconds" \
      -timeout=25 -rss_limit_mb=0 -malloc_limit_mb=2048 -purge_allocator_interval=-1 -print_final_stats=1 -artifact_prefix="$work/findings/" \
      "$temp/new" "$corpus" \
      >"$work/worker-$k.log" 2>&1 &
    pids+=($!)
  done
  for k in "${pids[@]}"; do wait "$k" || status=$?; done
  echo "$status" >"$work/status"

  local hashed=(-maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}')
  local named=(-maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}')
  find "$corpus" "${hashed[@]}" -exec cp -t "$temp/pool" {} +
  find "$corpus" "${named[@]}" -exec cp -t "$temp/kept" {} +
  find "$temp/new" -type f -exec cp -t "$temp/pool" {} +
  rm -rf "$temp/tmp" && mkdir "$temp/tmp"
  # An input that crashes here (one found before a fix, say) is kept with the findings.
  if TMPDIR="$temp/tmp" "$bin" "${flags[@]}" -merge=1 -timeout=25 -artifact_prefix="$work/findings/" \
    "$temp/kept" "$temp/pool" \
    >"$work/merge.log" 2>&1; then
    find "$corpus" "${hashed[@]}" -delete
    find "$temp/kept" "${hashed[@]}" -exec cp -t "$corpus" {} +
    # A named input chosen again comes back under its hash: it is there already.
    find "$corpus" "${named[@]}" -exec sha1sum {} + | while read -r sum _; do rm -f "$corpus/$sum"; done
  else
    echo "merge failed, see $work/merge.log" >>"$work/$name.log"
  fi
  ls "$corpus" | wc -l >"$work/corpus-after"
  # One log of the target: each worker's output in turn, then what the merge said.
  for ((k = 1; k <= workers; k++)); do
    echo "=== worker $k of $workers"
    cat "$work/worker-$k.log"
  done >"$runs/$name.log"
  [ ! -f "$work/$name.log" ] || cat "$work/$name.log" >>"$runs/$name.log"
  rm -f "$work"/worker-*.log "$work/$name.log"
  rm -rf "$temp"
}

jobs_max="${TF_FUZZ_JOBS:-${#names[@]}}"
# Fuzzers running now: the workers of the targets still running.
declare -A slots=()
busy() {
  local n=0 pid
  for pid in "${!slots[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then n=$((n + slots[$pid])); fi
  done
  echo "$n"
}
echo "Fuzzing ${#names[@]} targets for ${seconds}s each, $jobs_max at a time"
for name in "${names[@]}"; do
  if [ ! -x "$build/bin/${name}_fuzz" ]; then
    echo "missing $build/bin/${name}_fuzz" >&2
    exit 2
  fi
  need="$(workers_of "$name")"
  [ "$need" -le "$jobs_max" ] || need="$jobs_max"
  while [ "$(busy)" -gt 0 ] && [ $(($(busy) + need)) -gt "$jobs_max" ]; do wait -n || true; done
  run_one "$name" &
  slots[$!]="$need"
done
wait

# The table: libFuzzer's final figures and the last coverage line of each run.
found=0
printf '%-18s %12s %9s %7s %8s %13s  %s\n' target executions exec/s cov features corpus findings
for name in "${names[@]}"; do
  log="$runs/$name.log"
  work="$runs/$name"
  # Executions and rates of the workers added up; coverage of the one that got furthest.
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | awk '{n += $1} END {if (NR) print n}')"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | awk '{n += $1} END {if (NR) print n}')"
  cov="$(grep -o 'cov: [0-9]*' "$log" | cut -d' ' -f2 | sort -n | tail -1)"
  ft="$(grep -o 'ft: [0-9]*' "$log" | cut -d' ' -f2 | sort -n | tail -1)"
  findings="$(find "$work/findings" -type f -newer "$work/corpus-before" | wc -l)"
  result="none"
  if [ "$findings" -gt 0 ]; then
    result="$findings in $work/findings"
    found=1
  elif [ "$(cat "$work/status")" != 0 ]; then
    result="exit $(cat "$work/status"), see $log"
    found=1
  fi
  printf '%-18s %12s %9s %7s %8s %13s  %s\n' "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" \
    "$(cat "$work/corpus-before") -> $(cat "$work/corpus-after")" "$result"
done
exit $found
