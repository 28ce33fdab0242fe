#!/usr/bin/env bash
# The real program under the X server, driven as a person would: its window appears, a second
# copy is refused with a warning and leaves the first running, a third one with its warning up
# ends on SIGTERM, and closing the window during the loading sequence ends the program with exit
# code 0 without writing the settings.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

third=""
trap '[ -n "$third" ] && kill -9 "$third" 2>/dev/null; e2e_cleanup' EXIT
# True when a top-level window's title is exactly $1.
has_window() { xwininfo -root -children 2>/dev/null | awk -v t="\"$1\":" '$2 == t { f = 1 } END { exit !f }'; }

./skelvane >game.log 2>&1 &
game=$!
win=$(wait_window Skelvane 20) || fail "the window 'Skelvane' did not appear"
echo "window $win is up"
# The loading sequence takes a moment only: the program is held from here until the close
# request is queued, so that it finds the request within its first loading frames.
kill -STOP "$game"

# A second copy: the warning, then it ends; the first goes on.
./skelvane >second.log 2>&1 &
second=$!
box=$(wait_window Warning 20) || fail "the second copy showed no warning"
text=$(xdotool getwindowname "$box")
echo "second copy shows '$text'"
# Click its OK button, in the lower middle of the box.
eval "$(xdotool getwindowgeometry --shell "$box")"
sleep 0.3
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 7 / 10)) click 1
for _ in $(seq 1 50); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && fail "the second copy is still running after its warning"
wait "$second" || true
kill -0 "$game" 2>/dev/null || fail "the first copy ended when the second one started"
[ -e DATAS/FIRSTINT.CFG ] && fail "FIRSTINT.CFG was written during start-up"

# A third copy with its warning up ends on SIGTERM, box and all, as a script's timeout ends it.
./skelvane >third.log 2>&1 &
third=$!
wait_window Warning 20 >/dev/null || fail "the third copy showed no warning"
kill -TERM "$third"
for _ in $(seq 1 30); do kill -0 "$third" 2>/dev/null || break; sleep 0.1; done
kill -0 "$third" 2>/dev/null && { kill -9 "$third"; fail "the third copy ignored SIGTERM while its warning was up"; }
wait "$third" || true
third=""
for _ in $(seq 1 20); do has_window Warning || break; sleep 0.1; done
has_window Warning && fail "the warning box stayed after its program ended"
kill -0 "$game" 2>/dev/null || fail "the first copy ended when the third one was killed"

# Closing the window the way a window manager does (during the loading no exit pictures are
# known yet, so the program ends at once; with exit pictures each further close request would
# skip to the next picture).
"$bin/xclose" "$win" 2>/dev/null || true
sleep 0.2
kill -CONT "$game"
code=0
for _ in $(seq 1 60); do
  kill -0 "$game" 2>/dev/null || break
  "$bin/xclose" "$win" 2>/dev/null || true
  sleep 0.5
done
kill -0 "$game" 2>/dev/null && fail "the program did not end after its window was closed"
wait "$game" || code=$?
game=""
[ "$code" -eq 0 ] || { cat game.log >&2; fail "exit code $code after closing the window"; }
[ -e DATAS/FIRSTINT.CFG ] && fail "FIRSTINT.CFG was written although loading never finished"
echo "PASS"
