#!/usr/bin/env bash
# Takes the pictures of the map coloured by kind and by age, with the legend (an entry chosen:
# its tiles outlined), after a real scan, in a private Xvfb:
#   scripts/screenshot-colours.sh [DIR [KINDS.png [AGES.png]]]
#   (default: /usr, docs/map-kinds.png, docs/map-ages.png)
# Extra environment (QT_SCALE_FACTOR=2, QT_STYLE_OVERRIDE, ...) passes to the window. Builds the
# release window first when it is missing. Needs Xvfb, xdotool, xclip, imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-/usr}
out=${2:-docs/map-kinds.png}
ages=${3:-docs/map-ages.png}
talvek=build/release/app/talvek
if [ ! -x "$talvek" ]; then
  cmake --preset release >/dev/null
  cmake --build build/release -j 6 --target talvek
fi

source scripts/xvfb-session.sh
xvfb_session

QT_QPA_PLATFORM=xcb "$talvek" "$dir" >"$work/talvek.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^TALVEK' | head -n 1)
scale=${QT_SCALE_FACTOR:-1}

# The scan is through when Copy All gives the same rows twice running.
last=""
for _ in $(seq 1 240); do
  sleep 1
  xdotool mousemove --window "$window" $((540 * scale)) $((346 * scale)) click 1
  now=$(xclip -selection clipboard -o 2>/dev/null | md5sum)
  [ "$now" = "$last" ] && [ "$(xclip -selection clipboard -o 2>/dev/null | head -c 1)" != "" ] && break
  last=$now
done
# The Map button, then the map window.
xdotool mousemove --window "$window" $((540 * scale)) $((388 * scale)) click 1
map=$(timeout 20 xdotool search --sync --onlyvisible --name '^TALVEK Map$' | head -n 1)
sleep 1
# Select the largest subdirectory so the details pane has something to show.
xdotool mousemove --window "$map" $((200 * scale)) $((150 * scale)) click 1
sleep 1
mkdir -p "$(dirname "$out")"
# Colour by Kind, and the legend's second entry chosen (under the map, in a 900 x 600 window):
# its tiles are outlined.
xdotool key --window "$map" ctrl+2
sleep 2
xdotool mousemove --window "$map" $((180 * scale)) $((507 * scale)) click 1
sleep 1
import -window "$map" "$out"
echo "wrote $out"
xdotool key --window "$map" ctrl+3
sleep 2
import -window "$map" "$ages"
echo "wrote $ages"
