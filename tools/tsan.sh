#!/usr/bin/env bash
# The tests whose code runs on several threads (the server, the SDK's clients, the room service and the
# engine's web downloads) under ThreadSanitizer, in a build of their own that makes only what they need. A
# race report ends the program that finds it, the test with it. Run it after tools/test.sh (which installs
# what it needs) and before a change to threaded code lands: on two cores its build takes about as long as
# the test build, so it is not part of the README's test command.
set -euo pipefail
cd "$(dirname "$0")/.."

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
jobs=$(nproc)
cmake -S . -B build-tsan -G Ninja -DTALLYRA_SANITIZE=thread -DTALLYRA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALLYRA_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target tallyra-server tests_server tests_sdk tests_net tests_engine
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan-suppressions.txt"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L '^(server|sdk|net)$'
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R '^WebTest\.'

