#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, so that tests that open windows, move the
# pointer and take screenshots can run side by side without seeing each other's windows. The
# server picks a free display number itself (-displayfd), which is race-free where several of
# these start at once. The server does not reset when its last client goes (-noreset): a reset
# closes a client that connects in that moment, and the tests start and end clients all the time.
# The command's exit status is this script's.
#   tests/with_xvfb.sh COMMAND [ARGS...]
set -euo pipefail
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
number=""
read -r -t 20 number <"$dir/display" || true
if [ -z "$number" ]; then
  echo "with_xvfb: the X server did not start" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY
status=0
"$@" || status=$?
exit $status
