#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALLYRA_BUILD_TESTS=OFF -DTALLYRA_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"
exec build/app/tallyra "$@"
