#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite once, in the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, which runs every test; the fuzz corpora are
# also replayed under valgrind by a small build of the replay programs alone (the readstat library
# is not instrumented, so only valgrind sees its reads). Everything is compiled once but the
# engine, which the replays need without sanitizers.
#   --quick  the normal build instead (build/), every test, no sanitizers: for a quick check
# The tests run inside one virtual X display (xvfb-run) with a private HOME, as the windowed
# program's tests need; the GUI tests carry the label "gui" (ctest -L gui selects them).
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
# A library asked for an absurd size by a damaged file gets no memory, as it would without the
# sanitizer, instead of ending the process.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# GTK writes into HOME and reads its settings through GSettings; both stay private to the run.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
run_tests() {
  local dir=$1
  shift
  HOME="$test_home" GSETTINGS_BACKEND=memory xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

if [ "$quick" -eq 1 ]; then
  bash scripts/setup.sh
  echo "== tests (normal build) =="
  run_tests build
  exit 0
fi

bash scripts/setup.sh --sanitize
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
run_tests build-asan

bash scripts/setup.sh --memcheck
echo "== fuzz corpora under valgrind =="
run_tests build-memcheck -L memcheck
