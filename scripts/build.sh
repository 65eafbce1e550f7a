#!/usr/bin/env bash
# Installs what is missing, then configures and builds the whole project into
# build/ (or $TF_BUILD_DIR); only the targets in $TF_BUILD_TARGETS (separated by
# spaces) if it is set. Extra arguments go to CMake's configure step.
# TF_DEBUG_INFO=full|lines|none sets how much debug information the build
# carries (CI builds with "lines"); TF_STAGE_NAME names the stages it times
# ("<name> configure", "<name> build"; default "build").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TF_BUILD_DIR:-$root/build}"
source "$root/scripts/stage.sh"
stage="${TF_STAGE_NAME:-build}"

if [ "${TF_SKIP_DEPS:-0}" != "1" ]; then
  tf_stage install bash "$root/scripts/install-deps.sh"
fi

# ccache: keep the cache across clones and work trees of this repository.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

args=()
if [ -n "${TF_DEBUG_INFO:-}" ]; then args+=("-DTF_DEBUG_INFO=$TF_DEBUG_INFO"); fi
configure() { cmake -S "$root" -B "$build" -G Ninja "${args[@]}" "$@" >/dev/null; }
tf_stage "$stage configure" configure "$@"
jobs="${TF_JOBS:-$(nproc)}"
targets=()
for t in ${TF_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
tf_stage "$stage" cmake --build "$build" --parallel "$jobs" "${targets[@]}"
