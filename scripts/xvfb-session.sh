# Sourced by the scripts that need a real X server: xvfb_session makes a scratch folder ($work),
# starts a private Xvfb on a display number it picks itself (-displayfd, so X tests may run side
# by side) and exports DISPLAY. Processes added to `pids` are ended, and $work removed, on exit.
xvfb_session() {
  work=$(mktemp -d)
  pids=()
  trap xvfb_session_end EXIT
  mkfifo "$work/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 -dpi 96 3>"$work/display" 2>/dev/null &
  pids+=($!)
  read -r -t 20 display <"$work/display"
  export DISPLAY=":$display"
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
