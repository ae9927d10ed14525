#!/usr/bin/env bash
# A whole deployment past one machine, on this one, for trying it out: a PostgreSQL cluster and a Redis
# in a fresh temporary folder, two HTTP processes (--http-only: no room service) on that store with their
# boards in that Redis, and two room processes sharing their lobby through it; everything on 127.0.0.1
# and free ports. Prints the addresses and the game's command line, and stops everything (and removes the
# folder) on Ctrl+C.
#
#   tools/cluster.sh [--server PATH]      (default build/server/tallyra-server, built when missing)
#
# PostgreSQL trusts every local login here: it is for trials on one machine, not for serving. Redis asks
# for a password made at random for the run (requirepass in its config file, which only its user reads);
# the servers read it from a file only this user may read (--redis-password-file), so it is on no command
# line.
# As root (PostgreSQL refuses root) they run as Debian's `postgres` and `redis` users. setpriv switches the
# user and then executes the program itself, so each pid kept here is the program's own and stopping it
# by that pid stops it.
set -euo pipefail
cd "$(dirname "$0")/.."

server=build/server/tallyra-server
while [[ $# -gt 0 ]]; do
  case $1 in
    --server) server=$2; shift 2 ;;
    *) echo "usage: tools/cluster.sh [--server PATH]" >&2; exit 2 ;;
  esac
done

pg_bin=/usr/lib/postgresql/15/bin
for program in "$pg_bin/initdb" "$pg_bin/postgres" /usr/bin/redis-server; do
  if [[ ! -x $program ]]; then
    echo "cluster: $program is missing; tools/install-deps.sh installs it" >&2
    exit 1
  fi
