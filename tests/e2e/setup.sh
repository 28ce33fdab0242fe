#!/usr/bin/env bash
# SETUP as a player uses it: the display mode to full screen and back to the window,
# anti-aliasing, sound off and on, the language; each choice shows on the screen at once, and
# FIRSTINT.CFG holds it after the program ends (a second run starts from the file and changes each
# choice back). (Escape back to the main menu from a screen: menus.sh.)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

rest() { xdotool mousemove $(( px + 5 )) $(( py + ph - 5 )); sleep 0.3; }
main_menu() { wait_pixels "$1" 15 480 20 310 30 204 153 0 300 || fail "no main menu ($1)"; sleep 0.5; }
open_setup() {  # from the main menu; the setup's MAIN MENU line (style 1) shows
  click 640 168
  rest
  wait_pixels "$1" 10 250 55 300 30 204 153 0 200 || fail "the setup did not open ($1)"
}
# The rows of the setup lines (design y of their tops): screen 135, anti-aliasing 175, sound 315,
# language 455.
width_of() { line_width "$1" "$2" 30; }
# Two widths alike (a full-screen shot is scaled back to the design size).
alike() { [ $(( $1 - $2 )) -le 8 ] && [ $(( $2 - $1 )) -le 8 ]; }
# Polls shots NAME for up to 10 s until the width of the line at row Y is OP VALUE (gt, alike, ne);
# prints the last width.
await() {
  local name=$1 y=$2 op=$3 value=$4 w=0
  for _ in $(seq 1 25); do
    shot "$name"
    w=$(width_of "$name.png" "$y")
    case $op in
      gt) [ "$w" -gt "$value" ] && break ;;
      alike) alike "$w" "$value" && break ;;
      ne) [ "$w" -ne "$value" ] && break ;;
    esac
    sleep 0.2
  done
  echo "$w"
}
mode_is() {  # full / window: the window's size on the root
  window_geometry
  if [ "$1" = full ]; then [ "$ww" -ge 1280 ] && [ "$wh" -ge 960 ]; else [ "$ww" -eq 800 ] && [ "$wh" -eq 600 ]; fi
}
wait_mode() {
  for _ in $(seq 1 50); do mode_is "$1" && return 0; sleep 0.2; done
  return 1
}

# Run 1: first start in English.
xdotool mousemove 0 0
start_game
rest
wait_pixels language 20 300 195 200 80 204 153 0 400 || fail "no language choice"
click 400 215
rest
main_menu main
# Anti-aliasing up, sound off, language German.
open_setup setup3
shot setup3
a0=$(width_of setup3.png 175); s0=$(width_of setup3.png 315); l0=$(width_of setup3.png 455)
e0=$(width_of setup3.png 135)  # the screen line in English, the window
click 400 190; rest
click 400 330; rest
a1=$(await setup4 175 gt $(( a0 + 15 ))); s1=$(await setup4 315 gt $(( s0 + 5 )))
[ "$a1" -gt $(( a0 + 15 )) ] || fail "the anti-aliasing line did not change ($a0, then $a1)"
[ "$s1" -gt $(( s0 + 5 )) ] || fail "the sound line did not turn OFF ($s0, then $s1)"
click 400 467; rest
[ "$(await setup_de 135 gt $(( e0 + 20 )))" -gt $(( e0 + 20 )) ] || fail "the setup did not turn German"
l1=$(width_of setup_de.png 455)
echo "anti-aliasing $a0 -> $a1, sound $s0 -> $s1, language $l0 -> $l1 pixels wide"
click 400 70
rest
main_menu main_de
[ "$(line_width main_de.png 152 36)" -gt 180 ] || fail "the main menu is not German"

# Full screen: the screen line two steps on, then MAIN MENU applies it.
open_setup setup1
shot setup1
w0=$(width_of setup1.png 135)
click 400 150; rest
click 400 150; rest
w1=$(await setup_full 135 gt $(( w0 + 60 )))
[ "$w1" -gt $(( w0 + 60 )) ] || fail "the screen line does not show a full-screen mode ($w0, then $w1)"
click 400 70
wait_mode full || fail "the game did not go full screen (window ${ww} x ${wh})"
rest
main_menu main_full
shot_root root_full
# The whole root is the game's: the 4:3 picture across its width, black bars only above and
# below it (1280 x 960 on the 1280 x 1024 screen).
[ "$pw" -eq 1280 ] || fail "the full-screen picture is $pw pixels wide"
[ "$(count root_full.png 0 0 1280 1024 0 0 0 8)" -le $(( 1280 * (1024 - ph) + 2000 )) ] ||
  fail "the full-screen picture does not cover the screen"
echo "full screen: ${ww} x ${wh}"

close_game 30 || fail "the program did not end after its window was closed"
[ "$code" -eq 0 ] || fail "exit code $code"
cfg() { cfg_line DATAS/FIRSTINT.CFG FIRSTINT.CFG "$1"; }
[ "$(cfg 0 | cut -c1-2)" != 99 ] || fail "display mode '$(cfg 0)' in FIRSTINT.CFG is not full screen"
[ "$(cfg 1)" = 1 ] || fail "language '$(cfg 1)' in FIRSTINT.CFG"
[ "$(cfg 7)" = 0 ] || fail "sound '$(cfg 7)' in FIRSTINT.CFG"
[ "$(cfg 12)" -ge 2 ] || fail "anti-aliasing '$(cfg 12)' in FIRSTINT.CFG"
echo "run 1: FIRSTINT.CFG holds full screen $(cfg 0), German, sound off, anti-aliasing $(cfg 12)"

# Run 2: the file's choices are back (full screen, German at once, sound off on the setup
# screen); then the window again, sound on, English.
start_game
wait_mode full || fail "the second run did not start full screen"
rest
main_menu main2
[ "$(line_width main2.png 152 36)" -gt 180 ] || fail "the second run is not German"
open_setup setup5
alike "$(await setup5 315 alike "$s1")" "$s1" || fail "the second run does not show the sound off"
[ "$(width_of setup5.png 175)" -ge $(( a1 - 8 )) ] || fail "the second run does not show the anti-aliasing"
click 400 330; rest
click 400 467; rest
alike "$(await setup6 315 alike "$s0")" "$s0" || fail "the sound line did not turn ON"
l5=$(width_of setup5.png 455)
[ "$(await setup6 455 ne "$l5")" -ne "$l5" ] || fail "the language line did not change"
# Back to the window: the screen line two steps back (right clicks).
click 400 150 3; rest
click 400 150 3; rest
alike "$(await setup_window 135 alike "$e0")" "$e0" || fail "the screen line does not show the window mode again"
click 400 70
wait_mode window || fail "the game did not go back to the window (${ww} x ${wh})"
rest
main_menu main_window
echo "back in the window"

close_game 30 || fail "the program did not end after its window was closed"
[ "$code" -eq 0 ] || fail "exit code $code"
[ "$(cfg 0)" = 9908000600 ] || fail "display mode '$(cfg 0)' in FIRSTINT.CFG"
[ "$(cfg 1)" = 0 ] || fail "language '$(cfg 1)' in FIRSTINT.CFG"
[ "$(cfg 7)" = -1 ] || fail "sound '$(cfg 7)' in FIRSTINT.CFG"
echo "run 2: FIRSTINT.CFG holds the window $(cfg 0), English, sound on"
echo "PASS"
