#!/usr/bin/env bash
# Installs what is missing, builds, and opens the TALVEK window on the directory given (default:
# the current one); the scan starts by itself two seconds later. Without a display it runs
# talvek-cli on the directory instead.
set -euo pipefail
dir=${1:-$PWD}
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc)" --target talvek talvek-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display; running talvek-cli instead of the window" >&2
  exec build/release/cli/talvek-cli "$dir"
fi
exec build/release/app/talvek "$dir"
