#!/usr/bin/env bash
# Delimited-text benchmark of the engine beside pandas, and of the qx program beside the engine,
# on the same generated file in the same run. Every figure is the median of 3 runs of wall time
# and peak memory (/usr/bin/time -v).
#
#   bench/run.sh                 1,000,000 rows (ours and pandas) and 10,000,000 rows (ours only)
#   bench/run.sh --rows 200000   a quick run at one size, pandas included
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=bench/out
mkdir -p "$out"

sizes=(1000000 10000000)
if [ "${1:-}" = "--rows" ]; then sizes=("$2"); fi

command -v /usr/bin/time >/dev/null || { echo "bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
/usr/bin/python3 -c 'import pandas' 2>/dev/null || { echo "bench: python3-pandas is missing" >&2; exit 1; }

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target engine_convert qx >/dev/null
convert=build-bench/bench/engine_convert
qx=build-bench/qx/qx

# measure NAME COMMAND...: runs COMMAND 3 times, prints "NAME seconds peak_MB" with medians; the
# median wall time is also left in $last_wall.
last_wall=0
measure() {
  local name=$1; shift
  local walls=() mems=()
  for _ in 1 2 3; do
    /usr/bin/time -v -o "$out/time.txt" "$@" >/dev/null
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,a,":"); s=0; for(i=1;i<=n;i++) s=s*60+a[i]; print s}' "$out/time.txt")")
    mems+=("$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$out/time.txt")")
  done
  local wall mem
  wall=$(printf '%s\n' "${walls[@]}" | sort -g | sed -n 2p)
  mem=$(printf '%s\n' "${mems[@]}" | sort -g | sed -n 2p)
  printf '%-34s %10.2f s %10.1f MB\n' "$name" "$wall" "$mem"
  last_wall=$wall
}

for rows in "${sizes[@]}"; do
  data="$out/bench_${rows}.csv"
  [ -s "$data" ] || /usr/bin/python3 bench/make_delimited.py "$rows" "$data"
  echo "== $rows rows x 20 columns ($(du -h "$data" | cut -f1)) =="
  measure "engine delimited -> delimited" "$convert" 18 "$data" 18 "$out/ours_${rows}.csv"
  engine_wall=$last_wall
  # The same conversion as a one-line qx transfer (record by record through the copy road);
  # target: at most 10% over the engine's own figure.
  measure "qx delimited -> delimited" "$qx" "$data" "$out/qx_${rows}.csv" -y
  awk -v q="$last_wall" -v e="$engine_wall" \
    'BEGIN { if (e > 0) printf "%-34s %10.1f %% of the engine (target: 110 %% at most)\n", "qx beside the engine", 100 * q / e }'
  cmp -s "$out/ours_${rows}.csv" "$out/qx_${rows}.csv" || echo "bench: qx and the engine wrote different files" >&2
  measure "engine optimiser pass" "$convert" --optimise 18 "$data" 18
  if [ "$rows" -le 1000000 ]; then
    measure "pandas read_csv + to_csv" /usr/bin/python3 bench/pandas_convert.py "$data" "$out/pandas_${rows}.csv"
  fi
  rm -f "$out/ours_${rows}.csv" "$out/qx_${rows}.csv" "$out/pandas_${rows}.csv"
done
