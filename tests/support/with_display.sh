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

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

work=$(mktemp -d)
xvfb_pid=""
program_pid=""

cleanup() {
  if [[ -n "$program_pid" ]] && kill -0 "$program_pid" 2>/dev/null; then
    kill -KILL "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

if ! start_xvfb "$work"; then
  echo "Xvfb did not start"
  exit 1
fi

"$@" &
program_pid=$!
wait "$program_pid"
status=$?
program_pid=""
exit $status
