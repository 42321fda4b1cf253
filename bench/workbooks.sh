#!/usr/bin/env bash
# Workbooks: delimited text -> .xlsx and .xlsx -> delimited text with qx, beside python3-openpyxl
# (write_only and read_only modes) and pandas on the same inputs in the same run. Each figure is
# the median of 3 runs (or --runs N) of wall time and peak memory (/usr/bin/time -v). Target: at least 5x the
# faster peer's speed, with peak memory the same at 100,000 and 1,000,000 rows.
#
#   bench/workbooks.sh                   100,000 and 1,000,000 rows x 20 columns
#   bench/workbooks.sh --rows 100000     one size
#   bench/workbooks.sh --no-peers        ours only
#   bench/workbooks.sh --runs 1          one run of each (the peers take minutes at 1,000,000 rows)
#   QX_BENCH_QX=build-release/qx/qx bench/workbooks.sh   a qx already built
#
# The input is make_delimited.py's file of 20 mixed columns; the .xlsx read is the one qx wrote.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=bench/out
sizes=(100000 1000000)
peers=1
runs=3
while [ $# -gt 0 ]; do
  case $1 in
    --rows) sizes=("$2"); shift 2 ;;
    --no-peers) peers=0; shift ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: bench/workbooks.sh [--rows N] [--no-peers] [--runs N]" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"
work=$(mktemp -d "$out/workbooks.XXXXXX")
trap 'rm -rf "$work"' EXIT
command -v /usr/bin/time >/dev/null || { echo "bench: /usr/bin/time is missing" >&2; exit 1; }
if [ -n "${QX_BENCH_QX:-}" ]; then
  qx=$(realpath "$QX_BENCH_QX")
else
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench -j 3 --target qx >/dev/null
  qx=$(realpath build-bench/qx/qx)
fi
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

# Median of the runs: "seconds MB".
measure() {
  local times=() mems=() log
  for _ in $(seq "$runs"); do
    log=$(mktemp "$work/time.XXXXXX")
    /usr/bin/time -v "$@" >/dev/null 2>"$log" || { cat "$log" >&2; return 1; }
    times+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$log")")
    mems+=("$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$log")")
  done
  local mid=$(( (runs + 1) / 2 ))
  echo "$(printf '%s\n' "${times[@]}" | sort -g | sed -n ${mid}p) $(printf '%s\n' "${mems[@]}" | sort -g | sed -n ${mid}p)"
}

report() { printf '%-40s %10s s %10s MB   (load %s)\n' "$1" "${2% *}" "${2#* }" "$(cut -d' ' -f1 /proc/loadavg)"; }

for rows in "${sizes[@]}"; do
  csv=$work/in_$rows.csv
  /usr/bin/python3 bench/make_delimited.py "$rows" "$csv"
  echo "== $rows rows x 20 columns"
  report "qx: delimited -> xlsx" "$(measure "$qx" "$csv" "$work/qx_$rows.xlsx" -y -q)"
  report "qx: xlsx -> delimited" "$(measure "$qx" "$work/qx_$rows.xlsx" "$work/qx_$rows.csv" -y -q)"
  if [ "$peers" = 1 ]; then
    for peer in openpyxl pandas; do
      report "$peer: delimited -> xlsx" "$(measure /usr/bin/python3 bench/workbook_peers.py "$peer-write" "$csv" "$work/${peer}_$rows.xlsx")"
      report "$peer: xlsx -> delimited" "$(measure /usr/bin/python3 bench/workbook_peers.py "$peer-read" "$work/qx_$rows.xlsx" "$work/${peer}_$rows.csv")"
    done
  fi
done
