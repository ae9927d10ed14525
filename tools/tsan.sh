#!/usr/bin/env bash
# The tests whose code runs on several threads (the server, the SDK's clients, the room service, the engine's
# web downloads and its work on threads of their own) under ThreadSanitizer, in a build of their own that
# makes only what they need: the layers below the game, their test programs and the server, without the game
# library. A race report ends the program that finds it, the test with it. tools/test.sh runs it last (it
# installs what this needs).
set -euo pipefail
cd "$(dirname "$0")/.."

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
jobs=$(nproc)
cmake -S . -B build-tsan -G Ninja -DTALLYRA_SANITIZE=thread -DTALLYRA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALLYRA_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target tallyra-server tests_server tests_sdk tests_net tests_engine
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan-suppressions.txt"
# In this build tests_engine holds the web tests and the waits for work alone (tests/engine/CMakeLists.txt).
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L '^(server|sdk|net|engine)$'
