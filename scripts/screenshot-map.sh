#!/usr/bin/env bash
# Takes the README's picture of the map window after a real scan, in a private Xvfb:
#   scripts/screenshot-map.sh [DIR [OUT.png]]     (default: /usr, docs/map.png)
# Extra environment (QT_SCALE_FACTOR=2, QT_STYLE_OVERRIDE, ...) passes to the window. Builds the
# release window first when it is missing. Needs Xvfb, xdotool, xclip, imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-/usr}
out=${2:-docs/map.png}
talvek=build/release/app/talvek
if [ ! -x "$talvek" ]; then
  cmake --preset release >/dev/null
  cmake --build build/release -j 6 --target talvek
fi

source scripts/xvfb-session.sh
xvfb_session

open_map_after_scan "$dir"
mkdir -p "$(dirname "$out")"
import -window "$map" "$out"
echo "wrote $out"
