#!/usr/bin/env bash
# Data in which no levelset holds a level has no game to start: the start-up shows an error box
# that says so, and once its OK is clicked the program ends with a failure status, without
# writing a settings file.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

# The level files go, and with them their lines of the installation's file list (which would
# otherwise stop the start-up first); its first line is the count of the names.
find DATAS/LEVELS -name '*.LVL' -delete
mapfile -t kept < <(decipher DATAS/FILELIST.TXT FILELIST.TXT | tr -d '\r' | tail -n +2 | grep -v '\.LVL$')
encipher DATAS/FILELIST.TXT FILELIST.TXT "${#kept[@]}" "${kept[@]}"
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
grep -qi "levelset" box.txt || fail "the box does not say what failed: $text"
kill -0 "$game" 2>/dev/null || fail "the program ended before its box was answered"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 7 / 10)) click 1
wait_end 20 || fail "the program did not end after the box"
echo "exit status $code"
[ "$code" -ne 0 ] || fail "the failed start-up ended with status 0"
grep -q 'No levelset in the folder LEVELS holds a level' game.log || fail "standard error does not say why"
[ -e DATAS/FIRSTINT.CFG ] && fail "FIRSTINT.CFG was written by a start-up that failed"
[ -e DATAS/SKELVANE.CFG ] && fail "SKELVANE.CFG was written by a start-up that failed"
echo "PASS"
