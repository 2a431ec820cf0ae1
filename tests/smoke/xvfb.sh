# Sourced by the smoke scripts.

# start_xvfb FOLDER SCREEN [Xvfb options...] starts a display of
# our own: Xvfb picks a free number and writes it to a pipe; DISPLAY points at it afterwards and
# xvfb_pid holds the server's process id. Exits the script when the server does not come up.
start_xvfb() {
  local folder=$1 screen=$2
  shift 2
  exec 3> >(cat > "$folder/display")
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
  [ -s "$folder/display" ] || { echo "Xvfb did not start"; cat "$folder/xvfb.log"; exit 1; }
  export DISPLAY=":$(cat "$folder/display")"
}

# wait_for_window [TENTHS] waits up to TENTHS tenths of a second (15 s when not given) for the
# program's window: `window` is its id afterwards, empty when it never came up or the program
# (app_pid) ended first.
wait_for_window() {
  window=""
  for _ in $(seq "${1:-150}"); do
    window=$(xdotool search --onlyvisible --name '^Orvel$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
}
