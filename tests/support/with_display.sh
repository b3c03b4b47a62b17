#!/usr/bin/env bash
# Runs a test program on an X display: the inherited $DISPLAY when there is one, otherwise an
# Xvfb of its own that is stopped when the program ends. --private always takes an Xvfb of its
# own, so windows of tests running beside it never cover this one's. Listing the tests needs
# no display.
# Usage: with_display.sh [--private] program [arguments...]
set -u

private=0
if [[ "${1:-}" == "--private" ]]; then
  private=1
  shift
fi

for arg in "$@"; do
  [[ "$arg" == --gtest_list_tests ]] && exec "$@"
done

if [[ $private -eq 0 && -n "${DISPLAY:-}" ]]; then
  exec "$@"
fi

if ! command -v Xvfb >/dev/null; then
  if [[ $private -eq 1 ]]; then
    echo "needs an X display of its own: install Xvfb"
  else
    echo "needs an X display: set DISPLAY or install Xvfb"
  fi
  exit 1
fi

work=$(mktemp -d)
xvfb_pid=""
program_pid=""

cleanup() {
  if [[ -n "$program_pid" ]] && kill -0 "$program_pid" 2>/dev/null; then
    kill -KILL "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# -displayfd: the server picks a free display itself and names it once it takes connections,
# so programs started side by side never race for one. -noreset: no reset each time the last
# client leaves, when the program is one that starts client after client (ctest itself).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
  [[ -s "$work/display" ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [[ ! -s "$work/display" ]]; then
  echo "Xvfb did not start"
  cat "$work/xvfb.log"
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

"$@" &
program_pid=$!
wait "$program_pid"
status=$?
program_pid=""
exit $status
