#!/usr/bin/env bash
# The sanitizer job of CI: builds the parsers of outside input and their tests
# with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (or
# $TF_ASAN_BUILD_DIR), then runs every fuzz corpus and the tests kept in the
# deliverables' tests/sanitized/ folders there (XML, XPath, JSON, chunks, block
# files, Ogg, ZIP, settings, text conversion, waveform summaries, the services'
# start-up, rendering, the video player, a project playing on JACK while its
# tracks change width, and a cue dragged from the search
# onto the timeline), and the window suites that a deliverable's
# tests/sanitized/AlsoSanitized.txt names from its tests/ (the program's
# timeline, inspector, document tabs, main window, store and bin panels, and
# every undoable command undone and redone under the views; the interface's
# preferences and timeline windows).
# Only the targets these need are built: the fuzz targets, the sanitized test
# programs and the libraries they link. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TF_ASAN_BUILD_DIR:-$root/build-asan}"

targets=""
for dir in "$root"/*/tests/sanitized; do
  [ -d "$dir" ] || continue
  deliverable="$(basename "$(dirname "$(dirname "$dir")")")"
  # The test program is named after the deliverable's target.
  target="$(sed -n 's/^tf_add_deliverable(\([A-Za-z0-9_]*\).*/\1/p' "$root/$deliverable/CMakeLists.txt")"
  targets+=" ${target}SanitizedTests"
done
for src in "$root"/fuzz/*_fuzz.cpp; do
  targets+=" $(basename "$src" .cpp)"
done
export TF_BUILD_TARGETS="$targets"
export TF_BUILD_DIR="$build"

# A report of either sanitizer fails the test it happens in.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Reports inside system libraries (libVLC's plug-ins, libdbus) are listed there.
export ASAN_OPTIONS="$ASAN_OPTIONS:suppressions=$root/scripts/asan.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}"

# -O1 and line tables only: quicker to build, and still enough for the
# sanitizers' reports to name file and line.
TF_STAGE_NAME="sanitizer build" TF_DEBUG_INFO=lines bash "$root/scripts/build.sh" \
  -DTF_SANITIZE=ON -DTF_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"

# Every test of the sanitized programs and every corpus: the only programs this
# build holds. The tests that follow a clock in real time (the video player,
# real-time renders) run alone: the slower sanitized code keeps time only
# without other tests beside it. AddressSanitizer's red zones make each frame
# of a deep recursion (an XPath expression nested 200 deep, say) several times
# larger, so the tests get a larger stack than the default 8 MB. The programs
# this build leaves out are listed by CTest as "<program>_NOT_BUILT": skipped.
ulimit -s 65536 2>/dev/null || true
TF_SKIP_DEPS=1 TF_NO_BUILD=1 TF_STAGE_NAME="sanitizer tests" bash "$root/scripts/test.sh" -E "_NOT_BUILT$" "$@"
