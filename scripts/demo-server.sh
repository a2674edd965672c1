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
# program ends, and started again by the next make demo-server.
set -euo pipefail
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
demo="$root/demo-server"
cluster="$demo/cluster"
machine="$demo/machine"
location="$cluster/pyx"
trap '"$root/tests/support/pgcluster.sh" halt "$cluster" >/dev/null 2>&1 || true' EXIT
if [ ! -f "$machine/secrets.ini" ]; then
  rm -rf "$demo"
  mkdir -p "$demo" "$machine"
  "$root/tests/support/pgcluster.sh" start "$cluster" pyx >/dev/null
  pgpw=$(sed -E 's/.*:([^:]*)$/\1/' "$cluster/pgpass")
  printf '[Software\\VYK software\\PYX\\Settings]\nDbConnect=%s\n[Software\\VYK software\\PYX\\Database]\nUser=pyx\n' \
    "$location" > "$machine/registry.ini"
  ( umask 077; printf '[Software\\VYK software\\PYX\\Database]\nPassword=%s\n' "$pgpw" > "$machine/secrets.ini" )
  rm -f "$cluster/pgpass"
  export PYX_REGISTRY_MACHINE_DIR="$machine"
  # Filled as make demo fills its directory, then moved onto the server.
  staging="$(mktemp -d)"
  pw="$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 10)"
  PYX_SUPV_PASSWORD="$pw" "$root/$build/tools/pyxsetup" "$staging/data" >/dev/null
  "$root/$build/tools/pyxgen" --employees 12 --weeks 4 --passwords "$staging/data"
  "$root/$build/tools/pyxmove" "$staging/data" "$location" | tail -1
  rm -rf "$staging"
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
