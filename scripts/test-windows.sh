#!/usr/bin/env bash
# The Windows build: cross-compiles the core, talvek-cli.exe and the core tests with mingw-w64
# into build/windows and runs the tests under Wine. The packages come from install-deps.sh.
#
# Wine is prepared outside ctest: a prefix of its own under build/, made once with wineboot, and
# a wineserver kept running for the whole step (-p) with its output off every pipe, so that a
# test neither pays for a server start nor leaves ctest waiting on an inherited pipe. A crash
# must fail its test: the post-mortem debugger Wine would start (and which exits 0) is pointed
# at a program that does not exist.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

export WINEPREFIX="$PWD/build/wine-prefix"
export WINEDEBUG=-all
# Wine stores Windows names in the Unix locale's character set: UTF-8, so that any name can be
# made (under C/POSIX every non-ASCII name fails).
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
unset DISPLAY WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64  # the 64-bit loader itself: no 32-bit Wine needed
[ -x "$wine" ] || wine=wine

stop_server() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_server EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi
wineserver -p >/dev/null 2>&1 </dev/null || true  # fails only when one already serves this prefix
"$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
  /v Debugger /t REG_SZ /d 'talvek-no-debugger.exe' /f >/dev/null 2>&1
"$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
  /v Auto /t REG_SZ /d 1 /f >/dev/null 2>&1

cmake -S . -B build/windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTALVEK_WERROR=ON -DTALVEK_BUILD_UI=OFF -DTALVEK_BUILD_TESTS=ON >/dev/null
cmake --build build/windows -j "$jobs"
# One run of the tests before ctest's, its output off every pipe: the first programs a new
# wineserver runs start Wine's own background processes, which inherit the starter's output
# and keep it open, so that ctest waited for a test that had passed until its timeout.
"$wine" build/windows/tests/windows/talvek_windows_tests.exe >/dev/null 2>&1 </dev/null || true
ctest --test-dir build/windows -j "$jobs" --output-on-failure --timeout 120 </dev/null
