#!/usr/bin/env bash
# Runs a command against a private Xvfb server. The server picks a free display number itself
# (-displayfd), so several of these may run at once, unlike xvfb-run -a.
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$fifo" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 20 display <"$fifo"
DISPLAY=":$display" "$@"
