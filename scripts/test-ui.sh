#!/usr/bin/env bash
# The window's tests again under AddressSanitizer and UBSan (the asan preset builds without the
# window): build/asan-ui, offscreen, plus the Xvfb end-to-end test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
rm -rf build/asan-ui
cmake --preset asan -B build/asan-ui -DTALVEK_BUILD_UI=ON >/dev/null
cmake --build build/asan-ui -j "$jobs" --target talvek_ui_tests talvek_actions_qt_tests talvek_actions_tests talvek_map_tests \
  talvek_map_qt_tests talvek talvek-cli
# Leaks are not checked: fontconfig and the Qt platform plugins keep caches to the end.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan-ui -R '^(window|actions|map)\.' -j "$jobs" --output-on-failure
