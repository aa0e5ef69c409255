#!/usr/bin/env bash
# The parallel walk's tests, the Clear/Delete race tests, a directory's files listed by lent
# threads and a subtree's tally, the ncdu export (its walk runs beside the scan's), the map's
# Move to Trash (its worker beside the window), its file tiles' and Files tab's listings, and its
# comparison and export threads under ThreadSanitizer:
# the tsan preset, with the window built for the last (Qt itself is not instrumented: see
# tests/trash/tsan_qt.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
rm -rf build/tsan
cmake --preset tsan -DTALVEK_BUILD_UI=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target talvek_parallel_tests talvek_actions_tests \
  talvek_core_tests talvek_store_tests talvek_opens_tests talvek-cli talvek_trash_qt_tests \
  talvek_map_qt_tests
ctest --preset tsan -L "parallel|race" -j "$jobs"
ctest --preset tsan -R '^NcduExport\.' -j "$jobs"
ctest --preset tsan -R '^(DirFiles|SubtreeTally)\.' -j "$jobs"
ctest --preset tsan -R '^trash\.Trash(Window|FileMenu)Test\.' -j "$jobs"
# These run talvek-cli through QProcess, which forks beside Qt's threads and execs at once.
TSAN_OPTIONS=halt_on_error=1:die_after_fork=0 QT_QPA_PLATFORM=offscreen \
  build/tsan/tests/map/talvek_map_qt_tests \
  --gtest_filter='GrowthWindowTest.*:MapFilesTest.*:MapFileTilesTest.*:FilesTabTest.*'
