#!/usr/bin/env bash
# Two copies of the program started at the same moment, ten times over: each time exactly one
# runs with its game window, and the other shows the warning "You can´t run multiple instances!"
# and, once its OK is clicked, ends with a failure status while the first goes on.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
# A failure shows what both copies wrote.
fail() {
  echo "FAIL: $*" >&2
  for f in a.log b.log; do
    echo "== $f" >&2
    cat "$f" >&2 2>/dev/null || true
  done
  exit 1
}

a=""
b=""
trap '[ -n "$a" ] && kill -9 "$a" 2>/dev/null; [ -n "$b" ] && kill -9 "$b" 2>/dev/null; e2e_cleanup' EXIT
# The number of top-level windows whose title is exactly $1.
windows() { xwininfo -root -children 2>/dev/null | awk -v t="\"$1\":" '$2 == t { n++ } END { print n + 0 }'; }
alive() { kill -0 "$1" 2>/dev/null; }

for pair in $(seq 1 10); do
  ./skelvane >a.log 2>&1 &
  a=$!
  ./skelvane >b.log 2>&1 &
  b=$!
  box=$(wait_window Warning 30) || fail "pair $pair: neither copy showed the warning"
  wait_window Skelvane 30 >/dev/null || fail "pair $pair: no game window"
  sleep 1  # time enough for a second game window, had both copies passed the check
  [ "$(windows Skelvane)" -eq 1 ] || fail "pair $pair: $(windows Skelvane) game windows"
  [ "$(windows Warning)" -eq 1 ] || fail "pair $pair: $(windows Warning) warnings"
  alive "$a" && alive "$b" || fail "pair $pair: a copy ended before its warning was answered"
  # OK, in the lower middle of the box (raised: the game window may have opened over it).
  eval "$(xdotool getwindowgeometry --shell "$box")"
  for _ in $(seq 1 10); do
    xdotool windowraise "$box" mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 7 / 10)) click 1 2>/dev/null || true
    for _ in $(seq 1 10); do alive "$a" && alive "$b" || break; sleep 0.1; done
    alive "$a" && alive "$b" || break
  done
  if ! alive "$a"; then refused=$a survivor=$b; else refused=$b survivor=$a; fi
  alive "$refused" && fail "pair $pair: the warned copy is still running after its OK"
  code=0
  wait "$refused" || code=$?
  [ "$code" -ne 0 ] || fail "pair $pair: the refused copy reported success"
  alive "$survivor" || fail "pair $pair: the running copy ended with the other"
  [ "$(windows Skelvane)" -eq 1 ] || fail "pair $pair: the game window went"
  kill -TERM "$survivor"
  for _ in $(seq 1 100); do alive "$survivor" || break; sleep 0.1; done
  alive "$survivor" && fail "pair $pair: the running copy ignored SIGTERM"
  wait "$survivor" || true
  a=""
  b=""
  echo "pair $pair: one copy ran, the other was refused with status $code"
done
echo "PASS"
