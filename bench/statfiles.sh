#!/usr/bin/env bash
# SAS, SPSS and Stata conversions through the engine beside the readstat command-line tool, on the
# same inputs in the same run. Every figure is the median of 3 runs of wall time, processor time
# and peak memory (/usr/bin/time -v). A conversion whose driver is not in this build prints "no driver" for ours
# and still measures readstat.
#
#   bench/statfiles.sh                  1,000,000 rows x 20 columns
#   bench/statfiles.sh --rows 100000    a quick run
#   bench/statfiles.sh --cache DIR      keep the generated inputs in DIR (default bench/out/statfiles)
#   bench/statfiles.sh --workers "1 2 4 8"  ours once per number of workers (QX_WORKERS)
#   bench/statfiles.sh --runs 1         one run of each instead of 3 (10,000,000 rows)
#   bench/statfiles.sh --no-pandas      without pandas
#
# The inputs are made once per row count and kept in the cache folder:
#   stat_N.csv       make_delimited.py --stat
#   stat_N.dta       make_stata_input.py (pandas): born as %td, stamp as %tc; above 1,000,000 rows
#                    (where pandas would hold some 13 GB) qx writes it from the delimited file
#   stat_N.sav       pspp, from the delimited file: born as DATE11, stamp as DATETIME20
#   stat_N.sas7bdat  readstat, from a .sav it makes of the delimited file with readstat_sav.json
# readstat 1.1.8 cannot carry a date format into any file it makes from text (a DATE column fails
# for .dta and gets F8.2 in .sav) and writes .sas7bdat only by converting another file, copying
# values and format names unchanged; so in the .sas7bdat born is a plain number (seconds since
# 1582) and stamp is text. make_stata_input.py holds the whole table in memory (about 1.3 GB at
# 1,000,000 rows), once.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=bench/out
cache=$out/statfiles
rows=1000000
workers=""
runs=3
pandas=1
while [ $# -gt 0 ]; do
  case $1 in
    --rows) rows=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --workers) workers=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --no-pandas) pandas=0; shift ;;
    *) echo "usage: bench/statfiles.sh [--rows N] [--cache DIR] [--workers LIST] [--runs N] [--no-pandas]" >&2; exit 2 ;;
  esac
done
case $runs in ''|*[!0-9]*|0) echo "bench: --runs needs a whole number above 0" >&2; exit 2 ;; esac
case $rows in ''|*[!0-9]*) echo "bench: --rows needs a whole number" >&2; exit 2 ;; esac
mkdir -p "$out" "$cache"
work=$(mktemp -d "$out/statfiles.XXXXXX")
trap 'rm -rf "$work"' EXIT

for tool in /usr/bin/time readstat pspp; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (see scripts/packages.txt)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pandas' 2>/dev/null || { echo "bench: python3-pandas is missing" >&2; exit 1; }

started=$SECONDS
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j 3 --target engine_convert qx >/dev/null
convert=build-bench/bench/engine_convert
qx=build-bench/qx/qx

# ---- inputs, made once; each is written beside its final name and renamed when complete ----
csv=$cache/stat_${rows}.csv
dta=$cache/stat_${rows}.dta
sav=$cache/stat_${rows}.sav
sas=$cache/stat_${rows}.sas7bdat
if [ ! -s "$csv" ]; then
  /usr/bin/python3 bench/make_delimited.py --stat "$rows" "$work/stat.csv"
  mv "$work/stat.csv" "$csv"
fi
if [ ! -s "$dta" ]; then
  if [ "$rows" -le 1000000 ]; then
    /usr/bin/python3 bench/make_stata_input.py "$csv" "$work/stat.dta"
  else
    "$qx" "$csv" "$work/stat.dta" -y >"$work/qx.log" 2>&1 || { cat "$work/qx.log" >&2; exit 1; }
  fi
  mv "$work/stat.dta" "$dta"
