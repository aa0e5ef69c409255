#!/usr/bin/env bash
# Window cases on a real X server with a window manager (openbox) framing and placing the
# windows: boxes_wm.sh TEST_BINARY [GTEST_FILTER] (the message boxes by default). The caller's
# environment goes through (QT_SCALE_FACTOR, say).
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
QT_QPA_PLATFORM=xcb "$1" --gtest_filter="${2:-MessageBoxes.*}"
