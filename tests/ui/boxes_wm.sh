#!/usr/bin/env bash
# The message box cases on a real X server with a window manager (openbox) drawing the title
# bars: boxes_wm.sh TEST_BINARY
set -euo pipefail
source "$(dirname "$0")/../../scripts/xvfb-session.sh"
xvfb_session
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# openbox owns the WM_S0 selection once it manages the screen.
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
QT_QPA_PLATFORM=xcb "$1" --gtest_filter='MessageBoxes.*'
