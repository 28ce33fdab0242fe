#!/usr/bin/env bash
# A first start without a settings file, once choosing English and once German: the language
# choice with a button per language, then the main menu in the chosen language, and the choice
# kept in FIRSTINT.CFG; a later start goes straight to the main menu in that language.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

# The width of the SETUP line of the main menu (design pixels; style 1, 0xCC9900): "SETUP" is
# short, "EINSTELLUNGEN" long.
setup_width() {
  local l r
  l=$(leftmost "$1" 470 152 330 36 204 153 0)
  r=$(rightmost "$1" 470 152 330 36 204 153 0)
  [ "$l" -ge 0 ] || { echo 0; return; }
  echo $(( r - l ))
}
main_menu() {  # waits for the main menu's START GAME line; NAME of the shot
  wait_pixels "$1" 15 480 20 310 30 204 153 0 300 || fail "no main menu"
  sleep 1  # the background transition ends
  shot "$1"
}

for choice in english german; do
  rm -f DATAS/FIRSTINT.CFG
  xdotool mousemove 0 0
  start_game
  # The mouse rests in an empty corner of the window.
  xdotool mousemove --window "$win" 10 590
  # The language choice: its title (style 0, green) and the two buttons (style 1).
  wait_pixels "language_$choice" 20 300 195 200 80 204 153 0 400 || fail "no language choice"
  [ "$(count "language_$choice.png" 230 30 240 30 0 255 0 60)" -ge 150 ] || fail "the language choice has no title"
  [ "$(count "language_$choice.png" 300 200 200 30 204 153 0)" -ge 150 ] || fail "no ENGLISH button"
  [ "$(count "language_$choice.png" 300 240 200 30 204 153 0)" -ge 150 ] || fail "no DEUTSCH button"
  if [ "$choice" = english ]; then click 400 215; else click 400 255; fi
  xdotool mousemove --window "$win" 10 590
  main_menu "main_$choice"
  width=$(setup_width "main_$choice.png")
  echo "$choice chosen: the SETUP line is $width pixels wide"
  if [ "$choice" = english ]; then
    [ "$width" -gt 60 ] && [ "$width" -lt 140 ] || fail "the main menu is not English (SETUP line $width wide)"
  else
    [ "$width" -gt 180 ] || fail "the main menu is not German (SETUP line $width wide)"
  fi
  close_game 30 || fail "the program did not end after its window was closed"
  [ "$code" -eq 0 ] || fail "exit code $code"
  [ -e DATAS/FIRSTINT.CFG ] || fail "FIRSTINT.CFG was not written"
  language=$(cfg_line DATAS/FIRSTINT.CFG FIRSTINT.CFG 1)
  expected=0; [ "$choice" = german ] && expected=1
  [ "$language" = "$expected" ] || fail "FIRSTINT.CFG holds language '$language', not $expected"
done

# A later start with the settings file: no language choice, the main menu in German at once.
start_game
xdotool mousemove --window "$win" 10 590
main_menu main_again
[ "$(setup_width main_again.png)" -gt 180 ] || fail "the second start is not German"
[ "$(count main_again.png 230 30 240 30 0 255 0 60)" -lt 20 ] || fail "the language choice came again"
close_game 30 || fail "the program did not end after its window was closed"
[ "$code" -eq 0 ] || fail "exit code $code"
echo "PASS"
