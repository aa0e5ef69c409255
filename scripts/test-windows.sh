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
serve() { wineserver -p >/dev/null 2>&1 </dev/null || true; }  # fails only when one already serves

# A step of Wine's set-up, its output off every pipe. One has failed once on a fresh prefix with
# no word said (status 53; not seen again in many runs): a failed step is tried once more with a
# new server, and a second failure names the step.
wine_step() {
  local what=$1 status=0
  shift
  "$@" >/dev/null 2>&1 </dev/null && return 0
  stop_server
  wineserver -w >/dev/null 2>&1 || true
  serve
  "$@" >/dev/null 2>&1 </dev/null || status=$?
  [ "$status" -eq 0 ] || echo "test-windows.sh: $what failed twice (status $status)" >&2
  return "$status"
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wine_step "wineboot --init" wineboot --init
  wineserver -w
fi
serve
aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
wine_step "setting the post-mortem debugger" \
  "$wine" reg add "$aedebug" /v Debugger /t REG_SZ /d 'talvek-no-debugger.exe' /f
wine_step "setting the post-mortem debugger" "$wine" reg add "$aedebug" /v Auto /t REG_SZ /d 1 /f

cmake -S . -B build/windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTALVEK_WERROR=ON -DTALVEK_BUILD_UI=OFF -DTALVEK_BUILD_TESTS=ON >/dev/null
cmake --build build/windows -j "$jobs"
# One run of the tests before ctest's, its output off every pipe: the first programs a new
# wineserver runs start Wine's own background processes, which inherit the starter's output
# and keep it open, so that ctest waited for a test that had passed until its timeout.
"$wine" build/windows/tests/windows/talvek_windows_tests.exe >/dev/null 2>&1 </dev/null || true
ctest --test-dir build/windows -j "$jobs" --output-on-failure --timeout 120 </dev/null
