#!/usr/bin/env bash
# The sanitizer job of CI: builds the parsers of outside input and their tests
# with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (or
# $TF_ASAN_BUILD_DIR), then runs the fuzz corpora and the parser tests (XML,
# XPath, JSON, chunks, block files, Ogg, ZIP, settings, text conversion) there.
# Only the targets these need are built; the cache of ccache is shared with
# the ordinary build. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TF_ASAN_BUILD_DIR:-$root/build-asan}"

# Every fuzz target, so that every corpus runs; the test programs that hold
# the parser tests, the services' start-up and the timeline's item lists.
targets="OVFCTests CoreTests ServicesTests OrvalonEngineTests InterfaceTests"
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
bash "$root/scripts/build.sh" -DTF_SANITIZE=ON -DTF_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"

suites="REVOBaseTest|REVODatabaseTest|XPathTest|XSLTProcessorTest|SJSONParser|ChunkFileTest|MarkerChunk|XMPTrack"
suites+="|ExportedMarkers|BlockInfoTest|CueBlockingTest|LibraryBlockingTest|BlockingMgrTest|SlotArrayStoreTest"
suites+="|OggCodecFiles|OggEncoder|OggRateConversion|OggRoundTrip|WavInFile|FileDecompressorTest"
suites+="|SettingsTest|SPrefsTest|WRegKeyTest|SString"
# Update lists and signed downloads from the HTTPS peer.
suites+="|UpdateFetchTest|SignedDownloadTest|FileSignatureTest"
suites+="|WaveDataSummaryTest|WaveCompareTest|WaveLoadingQueueTest"
# The services' start-up and shutdown with a generated library: no leak, no use after free.
suites+="|OrvalonCoreTest|OrvalonCoreOnScreen"
# Timeline items that add and remove items while the view hands them an event.
suites+="|TimelineViewTest|TimelineViewMutationTest"
# The stored window layout, read from a settings file that may be damaged.
suites+="|WindowLayoutTest"
TF_SKIP_DEPS=1 bash "$root/scripts/test.sh" -R "^(fuzz_corpus\\.|($suites)\\.)" "$@"
# The video player follows a clock in real time, which the slower sanitized
# code only manages without other tests beside it.
TF_SKIP_DEPS=1 TF_TEST_JOBS=1 bash "$root/scripts/test.sh" -R "^(VideoPlayerOnScreen|VideoSyncCheck|RenderTest)\\." "$@"
