#!/usr/bin/env bash
# Builds the fuzz targets under fuzz/ with clang and libFuzzer in their own build folder, then runs each for
# a bounded time (60 seconds unless FUZZ_SECONDS says otherwise). A crash fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=build-fuzz
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "$(nproc)"

"$build/MakeRoomSeeds" "$build/seeds/RoomFrameFuzzer" "$build/seeds/RoomCoreFuzzer"
for target in RoomFrameFuzzer RoomCoreFuzzer; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzzing $target for $seconds seconds"
  "$build/$target" -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" "$build/seeds/$target"
done
