#!/usr/bin/env bash
# MAT-files and R workspaces through the engine beside scipy and R, on the same input in the same
# run: writing (delimited text to .mat / .RData) and reading (.mat / .RData to delimited text).
# Every figure is the median of 3 runs of wall time, processor time and peak memory
# (/usr/bin/time -v). The peers hold the whole table in memory, as they must. Two more files are
# read that our writer does not make: a compressed level 5 file written by scipy (its texts
# character matrices) and a 7.3 file laid out by h5py as Matlab lays it out (one text column a cell
# array, the others character matrices). Run it pinned to cores, as in
# `taskset -c 2-7 bash bench/matlab_r.sh`; the load average is printed before and after.
#
#   bench/matlab_r.sh                  1,000,000 rows x 20 columns
#   bench/matlab_r.sh --rows 100000    a quick run
#   bench/matlab_r.sh --no-scipy-write  without scipy's savemat (about 10 minutes a run at 1,000,000
#                                       rows)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=bench/out
rows=1000000
scipy_write=1
while [ $# -gt 0 ]; do
  case $1 in
    --rows) rows=$2; shift 2 ;;
    --no-scipy-write) scipy_write=0; shift ;;
    *) echo "usage: bench/matlab_r.sh [--rows N] [--no-scipy-write]" >&2; exit 2 ;;
  esac
done
case $rows in ''|*[!0-9]*) echo "bench: --rows needs a whole number" >&2; exit 2 ;; esac
mkdir -p "$out/statfiles"
work=$(mktemp -d "$out/matlab_r.XXXXXX")
trap 'rm -rf "$work"' EXIT
for tool in /usr/bin/time Rscript; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (see scripts/packages.txt)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import scipy.io, pandas, h5py' 2>/dev/null || { echo "bench: python3-scipy, pandas or h5py is missing" >&2; exit 1; }

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j 3 --target engine_convert >/dev/null
convert=build-release/bench/engine_convert
csv=$out/statfiles/stat_${rows}.csv
if [ ! -s "$csv" ]; then
  /usr/bin/python3 bench/make_delimited.py --stat "$rows" "$work/stat.csv"
  mv "$work/stat.csv" "$csv"
fi

measure() {
  local walls=() cpus=() mems=()
  for _ in 1 2 3; do
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt"; then
      wall="failed" cpu="" mem=""
      echo "bench: $* failed:" >&2; head -5 "$work/err.txt" >&2
      return
    fi
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,a,":"); s=0; for(i=1;i<=n;i++) s=s*60+a[i]; print s}' "$work/time.txt")")
    cpus+=("$(awk -F': ' '/(User|System) time \(seconds\)/ {s+=$2} END {print s}' "$work/time.txt")")
    mems+=("$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$work/time.txt")")
  done
  wall=$(printf '%s\n' "${walls[@]}" | sort -g | sed -n 2p)
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | sed -n 2p)
  mem=$(printf '%s\n' "${mems[@]}" | sort -g | sed -n 2p)
}
row() { printf '%-34s %10s s %10s s %10s MB\n' "$1" "$wall" "$cpu" "$mem"; }

cat >"$work/scipy_write.py" <<'PY'
import sys, pandas as pd, scipy.io as sio
df = pd.read_csv(sys.argv[1], low_memory=False)
sio.savemat(sys.argv[2], {c: (df[c].to_numpy().reshape(-1, 1) if df[c].dtype != object
                              else df[c].fillna('').to_numpy(dtype=object).reshape(-1, 1)) for c in df.columns})
PY
cat >"$work/scipy_read.py" <<'PY'
import sys, pandas as pd, scipy.io as sio
m = sio.loadmat(sys.argv[1], squeeze_me=True)
pd.DataFrame({k: v for k, v in m.items() if not k.startswith('__')}).to_csv(sys.argv[2], index=False)
PY
cat >"$work/peer_files.py" <<'PY'
import sys, numpy as np, pandas as pd, scipy.io as sio, h5py
df = pd.read_csv(sys.argv[1], low_memory=False)
n = len(df)
texts = [c for c in df.columns if df[c].dtype == object]
def chars(c):
    return df[c].fillna('').to_numpy(dtype=str)
