#!/usr/bin/env bash
# A level failed as a person fails it: the held stone moved far to the right with the mouse and
# dropped beside the sockle onto the ground, the failure message on screen, then the same level
# again from its start; a stone dropped there and R restarts the level.
set -euo pipefail
source "$(dirname "$0")/lib_game.sh" "${1:?usage: fail_level.sh <bin dir>}"

launch
to_main_menu
to_first_level
sleep 1
shot start
number=$(sig start.png 0 560 120 35)  # "LEVEL 1"
fresh=$(sig start.png 0 165 160 85)   # points and height 0

# The held stone follows the mouse's movement once the camera's intro is over.
sleep 2
for x in 450 550 650 750 790; do xdotool mousemove --window "$win" "$x" 300; sleep 0.1; done
# Space stays down until the failure message has been seen: the level stays on screen.
drop_stone_holding_space 10 || fail "Space did not drop the stone"
wait_pixels failed 10 150 $MSG_Y 500 $MSG_H 255 0 0 80 || fail "no failure message"
[ "$(count failed.png 250 $MSG_Y 300 $MSG_H 0 255 0 60)" -lt 40 ] || fail "a solved message with the failure"
echo "failure message seen"
xdotool keyup space

# The end delay, the fade, and the same level from its start.
again=no
for _ in $(seq 1 50); do
  sleep 0.2
  shot again
  if [ "$(count again.png 150 $MSG_Y 500 $MSG_H 255 0 0 60)" -lt 20 ] && hud_seen again.png &&
    [ "$(sig again.png 0 560 120 35)" = "$number" ] && [ "$(sig again.png 0 165 160 85)" = "$fresh" ]; then
    again=yes
    break
  fi
done
[ "$again" = yes ] || fail "the same level did not start again"
echo "the same level again"

# A stone on the sockle (points and height change), then R: the level from its start.
sleep 2
drop_stone 10 || fail "Space did not drop the stone after the failure"
sleep 1
press r
wait_hud restarted 10 || fail "no level after R"
for _ in $(seq 1 25); do
  shot restarted
  [ "$(sig restarted.png 0 165 160 85)" = "$fresh" ] && break
  sleep 0.2
done
[ "$(sig restarted.png 0 165 160 85)" = "$fresh" ] || fail "R did not restart the level"
[ "$(sig restarted.png 0 560 120 35)" = "$number" ] || fail "R changed the level"
echo "R restarted the level"
echo "PASS"
