#!/usr/bin/env bash
# Takes the README's picture of the map of growth, in a private Xvfb with openbox: a copy of
# /usr/share/doc saved, then changed (a log grew, a download came, a package's docs went, a
# folder was thinned out) and saved again, and `talvek --diff OLD NEW` on the two.
#   scripts/screenshot-growth.sh [OUT.png]     (default: docs/growth.png)
# Needs Xvfb, openbox, xdotool, imagemagick; builds the release programs when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/growth.png}
talvek=build/release/app/talvek
cli=build/release/cli/talvek-cli
if [ ! -x "$talvek" ] || [ ! -x "$cli" ]; then
  cmake --preset release >/dev/null
  cmake --build build/release -j 6 --target talvek talvek-cli
fi

source scripts/xvfb-session.sh
xvfb_session
openbox >/dev/null 2>&1 &
pids+=($!)

tree=$work/doc
cp -r /usr/share/doc "$tree"
"$cli" --save "$work/old.tvk" "$tree" >/dev/null 2>&1
mapfile -t dirs < <(find "$tree" -mindepth 1 -maxdepth 1 -type d | sort)
truncate -s 30M "${dirs[3]}/changes.log"                   # grew
mkdir -p "$tree/downloads" && truncate -s 20M "$tree/downloads/image.iso"   # new
rm -rf "${dirs[7]}"                                        # gone
big=$(du -s "$tree"/*/ | sort -n | tail -n 1 | cut -f 2)    # the largest shrank by half
find "$big" -type f | sort | awk 'NR % 2' | xargs -r rm -f
truncate -s 8M "${dirs[12]}/notes.txt"                     # grew, less
"$cli" --save "$work/new.tvk" "$tree" >/dev/null 2>&1

QT_QPA_PLATFORM=xcb "$talvek" --diff "$work/old.tvk" "$work/new.tvk" >"$work/talvek.log" 2>&1 &
pids+=($!)
map=$(timeout 20 xdotool search --sync --onlyvisible --name '^TALVEK Map' | head -n 1)
sleep 2
xdotool windowactivate --sync "$map" 2>/dev/null || true
sleep 1
mkdir -p "$(dirname "$out")"
import -window "$map" "$out"
echo "wrote $out"
