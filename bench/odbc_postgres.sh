#!/usr/bin/env bash
# PostgreSQL through ODBC beside psql's \copy, on a private cluster started here (initdb, pg_ctl)
# on a free local port and stopped whatever happens. The same generated file (N rows by 20 mixed
# columns, bench/make_delimited.py) goes into a table by qx (copy file.csv odbc) and by
# `psql \copy ... FROM`, and out of it by qx (copy odbc out.csv) and by `psql \copy ... TO`.
# Every figure is the median of 3 runs of wall time, processor time and peak memory of the command
# (/usr/bin/time -v), and of the processor time of the server's backends in that run.
# Target: qx within 2x of \copy each way, with bounded memory.
#
#   bench/odbc_postgres.sh              1,000,000 rows
#   bench/odbc_postgres.sh --rows N     another size
#   bench/odbc_postgres.sh --cpus 0,1   the server and every command on those processors
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=bench/out
mkdir -p "$out"
rows=1000000
pin=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rows) rows=$2; shift 2 ;;
    --cpus) pin=(taskset -c "$2"); shift 2 ;;
    *) echo "bench: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
bin=/usr/lib/postgresql/15/bin
[ -x "$bin/pg_ctl" ] || { echo "bench: PostgreSQL's server (postgresql) is missing" >&2; exit 1; }
[ -r /usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so ] || { echo "bench: odbc-postgresql is missing" >&2; exit 1; }

# QX_BENCH_QX names a qx binary already built (the script's own Release build otherwise).
if [ -n "${QX_BENCH_QX:-}" ]; then
  qx=$(realpath "$QX_BENCH_QX")
else
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench -j3 --target qx >/dev/null
  qx=$root/build-bench/qx/qx
fi

# The cluster, owned by an unprivileged user when this runs as root.
work=$(mktemp -d /tmp/qx-bench-pg-XXXXXX)
chmod 755 "$work"
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$work"
  as=(runuser -u postgres --)
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
stop() {
  "${as[@]}" "$bin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap stop EXIT
"${as[@]}" "$bin/initdb" -D "$work/data" -U qx --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
"${as[@]}" "${pin[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/log" -w \
  -o "-p $port -k $work -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off" start >/dev/null
psql=(psql -X -q -h 127.0.0.1 -p "$port" -U qx -d postgres -v ON_ERROR_STOP=1)

# unixODBC's files of this run alone.
printf '[QxPostgres]\nDriver = /usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n' >"$work/odbcinst.ini"
: >"$work/odbc.ini"
export ODBCSYSINI=$work ODBCINI=$work/odbc.ini HOME=$work
conn="DRIVER=QxPostgres;SERVER=127.0.0.1;PORT=$port;DATABASE=postgres;UID=qx"

data="$out/bench_${rows}.csv"
[ -s "$data" ] || python3 bench/make_delimited.py "$rows" "$data"
data=$(cd "$(dirname "$data")" && pwd)/$(basename "$data")

# The server's processor time so far: its exited backends' time, as the postmaster collected it.
server_cpu() {
  local pm
  pm=$(head -1 "$work/data/postmaster.pid")
  awk -v hz="$(getconf CLK_TCK)" '{ print ($16 + $17) / hz }' "/proc/$pm/stat"
}
last_wall=0
measure() {
  local name=$1; shift
  local walls=() mems=() cpus=() servers=()
  for _ in 1 2 3; do
    [ -z "${before:-}" ] || eval "$before"
    local s0
    s0=$(server_cpu)
    "${pin[@]}" /usr/bin/time -v -o "$out/time.txt" "$@" >/dev/null
    sleep 0.2  # the backend's exit reaches the postmaster
    servers+=("$(awk -v a="$s0" -v b="$(server_cpu)" 'BEGIN { printf "%.2f", b - a }')")
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,a,":"); s=0; for(i=1;i<=n;i++) s=s*60+a[i]; print s}' "$out/time.txt")")
    cpus+=("$(awk -F': ' '/User time|System time/ {s+=$2} END {printf "%.2f", s}' "$out/time.txt")")
    mems+=("$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$out/time.txt")")
  done
  local wall mem cpu server
  wall=$(printf '%s\n' "${walls[@]}" | sort -g | sed -n 2p)
  mem=$(printf '%s\n' "${mems[@]}" | sort -g | sed -n 2p)
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | sed -n 2p)
  server=$(printf '%s\n' "${servers[@]}" | sort -g | sed -n 2p)
  printf '%-34s %8.2f s wall %8.2f s CPU %8.2f s server CPU %8.1f MB\n' "$name" "$wall" "$cpu" "$server" "$mem"
  last_wall=$wall
}
ratio() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%-34s %10.2f x \\copy (target: 2 x at most)\n", n, a / b }'; }

cat >"$work/in.qxcmd" <<EOF
dbw connstr $conn
dbw table ours
copy $data odbc
quit
EOF
cat >"$work/out.qxcmd" <<EOF
dbr connstr $conn
dbr table ours
copy odbc $work/ours.csv
quit
EOF
echo "== $rows rows x 20 columns ($(du -h "$data" | cut -f1)) into and out of PostgreSQL =="
before="${psql[*]} -c 'DROP TABLE IF EXISTS ours' >/dev/null"
measure "qx file -> PostgreSQL" "$qx" "$work/in.qxcmd"
ours_in=$last_wall
"${psql[@]}" -c 'CREATE TABLE peer (LIKE ours)'
before="${psql[*]} -c 'TRUNCATE peer' >/dev/null"
measure "psql \\copy FROM" "${psql[@]}" -c "\\copy peer FROM '$data' CSV HEADER"
ratio "$ours_in" "$last_wall" "qx into PostgreSQL"
before="rm -f $work/ours.csv"
measure "qx PostgreSQL -> file" "$qx" "$work/out.qxcmd"
ours_out=$last_wall
before="rm -f $work/peer.csv"
measure "psql \\copy TO" "${psql[@]}" -c "\\copy ours TO '$work/peer.csv' CSV HEADER"
ratio "$ours_out" "$last_wall" "qx out of PostgreSQL"
echo "rows in the table: $("${psql[@]}" -t -A -c 'SELECT COUNT(*) FROM ours')"
