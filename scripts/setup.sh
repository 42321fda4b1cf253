#!/usr/bin/env bash
# Installs every Debian package the project needs, then configures and builds it.
#   scripts/setup.sh             normal build in build/
#   scripts/setup.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/setup.sh --memcheck  build-memcheck/: only the fuzz-corpus replay programs, without
#                                sanitizers, for their runs under valgrind
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

sanitize=OFF
builddir=build
target=all
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=ON; builddir=build-asan ;;
    --memcheck) builddir=build-memcheck; target=fuzz_replays ;;
    *) echo "setup.sh: unknown argument '$arg'" >&2; exit 2 ;;
  esac
done

mapfile -t packages < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' scripts/packages.txt | grep -v '^$')
bash scripts/install-packages.sh "${packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
# The valgrind build keeps line tables at -O1: valgrind reports the same faults, and the engine it
# replays compiles in two thirds of the time.
flags=()
if [ "$builddir" = build-memcheck ]; then
  flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
fi
cmake -S . -B "$builddir" -DQX_SANITIZE="$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$builddir" -j "$jobs" --target "$target"