fi
if [ ! -s "$sav" ]; then
  # A quote inside a pspp string is written twice.
  in_q=${csv//\'/\'\'}
  out_q=${work//\'/\'\'}/stat.sav
  cat >"$work/make_sav.sps" <<EOF
GET DATA /TYPE=TXT /FILE='$in_q' /ENCODING='UTF-8' /ARRANGEMENT=DELIMITED
  /DELIMITERS=',' /QUALIFIER='"' /FIRSTCASE=2
  /VARIABLES= id F8.0 age F3.0 income F10.2 score F10.6 weight F6.1
    name A40 address A40 email A40 remark A40 born SDATE10 stamp YMDHMS19
    flag F1.0 count F4.0 ratio F6.4 grp F2.0 height F6.1 year F4.0 amount F11.2
    visits F3.0 rate F7.5.
FORMATS born (DATE11) stamp (DATETIME20).
SAVE OUTFILE='$out_q'.
EOF
  pspp "$work/make_sav.sps" >"$work/pspp.log" 2>&1 || { cat "$work/pspp.log" >&2; exit 1; }
  mv "$work/stat.sav" "$sav"
fi
if [ ! -s "$sas" ]; then
  readstat "$csv" bench/readstat_sav.json "$work/for_sas.sav" >"$work/readstat.log" 2>&1 || { cat "$work/readstat.log" >&2; exit 1; }
  readstat "$work/for_sas.sav" "$work/stat.sas7bdat" >"$work/readstat.log" 2>&1 || { cat "$work/readstat.log" >&2; exit 1; }
  mv "$work/stat.sas7bdat" "$sas"
  rm -f "$work/for_sas.sav"
fi

# ---- measuring ----
# measure COMMAND...: runs COMMAND 3 times; leaves the medians of wall time, processor time (user
# and system) and peak memory in $wall, $cpu and $mem, or wall="no driver" when the engine has no
# driver for a format of the conversion, or wall="failed" (with the message on stderr) when a run
# fails.
wall=0 cpu=0 mem=0
measure() {
  local walls=() cpus=() mems=()
  for _ in $(seq "$runs"); do
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt"; then
      if grep -q 'is not supported' "$work/err.txt"; then wall="no driver"; else
        wall="failed"; echo "bench: $* failed:" >&2; head -5 "$work/err.txt" >&2
      fi
      cpu="" mem=""
      return
    fi
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,a,":"); s=0; for(i=1;i<=n;i++) s=s*60+a[i]; print s}' "$work/time.txt")")
    cpus+=("$(awk -F': ' '/(User|System) time \(seconds\)/ {s+=$2} END {print s}' "$work/time.txt")")
    mems+=("$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$work/time.txt")")
  done
  local mid=$(( (runs + 1) / 2 ))
  wall=$(printf '%s\n' "${walls[@]}" | sort -g | sed -n ${mid}p)
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | sed -n ${mid}p)
  mem=$(printf '%s\n' "${mems[@]}" | sort -g | sed -n ${mid}p)
}

# seconds VALUE: "1.23 s" for a number, else VALUE itself ("no driver", "failed", "").
seconds() { if [[ $1 =~ ^[0-9.]+$ ]]; then printf '%.2f s' "$1"; else printf '%s' "$1"; fi; }

# records FILE: the number of records in a written file (-1 when it cannot be told).
records() {
  case $1 in
    *.csv) echo $(($(wc -l <"$1") - 1)) ;;
    *) { readstat "$1" 2>/dev/null || true; } | awk -F': ' '/^Rows:/ {print $2; found=1} END {if (!found) print -1}' ;;
  esac
}

