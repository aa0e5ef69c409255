# Sourced by the scripts that need a real X server: xvfb_session makes a scratch folder ($work),
# starts a private Xvfb on a display number it picks itself (-displayfd, so X tests may run side
# by side) and exports DISPLAY. Processes added to `pids` are ended, and $work removed, on exit.
#
# -noreset: by default an X server resets when its last client leaves, and drops a client that
# connects meanwhile; a short-lived client (xprop, xdotool) that left just before the window
# manager or the program under test connected then cost that one its connection.
xvfb_session() {
  work=$(mktemp -d)
  pids=()
  trap xvfb_session_end EXIT
  mkfifo "$work/display"
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 -dpi 96 3>"$work/display" \
    2>/dev/null &
  pids+=($!)
  read -r -t 20 display <"$work/display"
  export DISPLAY=":$display"
}

# Starts openbox on the session's display and waits until it manages the screen (it owns
# _NET_SUPPORTING_WM_CHECK then); fails if it ends first, rather than going on without one.
xvfb_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  local wm=$!
  pids+=("$wm")
  local _
  for _ in $(seq 1 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  echo "xvfb_openbox: openbox does not manage the screen:" >&2
  cat "$work/openbox.log" >&2
  return 1
}

xvfb_session_end() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# Opens the window on DIR (as $talvek, sized by $QT_SCALE_FACTOR), waits for the scan to end,
# opens the map and selects its largest subdirectory; sets $map to the map's window id.
open_map_after_scan() {
  local dir=$1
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
}
