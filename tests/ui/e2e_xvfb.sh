#!/usr/bin/env bash
# End to end in a real X server: `talvek DIR` starts by itself after two seconds, and the rows
# Copy All puts on the clipboard are, byte for byte, the rows talvek-cli prints for DIR, each
# followed by CR LF.
#   e2e_xvfb.sh TALVEK TALVEK_CLI
set -euo pipefail
talvek=$1
cli=$2
for tool in Xvfb xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done

source "$(dirname "$0")/../../scripts/xvfb-session.sh"
xvfb_session

# The tree: sizes on both sides of the default thresholds, a blank and a non-UTF-8 name.
tree="$work/tree"
mkdir -p "$tree/big/empty" "$tree/mid/sub" "$tree/with blank" "$tree/caf$(printf '\351')"
truncate -s 2000000 "$tree/r"
truncate -s 5000000 "$tree/big/f"
truncate -s 500000 "$tree/mid/m"
truncate -s 300 "$tree/mid/sub/s"
truncate -s 1500000 "$tree/with blank/w"
truncate -s 1100000 "$tree/caf$(printf '\351')/c"

"$cli" --threads 1 "$tree" 2>"$work/cli.log" | LC_ALL=C sed 's/$/\r/' >"$work/expected"
[ -s "$work/expected" ] || { echo "talvek-cli printed no rows"; exit 1; }

QT_QPA_PLATFORM=xcb "$talvek" "$tree" >"$work/talvek.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^TALVEK' | head -n 1)
[ -n "$window" ] || { echo "no TALVEK window"; cat "$work/talvek.log"; exit 1; }

# Copy All (512, 330, 57 x 33 in the window) until the clipboard holds the rows: empty before the
# auto-start, the full list once its scan is through.
for _ in $(seq 1 60); do
  xdotool mousemove --window "$window" 540 346 click 1
  sleep 0.5
  if xclip -selection clipboard -o >"$work/clipboard" 2>/dev/null &&
    cmp -s "$work/clipboard" "$work/expected"; then
    echo "e2e: $(wc -l <"$work/expected") rows on the clipboard match talvek-cli"
    exit 0
  fi
done
echo "the clipboard never matched talvek-cli's rows"
echo "--- expected"; cat -v "$work/expected"
echo "--- clipboard"; cat -v "$work/clipboard" 2>/dev/null || true
echo "--- talvek"; cat "$work/talvek.log"
exit 1
