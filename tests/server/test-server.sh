#!/usr/bin/env bash
# A private PostgreSQL server for the tests: made from the Debian packages in
# a temporary folder, reached only through a Unix socket there (no TCP port),
# and removed again afterwards.
#   test-server.sh start STATE   starts it; STATE gets its address and folder
#   test-server.sh stop STATE    stops it and removes its folder
# The tests' server skips the disk's flushes; with DURABLE=1 it flushes as a
# server in use does (for the benchmarks).
# The server refuses to run as root, so as root it runs as the user nobody.
set -euo pipefail
action=$1 state=$2

as_server=()
if [ "$(id -u)" -eq 0 ]; then
  as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

stop() {
  [ -f "$state" ] || return 0
  local dir
  dir=$(sed -n 2p "$state")
  if [ -d "$dir/data" ]; then
    (cd "$dir" && "${as_server[@]}" "$(sed -n 3p "$state")/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1) || true
  fi
  case "$dir" in /tmp/tessary-pg.*) rm -rf "$dir" ;; esac
  rm -f "$state"
}

case "$action" in
start)
  stop
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -x "$bin/initdb" ] || { echo "test-server: no PostgreSQL server installed (apt-get install postgresql)" >&2; exit 1; }
  # Short: a socket's path has room for about 100 bytes.
  dir=$(mktemp -d /tmp/tessary-pg.XXXXXX)
  chmod 755 "$dir"
  [ ${#as_server[@]} -eq 0 ] || chown nobody "$dir"
  cd "$dir"
  "${as_server[@]}" "$bin/initdb" -D "$dir/data" -U tessary -A trust -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  # Durability is not what the tests look at; speed is welcome.
  options="-c listen_addresses= -k $dir"
  [ "${DURABLE:-0}" = 1 ] || options="$options -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  if ! "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$options" start >/dev/null; then
    cat "$dir/server.log" >&2
    exit 1
  fi
  printf 'postgresql:///postgres?host=%s&user=tessary\n%s\n%s\n' "$dir" "$dir" "$bin" >"$state"
  ;;
stop) stop ;;
*) echo "usage: $0 start|stop STATE" >&2; exit 2 ;;
esac
