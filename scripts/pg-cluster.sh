#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests and the benchmark.
#   scripts/pg-cluster.sh start DIR   initdb in DIR/data, a server on the Unix socket in
#                                     DIR/socket only (no TCP), a role and a database
#   scripts/pg-cluster.sh stop DIR    stops that server (the folder is left to the caller)
#   scripts/pg-cluster.sh env DIR     prints the export lines that point a test at it
# The server runs as an unprivileged user: as root that is Debian's "postgres" user (initdb
# refuses root), otherwise the calling user. Only the socket's owner and root can reach
# it: the socket folder is 0700. The test role signs in with a password (scram-sha-256),
# kept in DIR/password, readable by its owner only; the cluster's superuser signs in over
# the same socket without one, for the set-up here.
set -euo pipefail

command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop|env DIR" >&2
  exit 2
fi

bin=""
for candidate in /usr/lib/postgresql/*/bin; do
  [ -x "$candidate/initdb" ] && bin=$candidate
done
if [ -z "$bin" ]; then
  echo "PostgreSQL's server programs are not installed (run scripts/setup.sh)" >&2
  exit 1
fi

superuser=corvane_admin
role=corvane
database=corvane_test

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

print_env() {
  local abs
  abs=$(cd "$dir" && pwd)
  echo "export CORVANE_TEST_PG_SOCKET=$abs/socket"
  echo "export CORVANE_TEST_PG_DATABASE=$database"
  echo "export CORVANE_TEST_PG_USER=$role"
  echo "export CORVANE_TEST_PG_PASSWORD_FILE=$abs/password"
}

case "$command" in
start)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ -e "$dir/data" ]; then
    echo "$dir/data exists already: give an empty folder" >&2
    exit 1
  fi
  # The server user must reach its folders through DIR.
  chmod 0711 "$dir"
  mkdir -m 0700 "$dir/data" "$dir/socket"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$dir/data" "$dir/socket"
  fi
  (umask 077 && head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$dir/password")
  as_server "$bin/initdb" -D "$dir/data" -U "$superuser" -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=reject --no-sync >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  # Password sign-in for everyone but the superuser, as a real installation would ask.
  as_server sh -c "printf 'local all %s trust\nlocal all all scram-sha-256\n' '$superuser' >'$dir/data/pg_hba.conf'"
  # Small and quick: no TCP, no durability a throwaway cluster does not need.
  as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/data/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir/socket' -c unix_socket_permissions=0700 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=100 -c shared_buffers=64MB" \
    start >/dev/null ||
    { as_server cat "$dir/data/server.log" >&2; exit 1; }
  psql_admin=("$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir/socket" -U "$superuser" -d postgres)
  as_server "${psql_admin[@]}" -c "CREATE ROLE $role LOGIN CREATEDB PASSWORD '$(cat "$dir/password")'" >/dev/null
  as_server "${psql_admin[@]}" -c "CREATE DATABASE $database OWNER $role" >/dev/null
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 60 stop >/dev/null
  fi
  ;;
env)
  print_env
  ;;
*)
  echo "usage: $0 start|stop|env DIR" >&2
  exit 2
  ;;
esac
