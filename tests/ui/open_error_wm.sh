#!/usr/bin/env bash
# `talvek --open DAMAGED` as a launcher starts it, under a window manager: the window and a box
# giving the reason come up; once both are closed the program ends with status 2.
#   open_error_wm.sh TALVEK
set -euo pipefail
talvek=$1
source "$(dirname "$0")/../../scripts/xvfb-session.sh"
xvfb_session
xvfb_openbox
printf 'TALVEK save\n\001\002 not a scan' >"$work/damaged.tvk"
QT_QPA_PLATFORM=xcb "$talvek" --open "$work/damaged.tvk" >"$work/out" 2>"$work/err" </dev/null &
app=$!
# A search walks the window tree, and fails when a window goes during the walk: it is tried again.
find_window() {
  for _ in $(seq 1 200); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
box=$(find_window '^Error$') || { echo "no error box"; cat "$work/err"; exit 1; }
window=$(find_window '^TALVEK ') || { echo "no main window"; exit 1; }
# The box's OK, then the window's close through the window manager. On a loaded machine a key
# can reach a window before it takes input and be lost: each is sent again until its window has
# gone (a chain stops at a window that is no longer there, so no key goes astray).
for _ in $(seq 1 100); do
  xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || break
  xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null || true
  sleep 0.2
done
for _ in $(seq 1 100); do
  kill -0 "$app" 2>/dev/null || break
  xwininfo -id "$window" 2>/dev/null | grep -q IsViewable || break
  xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
  sleep 0.2
done
status=0
timeout 20 tail --pid="$app" -f /dev/null || { echo "still running"; kill "$app"; exit 1; }
wait "$app" || status=$?
grep -q "damaged.tvk" "$work/err" || { echo "no reason on standard error"; exit 1; }
[ "$status" = 2 ] || { echo "exit status $status, not 2"; exit 1; }
echo "open error: box shown, exit status 2"
