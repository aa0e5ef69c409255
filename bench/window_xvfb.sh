#!/usr/bin/env bash
# window_bench in a real X server: a private Xvfb (scripts/xvfb-session.sh), Qt's xcb platform.
#   bench/window_xvfb.sh BUILD/bench/window_bench DIR [ARGS...]
set -euo pipefail
bench=$1
shift
source "$(dirname "$0")/../scripts/xvfb-session.sh"
xvfb_session
QT_QPA_PLATFORM=xcb "$bench" "$@"
