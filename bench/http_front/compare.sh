#!/usr/bin/env bash
# The HTTP front before and after, side by side in one run:
#
#   bench/http_front/compare.sh [REV] [http_front options...]
#
# builds a Release tallyra-server from git revision REV (default 5659619, the last with the cpp-httplib
# front) in a temporary worktree outside the repository, builds this tree's Release tallyra-server and
# http_front in build-rel, and runs http_front with both ("before" and "after"), each server on cores of its
# own (--server-cores, default 4). The temporary worktree is removed at the end, whatever happens.
set -euo pipefail

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
rev=5659619
if [[ $# -gt 0 && $1 != -* ]]; then
  rev=$1
  shift
fi
commit=$(git -C "$repo" rev-parse --verify "$rev^{commit}")
jobs=${JOBS:-4}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-http-front-before.XXXXXX")
cleanup() {
  git -C "$repo" worktree remove --force "$scratch/src" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "== building tallyra-server at ${commit:0:12} in $scratch"
git -C "$repo" worktree add --quiet --detach "$scratch/src" "$commit"
cmake -S "$scratch/src" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTALLYRA_BUILD_TESTS=OFF -DTALLYRA_BUILD_BENCH=OFF >"$scratch/configure.log" ||
  { cat "$scratch/configure.log"; exit 1; }
cmake --build "$scratch/build" -j "$jobs" --target tallyra-server

echo "== building this tree's tallyra-server and http_front in $repo/build-rel"
cmake -S "$repo" -B "$repo/build-rel" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$scratch/configure-rel.log" ||
  { cat "$scratch/configure-rel.log"; exit 1; }
cmake --build "$repo/build-rel" -j "$jobs" --target tallyra-server http_front

"$repo/build-rel/bench/http_front/http_front" \
  --server "before=$scratch/build/server/tallyra-server" \
  --server "after=$repo/build-rel/server/tallyra-server" "$@"
