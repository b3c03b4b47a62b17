# Sourced by the test scripts: starts an Xvfb of the caller's own and points DISPLAY at it.
# -displayfd: the server picks a free display itself and names it once it takes connections,
# so programs started side by side never race for one. -noreset: no reset each time the last
# client leaves, when the program is one that starts client after client (ctest itself).
# Usage: start_xvfb WORK_DIR; sets xvfb_pid (for the caller's cleanup) and exports DISPLAY.
# Returns 1, with the server's log printed, when it did not start.
start_xvfb() {
  local work="$1"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    [[ -s "$work/display" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [[ ! -s "$work/display" ]]; then
    cat "$work/xvfb.log"
    return 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
}

# Stops the server start_xvfb started, if any.
stop_xvfb() {
  if [[ -n "${xvfb_pid:-}" ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  fi
}
