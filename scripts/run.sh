#!/usr/bin/env bash
# Installs what is missing, builds, and runs TALVEK on the directory given (default: the current one).
set -euo pipefail
dir=${1:-$PWD}
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc)"
exec build/release/cli/talvek-cli "$dir"
