#!/usr/bin/env bash
# Window cases on a real X server with a window manager (openbox) framing and placing the
# windows: boxes_wm.sh TEST_BINARY [GTEST_FILTER] (the message boxes by default). The caller's
# environment goes through (QT_SCALE_FACTOR, say).
set -euo pipefail
source "$(dirname "$0")/../../scripts/xvfb-session.sh"
xvfb_session
xvfb_openbox
QT_QPA_PLATFORM=xcb "$1" --gtest_filter="${2:-MessageBoxes.*}"
