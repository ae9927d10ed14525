#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window. When no tallyra-server answers on
# 127.0.0.1:8750, a local one is started beside the game (its data in the user's data folder) and stopped
# when the game closes, so login and leaderboards work out of the box.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLYRA_BUILD_TESTS=OFF -DTALLYRA_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"

server_host=127.0.0.1
server_port=8750
server_data="${XDG_DATA_HOME:-$HOME/.local/share}/tallyra/server"

# True when something on the port answers GET /health with 200.
server_answers() {
  local status
  exec 3<>"/dev/tcp/$server_host/$server_port" 2>/dev/null || return 1
  printf 'GET /health HTTP/1.0\r\nHost: %s\r\n\r\n' "$server_host" >&3
  read -r -t 2 status <&3 || status=""
  exec 3<&- 3>&-
  [[ $status == *" 200 "* ]]
}

server_pid=""
stop_server() {
  if [[ -n $server_pid ]] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid"
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT INT TERM

if ! server_answers; then
  mkdir -p "$server_data"
  build/server/tallyra-server --data "$server_data" --host "$server_host" --http-port "$server_port" \
    >/dev/null 2>>"$server_data/server.log" &
  server_pid=$!
  for _ in $(seq 1 100); do
    server_answers && break
    kill -0 "$server_pid" 2>/dev/null || { echo "tallyra-server did not start; see $server_data/server.log" >&2; server_pid=""; break; }
    sleep 0.1
  done
fi

status=0
build/app/tallyra "$@" || status=$?
exit "$status"
