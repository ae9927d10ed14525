#!/usr/bin/env bash
# Makes the README's screenshots, docs/images/quiz.png and docs/images/results.png, with the game's own
# headless software renderer, by playing tools/screenshots.txt.
#
#     tools/make-screenshots.sh [BUILD_DIR]     (default: build; the game must be built there)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
game="$build/app/tallyra"
if [ ! -x "$game" ]; then
  echo "no game at $game: build it first (cmake --build $build)" >&2
  exit 1
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir -p "$root/docs/images"
cd "$root"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software \
  "$game" --headless --data-dir "$data" --script tools/screenshots.txt \
  --log "$data/game.log" > /dev/null 2> "$data/errors" || { cat "$data/errors" >&2; exit 1; }
echo "wrote docs/images/quiz.png and docs/images/results.png"
