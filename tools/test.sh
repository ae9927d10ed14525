#!/usr/bin/env bash
# Installs what is missing, builds the sanitized test build and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

# The code keeps the project's clang-format style (.clang-format): a file that differs fails the run and
# `clang-format -i FILE` mends it.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

# No display or sound card is needed: SDL runs on its dummy drivers and the software renderer.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1

jobs=$(nproc)
# A warning in the project's own code fails the build (TALLYRA_WERROR).
cmake -S . -B build-test -G Ninja -DTALLYRA_SANITIZE=ON -DTALLYRA_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

# Fuzz targets (clang and libFuzzer), each for a bounded time.
if [ -x tools/fuzz.sh ]; then
  tools/fuzz.sh
fi

# The tests whose code runs on several threads, again under ThreadSanitizer.
tools/tsan.sh
