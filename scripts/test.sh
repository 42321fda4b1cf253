#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite: once in the normal build and once
# under AddressSanitizer and UndefinedBehaviorSanitizer. --quick skips the sanitizer run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "test.sh: unknown argument '$arg'" >&2; exit 2 ;;
  esac
done

jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

bash scripts/setup.sh
echo "== tests (normal build) =="
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "$quick" -eq 0 ]; then
  bash scripts/setup.sh --sanitize
  echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi
