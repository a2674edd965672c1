#!/usr/bin/env bash
# A private PostgreSQL cluster for tests and the demonstration:
#   pgcluster.sh start DIR [DATABASE]   initdb in DIR, started with its Unix socket in DIR only
#   pgcluster.sh stop DIR               stopped and removed
#   pgcluster.sh resume DIR             an existing cluster started again (kept)
#   pgcluster.sh halt DIR               stopped, kept
# Run as root, the cluster belongs to the unprivileged user "nobody". Nothing
# listens on the network. The role "pyx" has a random password, written to
# DIR/pgpass (mode 0600) for PGPASSFILE; DIR/location holds "DIR/DATABASE".
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?directory}
db=${3:-pyxtest}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "PostgreSQL server binaries not found (install postgresql)" >&2; exit 1; }
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}
case "$cmd" in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown nobody "$dir"
  pw=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  umask 077
  printf '%s\n' "$pw" > "$dir/pw.tmp"
  [ "$(id -u)" -eq 0 ] && chown nobody "$dir/pw.tmp"
  as_owner "$bin/initdb" -D "$dir/data" -U pyx --pwfile="$dir/pw.tmp" --auth=scram-sha-256 -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  rm -f "$dir/pw.tmp"
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c unix_socket_permissions=0777 -c fsync=off -c max_connections=60" start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
  printf '%s:%s:*:pyx:%s\n' "$dir" 5432 "$pw" > "$dir/pgpass"
  chmod 600 "$dir/pgpass"
  PGPASSFILE="$dir/pgpass" "$bin/createdb" -h "$dir" -U pyx "$db"
  printf '%s/%s\n' "$dir" "$db" > "$dir/location"
  chmod 644 "$dir/location"
  echo "cluster started: $dir/$db"
  ;;
resume)
  [ -d "$dir/data" ] || { echo "no cluster in $dir" >&2; exit 1; }
  if ! as_owner "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c unix_socket_permissions=0777 -c max_connections=60" start >/dev/null \
      || { cat "$dir/server.log" >&2; exit 1; }
  fi
  ;;
halt)
  [ -f "$dir/data/postmaster.pid" ] && as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 \
    || as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  ;;
*) echo "usage: $0 start|stop|resume|halt DIR [DATABASE]" >&2; exit 2 ;;
esac
