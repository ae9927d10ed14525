#!/usr/bin/env bash
# Checks tallyra-server.service with systemd-analyze verify, offline, its program pointed at BINARY (the
# installed path is not there on a build machine). Any complaint fails.
#   deploy/check-unit.sh build/server/tallyra-server
set -euo pipefail
binary=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sed "s|/usr/local/bin/tallyra-server|$binary|g" "$(dirname "$0")/tallyra-server.service" >"$dir/tallyra-server.service"
complaints=$(systemd-analyze verify "$dir/tallyra-server.service" 2>&1) || true
if [ -n "$complaints" ]; then
  echo "$complaints"
  exit 1
fi
echo "tallyra-server.service verifies"