done
if [[ ! -x $server ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLYRA_BUILD_TESTS=OFF -DTALLYRA_BUILD_BENCH=OFF
  cmake --build build -j 2 --target tallyra-server
fi

dir=$(mktemp -d /tmp/tallyra-cluster-XXXXXX)
chmod 0755 "$dir"
pids=()
stopping=0
stop_all() {
  [[ $stopping == 1 ]] && return
  stopping=1
  trap - INT TERM EXIT
  # The last started first: the servers before their store and Redis.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
  echo "cluster: stopped"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# A TCP port on 127.0.0.1 that was free a moment ago.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Runs "$@" as the user $1 names when this is root (the program itself, through setpriv's exec), else as
# the caller.
as_user() {
  local user=$1
  shift
  if [[ $(id -u) == 0 ]]; then
    exec setpriv --reuid="$user" --regid="$user" --clear-groups -- "$@"
  fi
  exec "$@"
}
pg_user=$([[ $(id -u) == 0 ]] && echo postgres || id -un)
redis_user=$([[ $(id -u) == 0 ]] && echo redis || id -un)
mkdir -p "$dir/postgres" "$dir/redis" "$dir/logs"
if [[ $(id -u) == 0 ]]; then
  chown postgres: "$dir/postgres"
  chown redis: "$dir/redis"
fi

# Waits up to 30 s for "$@" to succeed.
wait_for() {
  for _ in $(seq 1 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

pg_port=$(free_port)
(as_user "$pg_user" "$pg_bin/initdb" -D "$dir/postgres/data" -U "$pg_user" -A trust -E UTF8 --locale=C \
  --no-sync) >"$dir/logs/initdb.log" 2>&1 || { cat "$dir/logs/initdb.log" >&2; exit 1; }
(as_user "$pg_user" "$pg_bin/postgres" -D "$dir/postgres/data" -k "$dir/postgres" -h 127.0.0.1 \
  -p "$pg_port" -c max_connections=200) >"$dir/logs/postgres.log" 2>&1 &
pids+=($!)
wait_for "$pg_bin/pg_isready" -q -h 127.0.0.1 -p "$pg_port" -U "$pg_user" -d postgres ||
  { echo "cluster: PostgreSQL did not start:" >&2; cat "$dir/logs/postgres.log" >&2; exit 1; }
"$pg_bin/psql" -q -h 127.0.0.1 -p "$pg_port" -U "$pg_user" -d postgres -c "CREATE DATABASE tallyra" >/dev/null
store="postgresql://$pg_user@127.0.0.1:$pg_port/tallyra"

redis_port=$(free_port)
# 24 random bytes in base64: no character that the config file would need quoted.
redis_password=$(head -c 24 /dev/urandom | base64)
redis_password_file="$dir/redis-password"
(umask 077 && printf '%s\n' "$redis_password" >"$redis_password_file")
chmod 600 "$redis_password_file"
(umask 077 && printf 'requirepass %s\n' "$redis_password" >"$dir/redis/redis.conf")
if [[ $(id -u) == 0 ]]; then
  chown redis: "$dir/redis/redis.conf"
fi
(as_user "$redis_user" /usr/bin/redis-server "$dir/redis/redis.conf" --bind 127.0.0.1 --port "$redis_port" \
  --dir "$dir/redis" --save "" --appendonly no --daemonize no) >"$dir/logs/redis.log" 2>&1 &
pids+=($!)
# redis-cli takes the password from REDISCLI_AUTH (its environment, not its command line).
redis_ping() {
  REDISCLI_AUTH=$redis_password redis-cli -h 127.0.0.1 -p "$redis_port" ping | grep -q PONG
}
wait_for redis_ping ||
  { echo "cluster: Redis did not start:" >&2; cat "$dir/logs/redis.log" >&2; exit 1; }
redis="redis://127.0.0.1:$redis_port"

# Starts tallyra-server with "$@" (its output in logs/NAME.*) and waits for its "listening" line, which it
# leaves in $listening.
listening=""
start_server() {
  local name=$1
  shift
  "$server" "$@" >"$dir/logs/$name.out" 2>"$dir/logs/$name.log" &
  pids+=($!)
  if ! wait_for grep -q '^listening' "$dir/logs/$name.out"; then
    echo "cluster: $name did not start:" >&2
    cat "$dir/logs/$name.log" >&2
    exit 1
  fi
  listening=$(head -n 1 "$dir/logs/$name.out")
}

http_urls=()
for n in 1 2; do
  start_server "http$n" --http-only --store "$store" --redis "$redis" --redis-password-file "$redis_password_file" \
    --host 127.0.0.1 --http-port 0
  http=$(sed -E 's/.*http=([^ ]+).*/\1/' <<<"$listening")
  http_urls+=("http://$http")
  echo "HTTP process $n:  http://$http"
done

room_addresses=()
if "$server" --help 2>/dev/null | grep -q -- '--room-only' && "$server" --help 2>/dev/null | grep -q -- '--advertise'; then
  for n in 1 2; do
    port=$(free_port)
    start_server "room$n" --room-only --redis "$redis" --redis-password-file "$redis_password_file" \
      --host 127.0.0.1 --room-port "$port" --advertise "127.0.0.1:$port"
    room_addresses+=("127.0.0.1:$port")
    echo "room process $n:  127.0.0.1:$port"
  done
else
  echo "cluster: this tallyra-server does not know --room-only and --advertise yet: no room processes started" >&2
fi

echo "PostgreSQL:      $store (pid ${pids[0]})"
echo "Redis:           $redis (pid ${pids[1]}; its password in $redis_password_file)"
echo "logs:            $dir/logs"
urls=$(IFS=,; echo "${http_urls[*]}")
if [[ ${#room_addresses[@]} -gt 0 ]]; then
  echo "the game:        tallyra --server-url $urls --room-host 127.0.0.1 --room-port ${room_addresses[0]##*:}"
else
  echo "the game:        tallyra --server-url $urls"
fi
echo "Ctrl+C stops everything."
while true; do
  for pid in "${pids[@]}"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "cluster: process $pid ended; stopping the rest (logs were in $dir/logs)" >&2
      tail -n 20 "$dir"/logs/*.log >&2 || true
      exit 1
    fi
  done
  sleep 1
done
