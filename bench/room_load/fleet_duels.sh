#!/usr/bin/env bash
# Duels on one or more room processes at once, each process on a core of its own and each driven by a
# room_load of its own on cores of its own, on 127.0.0.1 only. Prints every room_load's relayed call
# round trip and the CPU each server thread, Redis and each load generator used meanwhile.
#
#   bench/room_load/fleet_duels.sh [--processes N] [--plain] [--rooms R] [--server-cores 11,12]
#       [--redis-core 13] [--load-cores "0-4 5-9"] [--build DIR] [--perf DIR] [-- ROOM_LOAD_ARGS...]
#
# --processes N (1): room processes of one fleet (--room-only --redis --advertise), sharing a Redis
# started here; --plain: one lone process instead (no Redis, no fleet), for reference. --rooms R: duels
# per process. The n-th process takes the n-th of --server-cores and the n-th of --load-cores (one taskset
# list per generator, space-separated). After -- come room_load's own options (default --questions 5
# --question-ms 2000). Each generator plays its own game version, so no two share a room name. --perf DIR
# records each server with perf (call graphs) while the load runs, into DIR/serverN.perf.
set -euo pipefail
cd "$(dirname "$0")/../.."

processes=1
plain=0
rooms=3000
server_cores=11,12
redis_core=13
load_cores="0-4 5-9"
build=build-rel
perf_dir=""
load_args=(--questions 5 --question-ms 2000)
while [[ $# -gt 0 ]]; do
  case $1 in
    --processes) processes=$2; shift 2 ;;
    --plain) plain=1; processes=1; shift ;;
    --rooms) rooms=$2; shift 2 ;;
    --server-cores) server_cores=$2; shift 2 ;;
    --redis-core) redis_core=$2; shift 2 ;;
    --load-cores) load_cores=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --perf) perf_dir=$2; shift 2 ;;
    --) shift; load_args=("$@"); break ;;
    *) sed -n '2,14p' "$0" >&2; exit 2 ;;
  esac
done
server=$build/server/tallyra-server
room_load=$build/bench/room_load/room_load
IFS=, read -r -a server_core <<<"$server_cores"
read -r -a load_core <<<"$load_cores"
if ((${#server_core[@]} < processes || ${#load_core[@]} < processes)); then
  echo "fleet_duels: $processes processes need as many server cores and load core lists" >&2
  exit 2
fi

dir=$(mktemp -d /tmp/tallyra-fleet-duels-XXXXXX)
pids=()
stop_all() {
  trap - EXIT
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap stop_all EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# CPU ticks of each thread of a process, "NAME TICKS" a line.
thread_ticks() {
  for task in /proc/"$1"/task/*; do
    printf '%s %s\n' "$(cat "$task/comm")" "$(awk '{print $14 + $15}' <"$task/stat" | tail -n 1)"
  done 2>/dev/null | sort
}
# Ticks of a whole process.
process_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

limits=(--room-max-connections-per-address 1000000 --room-creates-per-address 1000000000
  --room-max-connections $((rooms * 2 + 1000)))
ulimit -n "$(ulimit -Hn)"

redis_pid=""
if ((plain == 0)); then
  redis_port=$(free_port)
  taskset -c "$redis_core" redis-server --bind 127.0.0.1 --port "$redis_port" --dir "$dir" --save "" \
    --appendonly no --daemonize no >"$dir/redis.log" 2>&1 &
  redis_pid=$!
  pids+=("$redis_pid")
  for _ in $(seq 1 100); do redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break; sleep 0.1; done
fi

server_pids=()
ports=()
for ((n = 0; n < processes; n++)); do
  port=$(free_port)
  if ((plain == 1)); then
    mkdir -p "$dir/data$n"
    args=(--data "$dir/data$n" --host 127.0.0.1 --http-port 0 --room-port "$port")
  else
    args=(--room-only --redis "redis://127.0.0.1:$redis_port" --host 127.0.0.1 --room-port "$port"
      --advertise "127.0.0.1:$port")
  fi
  taskset -c "${server_core[n]}" "$server" "${args[@]}" "${limits[@]}" >"$dir/server$n.out" \
    2>"$dir/server$n.log" &
  server_pids+=($!)
  pids+=($!)
  ports+=("$port")
  for _ in $(seq 1 300); do grep -q '^listening' "$dir/server$n.out" && break; sleep 0.1; done
done

declare -A before
for ((n = 0; n < processes; n++)); do
  while read -r name ticks; do before["$n $name"]=$((${before["$n $name"]:-0} + ticks)); done \
    < <(thread_ticks "${server_pids[n]}")
done
redis_before=$([[ -n $redis_pid ]] && process_ticks "$redis_pid" || echo 0)
start=$(date +%s.%N)

load_pids=()
for ((n = 0; n < processes; n++)); do
  taskset -c "${load_core[n]}" "$room_load" --port "${ports[n]}" --rooms "$rooms" \
    --game-version "v0.0.$((2 + n))" "${load_args[@]}" >"$dir/load$n.txt" 2>&1 &
  load_pids+=($!)
done
perf_pids=()
if [[ -n $perf_dir ]]; then
  mkdir -p "$perf_dir"
  for ((n = 0; n < processes; n++)); do
    perf record -q -g -p "${server_pids[n]}" -o "$perf_dir/server$n.perf" >/dev/null 2>&1 &
    perf_pids+=($!)
  done
fi
status=0
for pid in "${load_pids[@]}"; do wait "$pid" || status=1; done
for pid in "${perf_pids[@]}"; do kill -INT "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
seconds=$(echo "$(date +%s.%N) - $start" | bc)

hz=$(getconf CLK_TCK)
echo "$( ((plain)) && echo "plain process" || echo "$processes fleet process(es)"), $rooms duels each," \
  "room_load ${load_args[*]}; ${seconds%.*} s"
for ((n = 0; n < processes; n++)); do
  echo "process $n on core ${server_core[n]}, load on ${load_core[n]}:"
  grep -E '^(relayed call|probe|control|clients:|failed|client timers)' "$dir/load$n.txt" | sed 's/^/  /'
  declare -A after=()
  while read -r name ticks; do after["$name"]=$((${after["$name"]:-0} + ticks)); done \
    < <(thread_ticks "${server_pids[n]}")
  line="  server CPU seconds over the run:"
  for name in "${!after[@]}"; do
    used=$((after["$name"] - ${before["$n $name"]:-0}))
    ((used > 0)) && line+=" $name $(echo "scale=2; $used / $hz" | bc)"
  done
  echo "$line"
done
if [[ -n $redis_pid ]]; then
  echo "redis on core $redis_core: $(echo "scale=2; ($(process_ticks "$redis_pid") - $redis_before) / $hz" | bc)" \
    "CPU seconds"
fi
exit "$status"
