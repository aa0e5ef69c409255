#!/usr/bin/env bash
# The parallel walk's tests, the Clear/Delete race tests and the ncdu export (its walk runs beside
# the scan's) under ThreadSanitizer (the tsan preset, without the window).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
rm -rf build/tsan
cmake --preset tsan >/dev/null
cmake --build build/tsan -j "$jobs" --target talvek_parallel_tests talvek_actions_tests \
  talvek_store_tests talvek_opens_tests talvek-cli
ctest --preset tsan -L "parallel|race" -j "$jobs"
ctest --preset tsan -R '^NcduExport\.' -j "$jobs"
