#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ (separate from the main
# build; nothing else builds them). Installs clang and its runtime libraries with apt when they
# are missing.
#   fuzz/build.sh                       -fsanitize=fuzzer,address,undefined
#   QX_FUZZ_SANITIZERS=fuzzer,memory fuzz/build.sh
#   QX_FUZZ_JOBS=3 fuzz/build.sh         at most 3 compilers at a time (default: one per CPU)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install-packages.sh clang libclang-rt-14-dev

sanitizers=${QX_FUZZ_SANITIZERS:-fuzzer,address,undefined}
jobs=${QX_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S fuzz -B build-fuzz \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQX_FUZZ_SANITIZERS="$sanitizers" >/dev/null
cmake --build build-fuzz -j "$jobs"
echo "fuzz targets in $root/build-fuzz:"
find build-fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x -printf '  %f\n'
