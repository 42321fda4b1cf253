#!/usr/bin/env bash
# Runs a fixed set of conversions with one qx binary and writes a manifest: one line per output
# file with its SHA-256, and one per conversion with its exit code and the SHA-256 of its
# messages. Two builds that give the same manifest wrote the same bytes and said the same.
#
#   conversion_outputs.sh QX WORKDIR            print the manifest
#   conversion_outputs.sh QX WORKDIR --check F  compare with the manifest F (exit 1 on a difference)
#
# The conversions: the example data set, a generated one and every readable file of the test
# corpus into every output format (Stata and SPSS also in other releases), then the example's
# output in each format into every output format again, so that every format pair the engine
# has is crossed. The clock is frozen (faketime) so that the timestamps the statistical formats
# carry are the same in every run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 QX WORKDIR [--check MANIFEST]" >&2; exit 2; }
qx=$(realpath "$1")
work=$2
check=""
if [ "${3:-}" = "--check" ]; then check=$(realpath "$4"); fi
command -v faketime >/dev/null || { echo "conversion_outputs.sh: faketime is not installed" >&2; exit 2; }

rm -rf "$work"
mkdir -p "$work/in" "$work/out" "$work/round" "$work/runs"
work=$(realpath "$work")
export QX_BIN=$qx WORK=$work ROOT=$root

# Output formats: the output file name's extension, with a tag where the extension alone means
# another format, and a folder of their own where another format has the extension (TAG:EXT:DIR).
# R workspaces are left out: their compressed bytes differ from run to run.
outputs=(csv qxs qxsd fixed:fix html dta sas7bdat xpt sav zsav por xlsx matlab:mat matlab7:mat73
         ods xls excel2:xls:xls2 wk1 wq1)

# spec_parts SPEC: sets tag, ext and dir of an output format's entry.
spec_parts() {
  tag=""; ext=$1; dir=$1
  case "$1" in *:*) tag=${1%%:*}; ext=${1#*:}; dir=$ext ;; esac
  case "$ext" in *:*) dir=${ext#*:}; ext=${ext%%:*} ;; esac
}

# One conversion: INPUT-TAG INPUT OUTPUT-TAG OUTPUT [STATEMENT]. With a statement (such as
# "set out-version 13") the copy runs from a command file after it. Writes runs/<output id>.
one() {
  local itag=$1 input=$2 otag=$3 out=$4 stmt=${5:-} id msgs rc
  id=${out#"$WORK/"}
  set +e
  if [ -n "$stmt" ]; then
    local cmd="$WORK/runs/${id//\//_}.qxcmd"
    printf '%s\ncopy %s %s %s %s -y -v -m\n' "$stmt" "$itag" "$input" "$otag" "$out" >"$cmd"
    msgs=$(cd "$WORK" && FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC faketime -f '2024-03-05 06:07:08' "$QX_BIN" "$cmd" 2>&1)
  else
    msgs=$(cd "$WORK" && FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC faketime -f '2024-03-05 06:07:08' \
             "$QX_BIN" $itag "$input" $otag "$out" -y -v -m 2>&1)
  fi
  rc=$?
  set -e
  echo "run $id rc=$rc msgs=$(printf '%s' "$msgs" | sed -e "s|$WORK|WORK|g" -e "s|$ROOT|ROOT|g" | sha256sum | cut -c1-16)" >"$WORK/runs/${id//\//_}.line"
}
export -f one

# jobs INPUT-TAG INPUT DIR NAME: lines of `one` arguments for INPUT into every output format.
jobs() {
  local itag=$1 input=$2 top=$3 name=$4 spec tag ext dir
  for spec in "${outputs[@]}"; do
    spec_parts "$spec"
    mkdir -p "$top/$dir"
    printf '%s|%s|%s|%s|\n' "$itag" "$input" "$tag" "$top/$dir/$name.$ext"
  done
}
run_jobs() {
  # Each line: INPUT-TAG, INPUT, OUTPUT-TAG, OUTPUT, STATEMENT separated by '|'.
  while IFS='|' read -r a b c d e; do printf '%s\0%s\0%s\0%s\0%s\0' "$a" "$b" "$c" "$d" "$e"; done |
    xargs -0 -n 5 -P "$(nproc)" bash -c 'one "$@"' _
}

cp "$root/examples/people.csv" "$work/in/people.csv"
printf 'gen %s 12 300\n' "$work/in/generated.csv" >"$work/in/gen.qxcmd"
"$qx" "$work/in/gen.qxcmd" >/dev/null 2>&1
{
  jobs "" "$work/in/people.csv" "$work/out" people
  jobs "" "$work/in/generated.csv" "$work/out" generated
  mkdir -p "$work/out/versions"
  for v in 8 13 14; do printf '|%s||%s|set out-version %s\n' "$work/in/people.csv" "$work/out/versions/people-stata$v.dta" "$v"; done
  printf '|%s||%s|set out-version 12\n' "$work/in/people.csv" "$work/out/versions/people-spss12.sav"
  find "$root/tests/engine/fixtures" -type f \
       \( -name '*.csv' -o -name '*.dta' -o -name '*.sas7bdat' -o -name '*.sav' -o -name '*.zsav' \
          -o -name '*.por' -o -name '*.xpt' \) -not -path '*/bad/*' | LC_ALL=C sort |
    while IFS= read -r f; do
      rel=${f#"$root/tests/engine/fixtures/"}
      jobs "" "$f" "$work/out" "$(printf '%s' "$rel" | tr '/.' '__')"
    done
} | run_jobs

# The example in each output format, read back into every output format.
for spec in "${outputs[@]}"; do
  spec_parts "$spec"
  itag=$tag
  [ "$ext" = html ] && continue  # HTML is written only
  [ "$ext" = mat73 ] && itag=matlab  # a 7.3 file is read by the Matlab reader
  [ "$ext" = xls ] && itag=""  # the Excel reader reads every version an .xls holds
  [ -f "$work/out/$dir/people.$ext" ] || continue
  jobs "$itag" "$work/out/$dir/people.$ext" "$work/round/from-$dir" people
done | run_jobs

manifest=$work/manifest.txt
{
  cat "$work"/runs/*.line | LC_ALL=C sort
  (cd "$work" && find out round -type f | LC_ALL=C sort | while IFS= read -r f; do
     echo "file $f $(sha256sum "$f" | cut -c1-64)"
   done)
} >"$manifest"

if [ -z "$check" ]; then
  cat "$manifest"
  exit 0
fi
if diff -u "$check" "$manifest"; then
  echo "conversion outputs: $(grep -c '^file ' "$manifest") files, $(grep -c '^run ' "$manifest") conversions, as recorded"
else
  echo "conversion outputs differ from $check (-: recorded, +: this build)" >&2
  exit 1
fi
