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

open_map_after_scan "$dir"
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
