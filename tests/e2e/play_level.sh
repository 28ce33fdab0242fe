#!/usr/bin/env bash
# A level played as a person plays it: START GAME through the manual's pages to the first level
# of the chosen levelset, a stone dropped with Space on the sockle until the height goal is
# met and the tower stands, the solved message on screen, the record file written, and the next
# level of the set loaded.
set -euo pipefail
source "$(dirname "$0")/lib_game.sh" "${1:?usage: play_level.sh <bin dir>}"

launch
to_main_menu
to_first_level
level1=$(sig level.png 0 560 120 35)
rec=DATAS/LEVELS/WASTELAND/HISCORE/1.REC
[ ! -e "$rec" ] || fail "a record exists before the level was played"

# The mouse is not touched in the level: the held stone follows its movement, so the stone
# falls from the middle onto the sockle. One box meets the first level's height goal; the tower
# must then stand for six seconds. Space stays down until the solved message has been seen, so
# that the level stays on screen however slowly the screenshots come.
drop_stone_holding_space 10 || fail "Space did not drop the stone"
sleep 2
shot drop
[ "$(count drop.png 150 $MSG_Y 500 $MSG_H 255 0 0 60)" -lt 80 ] || fail "the stone fell to the ground"
wait_pixels solved 15 250 $MSG_Y 300 $MSG_H 0 255 0 80 || fail "no solved message"
echo "solved message seen"
xdotool keyup space

for _ in $(seq 1 50); do [ -e "$rec" ] && break; sleep 0.2; done
[ -e "$rec" ] || fail "no record file $rec"
lines=$(decipher "$rec" 'LEVELS\WASTELAND\HISCORE\1.REC' | tr -d '\r')
holder=$(sed -n 4p <<<"$lines")
score=$(sed -n 3p <<<"$lines")
stones=$(sed -n 5p <<<"$lines")
[ "$holder" = "JOHN DOE" ] || fail "the record's holder is '$holder'"
[ "$stones" = 1 ] || fail "the record holds $stones stones, not 1"
[ "$score" -gt 0 ] || fail "the record's score is $score"
echo "record written: score $score, $stones stones"

# The next level: the HUD again, with another level number.
for _ in $(seq 1 50); do
  shot next
  if hud_seen next.png && [ "$(sig next.png 0 560 120 35)" != "$level1" ]; then break; fi
  sleep 0.2
done
hud_seen next.png && [ "$(sig next.png 0 560 120 35)" != "$level1" ] || fail "the next level did not load"
echo "next level loaded"
echo "PASS"
