#!/usr/bin/env bash
# Starts the standalone program on an X display of its own (Xvfb; the inherited display only
# when there is no Xvfb), waits for its window, checks that it keeps running and, with the
# picture tool, that the window shows the panel; then stops it. Without any display it skips
# with 77. $TINDERMOOR_SHOT keeps the picture.
# Usage: standalone_test.sh <standalone program> [picture tool]
set -u

app="${1:-}"
shot_tool="${2:-}"
if [[ ! -x "$app" ]]; then
  echo "FAIL: standalone program not found: $app"
  exit 1
fi

source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

work=$(mktemp -d)
xvfb_pid=""
app_pid=""

cleanup() {
  if [[ -n "$app_pid" ]] && kill -0 "$app_pid" 2>/dev/null; then
    kill -KILL "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

# The program keeps its settings under the home folder (~/.config); keep the real one out of it.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$HOME"

# A display of its own when it can: windows of tests running beside it on a shared display
# would cover parts of this one, and an X server without a compositor keeps no pixels under them.
if command -v Xvfb >/dev/null || [[ -z "${DISPLAY:-}" ]]; then
  if ! command -v Xvfb >/dev/null; then
    echo "SKIP: no DISPLAY and no Xvfb to start"
    exit 77
  fi
  if ! start_xvfb "$work"; then
    echo "FAIL: Xvfb did not start"
    exit 1
  fi
fi

if ! xwininfo -root >/dev/null 2>&1; then
  echo "FAIL: cannot reach the X display $DISPLAY"
  exit 1
fi

"$app" >"$work/app.log" 2>&1 &
app_pid=$!

has_window() {
  xwininfo -root -tree 2>/dev/null | grep -q '"Tindermoor"'
}

found=0
for _ in $(seq 1 200); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "FAIL: the program ended before its window appeared"
    cat "$work/app.log"
    exit 1
  fi
  if has_window; then
    found=1
    break
  fi
  sleep 0.1
done

if [[ $found -ne 1 ]]; then
  echo "FAIL: no window named \"Tindermoor\" within 20 s"
  xwininfo -root -tree 2>/dev/null | head -40
  cat "$work/app.log"
  exit 1
fi
echo "window \"Tindermoor\" is up"

sleep 3
if ! kill -0 "$app_pid" 2>/dev/null; then
  echo "FAIL: the program ended on its own after its window appeared"
  cat "$work/app.log"
  exit 1
fi
if ! has_window; then
  echo "FAIL: the window went away while the program kept running"
  exit 1
fi
echo "still running after 3 s"

if [[ -n "$shot_tool" ]]; then
  # A loaded machine may take a while to paint the first frame: look again before failing.
  shown=0
  for _ in $(seq 1 10); do
    if "$shot_tool" Tindermoor "${TINDERMOOR_SHOT:-$work/standalone.png}" >"$work/shot.log" 2>&1; then
      shown=1
      break
    fi
    sleep 1
  done
  cat "$work/shot.log"
  if [[ $shown -ne 1 ]]; then
    echo "FAIL: the window does not show the panel"
    cat "$work/app.log"
    exit 1
  fi
fi

# Stop it as a session manager would.
kill -TERM "$app_pid" 2>/dev/null
for _ in $(seq 1 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
  echo "FAIL: the program did not stop within 10 s of SIGTERM"
  exit 1
fi
wait "$app_pid" 2>/dev/null
app_pid=""
echo "stopped"
exit 0
