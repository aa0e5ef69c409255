#!/usr/bin/env bash
# Takes the README's picture of the window after a real scan, in a private Xvfb:
#   scripts/screenshot.sh [DIR [OUT.png]]     (default: /usr/share, docs/window.png)
# Builds the release window first when it is missing. Needs Xvfb, xdotool, xclip, imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-/usr/share}
out=${2:-docs/window.png}
talvek=build/release/app/talvek
if [ ! -x "$talvek" ]; then
  cmake --preset release >/dev/null
  cmake --build build/release -j "$(nproc)" --target talvek
fi

source scripts/xvfb-session.sh
xvfb_session

QT_QPA_PLATFORM=xcb "$talvek" "$dir" >"$work/talvek.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^TALVEK' | head -n 1)

# The scan is through when Copy All (540, 346 in the window) gives the same rows twice running.
last=""
for _ in $(seq 1 240); do
  sleep 1
  xdotool mousemove --window "$window" 540 346 click 1
  now=$(xclip -selection clipboard -o 2>/dev/null | md5sum)
  [ "$now" = "$last" ] && [ "$(xclip -selection clipboard -o 2>/dev/null | head -c 1)" != "" ] && break
  last=$now
done
sleep 1.5  # the status line follows once a second
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "wrote $out"