sio.savemat(sys.argv[2], {c: chars(c) if c in texts else df[c].to_numpy(dtype=float).reshape(-1, 1) for c in df.columns},
            do_compression=True)
f = h5py.File(sys.argv[3], 'w', userblock_size=512)
def put(name, data, cls, where=f):
    ds = where.create_dataset(name, data=data)
    ds.attrs['MATLAB_class'] = np.bytes_(cls)
    if cls == 'char':
        ds.attrs['MATLAB_int_decode'] = np.int32(2)
    return ds
refs = f.create_group('#refs#')
for c in df.columns:
    if c == texts[0]:
        cells = []
        for i, t in enumerate(chars(c)):
            ds = put('c%d' % i, np.frombuffer(t.encode('utf-16-le'), dtype='<u2').reshape(-1, 1), 'char', refs)
            cells.append(ds.ref)
        put(c, np.array([cells], dtype=h5py.ref_dtype), 'cell')
    elif c in texts:
        a = chars(c)
        w = max(1, a.dtype.itemsize // 4)
        u = a.view(np.uint32).reshape(n, w).astype(np.uint16)
        u[u == 0] = 32
        put(c, u.T.copy(), 'char')
    else:
        put(c, df[c].to_numpy(dtype=float).reshape(1, -1), 'double')
f.close()
with open(sys.argv[3], 'r+b') as out:
    out.write(b'MATLAB 7.3 MAT-file'.ljust(124) + b'\x00\x02IM')
PY

echo "Rows: $rows. Wall time, processor time and peak memory, medians of 3 runs."
echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
measure "$convert" 18 "$csv" 29 "$work/ours.mat"; row "qx: csv -> .mat (level 5)"
if [ "$scipy_write" = 1 ]; then
  measure /usr/bin/python3 "$work/scipy_write.py" "$csv" "$work/peer.mat"; row "scipy: csv -> .mat"
fi
measure "$convert" 29 "$work/ours.mat" 18 "$work/ours_mat.csv"; row "qx: .mat -> csv"
measure /usr/bin/python3 "$work/scipy_read.py" "$work/ours.mat" "$work/peer_mat.csv"; row "scipy: .mat -> csv"
measure "$convert" 18 "$csv" 56 "$work/ours73.mat"; row "qx: csv -> .mat (7.3)"
measure "$convert" 56 "$work/ours73.mat" 18 "$work/ours_mat73.csv"; row "qx: .mat (7.3) -> csv"
measure "$convert" 18 "$csv" 51 "$work/ours.RData"; row "qx: csv -> .RData"
measure Rscript --vanilla -e "df <- read.csv('$csv'); save(df, file = '$work/peer.RData')"; row "R: csv -> .RData"
measure "$convert" 51 "$work/peer.RData" 18 "$work/ours_r.csv"; row "qx: .RData -> csv"
measure Rscript --vanilla -e "load('$work/peer.RData'); write.csv(df, '$work/peer_r.csv', row.names = FALSE)"; row "R: .RData -> csv"
/usr/bin/python3 "$work/peer_files.py" "$csv" "$work/zipped.mat" "$work/cells73.mat"
measure "$convert" 29 "$work/zipped.mat" 18 "$work/ours_zipped.csv"; row "qx: scipy's compressed .mat -> csv"
measure /usr/bin/python3 "$work/scipy_read.py" "$work/zipped.mat" "$work/peer_zipped.csv"; row "scipy: compressed .mat -> csv"
measure "$convert" 56 "$work/cells73.mat" 18 "$work/ours_cells73.csv"; row "qx: .mat (7.3, cells) -> csv"
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
