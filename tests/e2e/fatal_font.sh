#!/usr/bin/env bash
# A start-up that cannot go on is never reported as a success: with its font-set picture emptied
# the program shows an error box whose text names the file, and once its OK is clicked it ends
# with a failure status, without writing a settings file.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

: >DATAS/FONTS/PLAIN3.H4P
./skelvane >game.log 2>&1 &
game=$!
box=$(wait_window Error 60) || fail "no error box appeared"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$box")"
import -window root root.png
# The box's text, read from the screen.
convert root.png -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage -colorspace Gray -resize 400% box.png
tesseract box.png box >/dev/null 2>&1 || fail "the box could not be read"
text=$(tr '\n' ' ' <box.txt)
echo "the box reads: $text"
grep -q "font set" box.txt || fail "the box does not say what failed: $text"
grep -Eq "PLAIN3[.,]H4P" box.txt || fail "the box does not name the file: $text"
kill -0 "$game" 2>/dev/null || fail "the program ended before its box was answered"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 7 / 10)) click 1
wait_end 20 || fail "the program did not end after the box"
echo "exit status $code"
[ "$code" -ne 0 ] || fail "the failed start-up ended with status 0"
grep -q 'FONTS\\PLAIN3.H4P' game.log || fail "standard error does not name the file"
[ -e DATAS/FIRSTINT.CFG ] && fail "FIRSTINT.CFG was written by a start-up that failed"
[ -e DATAS/SKELVANE.CFG ] && fail "SKELVANE.CFG was written by a start-up that failed"
echo "PASS"
