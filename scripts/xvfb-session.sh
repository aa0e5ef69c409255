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
