#!/usr/bin/env bash
# The demonstration on a database server: a private PostgreSQL cluster under
# demo-server/ (owned by an unprivileged user, its Unix socket in that
# directory, nothing listening on the network), made once and filled as
# make demo fills demo-data/; then the program starts against it.
#   demo-server/cluster   the cluster and its socket
#   demo-server/machine   the local machine's settings: DbConnect, the role,
#                         its password in secrets.ini (mode 0600)
#   demo-server/bin       the program with the server driver marked installed
# The cluster runs while the program runs: it is halted (kept) when the
# program ends, and started again by the next make demo-server. The machine's
# settings appear only once the first fill has succeeded: a fill that fails
# or is stopped half-way removes demo-server/ again (a run after one that was
# killed outright finds no settings and starts over), so no half-filled
# database is ever taken as ready.
set -euo pipefail
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
demo="$root/demo-server"
cluster="$demo/cluster"
machine="$demo/machine"
location="$cluster/pyx"
filling=""
staging=""
finish() {
  if [ -n "$filling" ]; then
    "$root/tests/support/pgcluster.sh" stop "$cluster" >/dev/null 2>&1 || true
    rm -rf -- "$demo" ${staging:+"$staging"}
    echo "The demo database could not be filled; demo-server/ is removed again." >&2
  else
    "$root/tests/support/pgcluster.sh" halt "$cluster" >/dev/null 2>&1 || true
  fi
}
trap finish EXIT
if [ ! -f "$machine/secrets.ini" ]; then
  filling=1
  # What an earlier first fill left, its cluster perhaps still running, goes.
  if [ -d "$cluster" ]; then "$root/tests/support/pgcluster.sh" stop "$cluster" >/dev/null 2>&1 || true; fi
  rm -rf "$demo"
  fresh="$demo/machine.new"
  mkdir -p "$demo" "$fresh"
  "$root/tests/support/pgcluster.sh" start "$cluster" pyx >/dev/null
  pgpw=$(sed -E 's/.*:([^:]*)$/\1/' "$cluster/pgpass")
  printf '[Software\\VYK software\\PYX\\Settings]\nDbConnect=%s\n[Software\\VYK software\\PYX\\Database]\nUser=pyx\n' \
    "$location" > "$fresh/registry.ini"
  ( umask 077; printf '[Software\\VYK software\\PYX\\Database]\nPassword=%s\n' "$pgpw" > "$fresh/secrets.ini" )
  rm -f "$cluster/pgpass"
  export PYX_REGISTRY_MACHINE_DIR="$fresh"
  # Filled as make demo fills its directory, then moved onto the server.
  staging="$(mktemp -d)"
  pw="$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 10)"
  PYX_SUPV_PASSWORD="$pw" "$root/$build/tools/pyxsetup" "$staging/data" >/dev/null
  "$root/$build/tools/pyxgen" --employees 12 --weeks 4 --passwords "$staging/data"
  "$root/$build/tools/pyxmove" "$staging/data" "$location" | tail -1
  rm -rf "$staging"
  staging=""
  # Only now the settings the next run takes as the sign of a filled database.
  mv "$fresh" "$machine"
  filling=""
  echo "Demo database: $location"
  echo "Log in as SUPV with the password: $pw   (shown only this once)"
else
  "$root/tests/support/pgcluster.sh" resume "$cluster"
fi
export PYX_REGISTRY_MACHINE_DIR="$machine"
mkdir -p "$demo/bin" "$demo/work"
# The server driver counts as installed where its marker lies beside the program.
ln -f "$root/$build/src/main/PYX32" "$demo/bin/PYX32" 2>/dev/null || cp -f "$root/$build/src/main/PYX32" "$demo/bin/PYX32"
: > "$demo/bin/ADSDBE.DLL"
cd "$demo/work"
status=0
"$demo/bin/PYX32" || status=$?
exit $status
