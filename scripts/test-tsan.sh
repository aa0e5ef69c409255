#!/usr/bin/env bash
# The parallel walk's tests and the Clear/Delete race tests under ThreadSanitizer (the tsan
# preset, without the window).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
rm -rf build/tsan
cmake --preset tsan >/dev/null
cmake --build build/tsan -j "$jobs" --target talvek_parallel_tests talvek_actions_tests
ctest --preset tsan -L "parallel|race" -j "$jobs"
