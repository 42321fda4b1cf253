#!/usr/bin/env bash
# The data viewer on 10,000 and 1,000,000 records of a three-column delimited file: time to the
# first screen, time until its timer has counted every record, time to show the last record,
# and peak memory; median of 3 runs. Release build; runs inside xvfb-run.
# Targets: first screen under 0.5 s; the same peak memory at both sizes.
#   usage: bash bench/viewer.sh [BUILD_DIR]   (default build-bench, made Release)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
build=${1:-build-bench}
if [ "$build" = build-bench ]; then
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench -j "$(nproc)" --target viewer_first_screen >/dev/null
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

printf '%-12s %14s %14s %14s %10s\n' rows "first screen" "all counted" "to the end" "peak"
for rows in 10000 1000000; do
  /usr/bin/python3 - "$data/v$rows.csv" "$rows" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("id,twice,name\n")
    for i in range(1, int(sys.argv[2]) + 1):
        f.write(f"{i},{2 * i},n{i}\n")
PY
  lines=()
  for _ in 1 2 3; do
    lines+=("$(GSETTINGS_BACKEND=memory HOME="$data" "$build/bench/viewer_first_screen" "$data/v$rows.csv")")
  done
  median() { printf '%s\n' "${lines[@]}" | awk -v f="$1" '{print $f}' | sort -g | sed -n 2p; }
  printf '%-12s %11s ms %12s s %11s ms %7s MB\n' "$rows" "$(median 1)" "$(median 2)" "$(median 3)" "$(median 4)"
done
