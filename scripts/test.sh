#!/usr/bin/env bash
# Installs what is missing (scripts/packages/: run, test and windows), builds from scratch and
# runs every test: release build with all tests, the core tests again under AddressSanitizer/UBSan,
# the format check, and any further suites (scripts/test-*.sh, the package test among them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run test windows
jobs=$(nproc)

bash scripts/check-format.sh

rm -rf build/release build/asan
cmake --preset release >/dev/null
cmake --build build/release -j "$jobs"
ctest --preset release -j "$jobs"

cmake --preset asan -DTALVEK_BUILD_UI=OFF >/dev/null
cmake --build build/asan -j "$jobs"
ctest --preset asan -j "$jobs"

for extra in scripts/test-*.sh; do
  [ -e "$extra" ] || continue
  echo "== $extra"
  bash "$extra"
done
