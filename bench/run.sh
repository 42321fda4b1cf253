#!/usr/bin/env bash
# Delimited-text benchmark of the engine beside pandas, and of the qx program beside the engine,
# on the same generated file in the same run. Every figure is the median of 3 runs of wall time
# and peak memory (/usr/bin/time -v).
#
#   bench/run.sh                     1,000,000 and 10,000,000 rows, pandas included
#   bench/run.sh --rows 200000       a quick run at one size
#   bench/run.sh --workers "1 2 4 8" the engine once per number of workers (QX_WORKERS)
#   bench/run.sh --runs 1            one run of each instead of 3
#   bench/run.sh --no-pandas         without pandas (it holds the whole table: some 7 GB at
#                                    10,000,000 rows)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=bench/out
mkdir -p "$out"

sizes=(1000000 10000000)
workers=""
runs=3
pandas=1
while [ $# -gt 0 ]; do
  case $1 in
    --rows) sizes=("$2"); shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --no-pandas) pandas=0; shift ;;
    *) echo "usage: bench/run.sh [--rows N] [--workers LIST] [--runs N] [--no-pandas]" >&2; exit 2 ;;
  esac
done
case $runs in ''|*[!0-9]*|0) echo "bench: --runs needs a whole number above 0" >&2; exit 2 ;; esac

command -v /usr/bin/time >/dev/null || { echo "bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
/usr/bin/python3 -c 'import pandas' 2>/dev/null || { echo "bench: python3-pandas is missing" >&2; exit 1; }

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target engine_convert qx >/dev/null
convert=build-bench/bench/engine_convert
qx=build-bench/qx/qx

# measure NAME COMMAND...: runs COMMAND $runs times, prints "NAME seconds CPU peak_MB" with
# medians; the median wall time is also left in $last_wall.
last_wall=0
measure() {
  local name=$1; shift
  local walls=() cpus=() mems=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -v -o "$out/time.txt" "$@" >/dev/null
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,a,":"); s=0; for(i=1;i<=n;i++) s=s*60+a[i]; print s}' "$out/time.txt")")
    cpus+=("$(awk -F': ' '/(User|System) time \(seconds\)/ {s+=$2} END {print s}' "$out/time.txt")")
    mems+=("$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$out/time.txt")")
  done
  local wall cpu mem mid=$(( (runs + 1) / 2 ))
  wall=$(printf '%s\n' "${walls[@]}" | sort -g | sed -n ${mid}p)
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | sed -n ${mid}p)
  mem=$(printf '%s\n' "${mems[@]}" | sort -g | sed -n ${mid}p)
  printf '%-34s %10.2f s %8.2f s CPU %10.1f MB   (load %s)\n' "$name" "$wall" "$cpu" "$mem" "$(cut -d' ' -f1 /proc/loadavg)"
  last_wall=$wall
}

for rows in "${sizes[@]}"; do
  data="$out/bench_${rows}.csv"
  [ -s "$data" ] || /usr/bin/python3 bench/make_delimited.py "$rows" "$data"
  echo "== $rows rows x 20 columns ($(du -h "$data" | cut -f1)) =="
  for w in ${workers:-default}; do
    if [ "$w" = default ]; then
      measure "engine delimited -> delimited" "$convert" 18 "$data" 18 "$out/ours_${rows}.csv"
    else
      measure "engine, $w workers" env QX_WORKERS="$w" "$convert" 18 "$data" 18 "$out/ours_${rows}.csv"
    fi
    if [ -s "$out/ref_${rows}.csv" ]; then
      cmp -s "$out/ref_${rows}.csv" "$out/ours_${rows}.csv" || echo "bench: $w workers wrote another file" >&2
    else
      cp "$out/ours_${rows}.csv" "$out/ref_${rows}.csv"
    fi
  done
  rm -f "$out/ref_${rows}.csv"
  engine_wall=$last_wall
  # The same conversion as a one-line qx transfer (record by record through the copy road);
  # target: at most 10% over the engine's own figure.
  measure "qx delimited -> delimited" "$qx" "$data" "$out/qx_${rows}.csv" -y
  awk -v q="$last_wall" -v e="$engine_wall" \
    'BEGIN { if (e > 0) printf "%-34s %10.1f %% of the engine (target: 110 %% at most)\n", "qx beside the engine", 100 * q / e }'
  cmp -s "$out/ours_${rows}.csv" "$out/qx_${rows}.csv" || echo "bench: qx and the engine wrote different files" >&2
  measure "engine optimiser pass" "$convert" --optimise 18 "$data" 18
  if [ "$pandas" = 1 ]; then
    measure "pandas read_csv + to_csv" /usr/bin/python3 bench/pandas_convert.py "$data" "$out/pandas_${rows}.csv"
  fi
  rm -f "$out/ours_${rows}.csv" "$out/qx_${rows}.csv" "$out/pandas_${rows}.csv"
done
