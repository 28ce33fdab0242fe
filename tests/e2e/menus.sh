#!/usr/bin/env bash
# The front end of the real program under the X server, driven with xdotool and checked by the
# pixels of screenshots and the files on disk: the splash with its progress bar, the language
# choice of a first start, the main menu with its texts and background, the level and player
# screen with a typed name, and the name in the player settings after EXIT. (The first start's
# languages, the setup and the exit sequence have scripts of their own.)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

xdotool mousemove 0 0
start_game

# The splash: the filled bar (orange) at the left, the cover (dark) over the rest while it loads.
# The loading is quick: the program is stopped and let run a few milliseconds at a time.
kill -STOP "$game"
splash=no
for _ in $(seq 1 200); do
  kill -CONT "$game"
  sleep 0.01
  kill -STOP "$game"
  shot splash
  filled=$(count splash.png 364 500 20 30 245 150 45 60)
  covered=$(count splash.png 700 500 50 30 30 30 42 25)
  if [ "$filled" -gt 300 ] && [ "$covered" -gt 1000 ]; then splash=yes; break; fi
done
kill -CONT "$game"
# The mouse rests in an empty corner of the window (an unset hit rectangle holds the top-left).
xdotool mousemove --window "$win" 10 590
[ "$splash" = yes ] || fail "no splash picture with a progress bar"
echo "splash with its progress bar seen"

# First start with two languages: the language choice; its buttons in style 1 (0xCC9900).
wait_pixels language 20 300 195 200 80 204 153 0 400 || fail "no language choice"
click 400 215
# The main menu: its texts on the right, its background (M-1) around them.
wait_pixels main 10 540 20 200 30 204 153 0 300 || fail "no main menu texts"
sleep 1
shot main
[ "$(count main.png 540 20 200 30 204 153 0)" -ge 300 ] || fail "START GAME is not drawn"
[ "$(count main.png 240 200 200 200 0 0 0 12)" -lt 100 ] || fail "the main menu has no background"
[ "$(count main.png 20 20 200 150 210 170 70 30)" -ge 500 ] || fail "no level preview frame"
echo "main menu with texts, background and preview seen"

# LEVEL & PLAYER, then a new name.
click 640 118
wait_pixels level 10 250 520 300 30 204 153 0 200 || fail "the level and player screen did not open"
click 400 532
for _ in 1 2 3 4 5 6 7 8; do xdotool key BackSpace; sleep 0.05; done
xdotool type --delay 80 ANNA
xdotool key Return
sleep 0.5
shot named
echo "level and player screen, name typed"
press Escape
wait_pixels main2 10 540 20 200 30 204 153 0 300 || fail "Escape did not return to the main menu"

# EXIT from the main menu (the exit sequence itself is tests/e2e/exit.sh); the name is kept.
click 640 318
wait_end 30 || fail "the program did not end after EXIT"
[ "$code" -eq 0 ] || fail "exit code $code"
[ -e DATAS/FIRSTINT.CFG ] || fail "FIRSTINT.CFG was not written"
[ -e DATAS/SKELVANE.CFG ] || fail "the player settings were not written"
name=$(decipher DATAS/SKELVANE.CFG SKELVANE.CFG | tr -d '\r' | sed -n 3p)
[ "$name" = ANNA ] || fail "the player name in the settings is '$name', not ANNA"
echo "PASS"
