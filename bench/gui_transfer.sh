#!/usr/bin/env bash
# A 1,000,000-row transfer (delimited text to Stata) started from the windowed program's window
# and by qx: wall time and peak memory, median of 3 runs each; for the window also the longest
# gap between two progress updates and the time from a confirmed Stop to the end of the record
# loop. Release build; runs inside xvfb-run. The window's time runs from the Transfer press to
# the end of the run; qx's is its whole process.
#   usage: bash bench/gui_transfer.sh [BUILD_DIR]   (default build-bench, made Release)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
build=${1:-build-bench}
if [ "$build" = build-bench ]; then
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench -j "$(nproc)" --target qx gui_transfer qx_resources >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/big.csv" <<'PY'
import sys
with open(sys.argv[1], "w") as out:
    out.write("id,x,label\n")
    for i in range(1, 1000001):
        out.write(f"{i},{(i % 977) * 0.5},row{i % 1000}\n")
PY
printf 'copy big.csv qx.dta\nquit\n' > "$work/job.qxcmd"

median() { sort -g | sed -n 2p; }
win_t=() win_m=() gaps=() qx_t=() qx_m=() stops=()
for _ in 1 2 3; do
  home=$(mktemp -d)
  line=$( { HOME=$home GSETTINGS_BACKEND=memory /usr/bin/time -f "MEM %M" \
            "$build/gui/gui_transfer" "$work/big.csv" "$work/gui.dta" 2>&1 >&3 | grep '^MEM' ; } 3>&1 )
  rm -rf "$home" "$work/gui.dta"
  set -- $line
  win_t+=("$1"); gaps+=("$2"); win_m+=("$((${6} / 1024))")
  home=$(mktemp -d)
  line=$(HOME=$home GSETTINGS_BACKEND=memory "$build/gui/gui_transfer" --stop "$work/big.csv" "$work/stop.dta" 2>/dev/null)
  rm -rf "$home" "$work/stop.dta"
  set -- $line
  stops+=("$3")
  line=$(cd "$work" && /usr/bin/time -f "%e %M" "$root/$build/qx/qx" job.qxcmd 2>&1 >/dev/null | tail -1)
  rm -f "$work/qx.dta"
  set -- $line
  qx_t+=("$1"); qx_m+=("$(($2 / 1024))")
done
printf '%-44s %8s s %6s MB\n' "window: 1,000,000 rows delimited -> Stata" \
  "$(printf '%s\n' "${win_t[@]}" | median)" "$(printf '%s\n' "${win_m[@]}" | median)"
printf '%-44s %8s s %6s MB\n' "qx: the same transfer" \
  "$(printf '%s\n' "${qx_t[@]}" | median)" "$(printf '%s\n' "${qx_m[@]}" | median)"
printf '%-44s %8s s\n' "window: longest gap between progress updates" "$(printf '%s\n' "${gaps[@]}" | median)"
printf '%-44s %8s s\n' "window: Stop to the end of the record loop" "$(printf '%s\n' "${stops[@]}" | median)"
