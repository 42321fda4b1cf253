#!/usr/bin/env bash
# Start-up of the windowed program: the time from starting qx32w to its main window being shown,
# and its peak memory then; median of 3 runs, each with a fresh settings folder (a first start).
# Release build; runs inside xvfb-run. Targets: under 1 s and under 80 MB.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target qx32w gui_startup qx_resources >/dev/null

run() {
  local times=() mems=() home line
  for _ in 1 2 3; do
    home=$(mktemp -d)
    line=$(GSETTINGS_BACKEND=memory build-bench/bench/gui_startup build-bench/gui/qx32w "$home")
    rm -rf "$home"
    times+=("${line% *}")
    mems+=("${line#* }")
  done
  printf '%-34s %10s ms %10s MB\n' "qx32w start to main window" \
    "$(printf '%s\n' "${times[@]}" | sort -g | sed -n 2p)" \
    "$(printf '%s\n' "${mems[@]}" | sort -g | sed -n 2p)"
}

run