# compare NAME IN_CODE IN OUT_CODE OUT_EXT READSTAT_ARGS...: readstat and pandas once, then ours once
# for each number of workers; one row of the table for each of ours.
compare() {
  local name=$1 in_code=$2 in=$3 out_code=$4 ext=$5; shift 5
  local ours_out=$work/ours.$ext peer_out=$work/peer.$ext pandas_out=$work/pandas.$ext
  local note="" n
  rm -f "$ours_out" "$peer_out" "$pandas_out"
  measure readstat -f "$@" "$peer_out"
  local peer_wall=$wall peer_cpu=$cpu peer_mem=$mem
  if [[ $peer_wall =~ ^[0-9.]+$ ]]; then
    n=$(records "$peer_out")
    [ "$n" = "$rows" ] || note="$note readstat wrote $n records of $rows;"
  fi
  rm -f "$peer_out"
  # pandas where it can make the conversion (it reads no .sav without pyreadstat and writes none).
  local pd_wall="-" pd_mem=""
  if [ "$pandas" = 1 ] && [ "${in##*.}" != sav ] && [ "$ext" != sav ]; then
    measure /usr/bin/python3 bench/pandas_stat.py "$in" "$pandas_out"
    pd_wall=$wall pd_mem=$mem
  fi
  rm -f "$pandas_out"
  local w
  for w in ${workers:-default}; do
    if [ "$w" = default ]; then
      measure "$convert" "$in_code" "$in" "$out_code" "$ours_out"
    else
      measure env QX_WORKERS="$w" "$convert" "$in_code" "$in" "$out_code" "$ours_out"
    fi
    local ratio="" pd_ratio="" row_note=$note
    if [[ $wall =~ ^[0-9.]+$ && $peer_wall =~ ^[0-9.]+$ ]]; then
      ratio=$(awk -v o="$wall" -v p="$peer_wall" 'BEGIN { if (o > 0) printf "%.2fx", p / o }')
    fi
    if [[ $wall =~ ^[0-9.]+$ && $pd_wall =~ ^[0-9.]+$ ]]; then
      pd_ratio=$(awk -v o="$wall" -v p="$pd_wall" 'BEGIN { if (o > 0) printf "%.2fx", p / o }')
    fi
    # A run that ends well but writes fewer records than the input holds is reported beside its row.
    if [[ $wall =~ ^[0-9.]+$ ]]; then
      n=$(records "$ours_out")
      [ "$n" = "$rows" ] || row_note="$row_note ours wrote $n records of $rows;"
    fi
    [ -z "$row_note" ] || echo "bench: $name:$row_note" >&2
    rm -f "$ours_out"
    printf '| %-24s | %7s | %9s | %9s | %9s | %9s | %9s | %9s | %9s | %9s | %8s | %8s |%s\n' "$name" "$w" \
      "$(seconds "$wall")" "$(seconds "$cpu")" "${mem:+$mem MB}" \
      "$(seconds "$peer_wall")" "$(seconds "$peer_cpu")" "${peer_mem:+$peer_mem MB}" \
      "$(seconds "$pd_wall")" "${pd_mem:+$pd_mem MB}" "$ratio" "$pd_ratio" "$row_note"
  done
}

echo "== $rows rows x 20 columns: $(du -h "$csv" | cut -f1) delimited, $(du -h "$dta" | cut -f1) .dta," \
  "$(du -h "$sav" | cut -f1) .sav, $(du -h "$sas" | cut -f1) .sas7bdat; load average $(cut -d' ' -f1-3 /proc/loadavg) =="
printf '| %-24s | %7s | %9s | %9s | %9s | %9s | %9s | %9s | %9s | %9s | %8s | %8s |\n' "Conversion" "Workers" \
  "Ours" "Ours CPU" "Ours mem" "readstat" "rs CPU" "rs mem" "pandas" "pd mem" "vs rs" "vs pd"
echo "|--------------------------|---------|-----------|-----------|-----------|-----------|-----------|-----------|-----------|-----------|----------|----------|"
compare ".sas7bdat -> delimited" 38 "$sas" 18 csv "$sas"
compare ".sav -> delimited" 22 "$sav" 18 csv "$sav"
compare ".dta -> delimited" 14 "$dta" 18 csv "$dta"
compare ".dta -> .sav" 14 "$dta" 22 sav "$dta"
compare "delimited -> .sav" 18 "$csv" 22 sav "$csv" bench/readstat_sav.json
compare "delimited -> .dta" 18 "$csv" 14 dta "$csv" bench/readstat_dta.json
echo "Wall time, processor time (user + system) and peak memory, medians of $runs runs. vs rs, vs pd: the"
echo "peer's wall time over ours (targets: above 1 on every row, and our peak memory under 64 MB)."
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

# The console program on the conversions to statistical files, as a user runs them: qx decides
# whether the optimiser's pass runs (automatic optimisation is on for these outputs).
echo
printf '| %-24s | %9s | %9s | %9s |\n' "qx" "Wall" "CPU" "Memory"
echo "|--------------------------|-----------|-----------|-----------|"
for row in "dta sav" "csv sav" "csv dta"; do
  set -- $row
  in=$cache/stat_${rows}.$1 out=$work/qx.$2
  measure "$qx" "$in" "$out" -y
  printf '| %-24s | %9s | %9s | %9s |\n' ".$1 -> .$2" "$(seconds "$wall")" "$(seconds "$cpu")" "${mem:+$mem MB}"
  rm -f "$out"
done
echo "Total time of this run, the build and any inputs made included: $((SECONDS - started)) s"
