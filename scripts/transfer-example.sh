#!/usr/bin/env bash
# The main job on a fresh machine: installs what the project needs and builds it
# (scripts/setup.sh), then converts the example data set examples/people.csv with qx into a
# fixed-format text file described by a QX schema, and says where the output is.
#   scripts/transfer-example.sh [OUTPUT]   OUTPUT defaults to build/example/people.qxs
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

output=${1:-build/example/people.qxs}
bash scripts/setup.sh
mkdir -p "$(dirname "$output")"

# -y replaces an earlier output without asking; -v shows the transfer's messages.
build/qx/qx examples/people.csv "$output" -y -v

# full PATH: the path as given when absolute, else under the repository.
full() { case "$1" in /*) echo "$1" ;; *) echo "$root/$1" ;; esac; }

echo
echo "The example was converted:"
echo "  input:  $root/examples/people.csv"
echo "  output: $(full "$output")"
# Formats with a QX schema write a second file beside the output.
base="${output%.*}"
case "${output##*.}" in
  qxs) companion="$base.dat" ;;
  qxsd) companion="$base.csv" ;;
  qxsdat | fix) companion="$base.qxs" ;;
  *) companion="" ;;
esac
if [ -n "$companion" ] && [ -f "$companion" ]; then
  echo "  with:   $(full "$companion")"
fi
