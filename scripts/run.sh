#!/usr/bin/env bash
# Builds the program (installing what is missing) and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TF_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
exec "$build/bin/TenorfieldPro6" "$@"
