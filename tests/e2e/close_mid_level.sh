#!/usr/bin/env bash
# The window closed in the middle of a level: the program ends cleanly (exit code 0) and loses
# no record. First a solved level's window is closed during its end delay (held open by Space,
# so that a slow machine cannot let the delay run out first): its new record is written. Then, in a second run, the window is closed with a stone dropped: the earlier record
# file is still whole, byte for byte.
set -euo pipefail
source "$(dirname "$0")/lib_game.sh" "${1:?usage: close_mid_level.sh <bin dir>}"
rec=DATAS/LEVELS/WASTELAND/HISCORE/1.REC

launch
to_main_menu
to_first_level
drop_stone_holding_space 10 || fail "Space did not drop the stone"
wait_pixels solved 15 250 $MSG_Y 300 $MSG_H 0 255 0 80 || fail "no solved message"
[ ! -e "$rec" ] || fail "the record was written before the level ended"
./xclose "$win" || fail "the close request was not sent"
wait_exit 30
xdotool keyup space
[ "$code" -eq 0 ] || fail "exit code $code after the close in the end delay"
[ -e "$rec" ] || fail "the new record was lost when the window closed"
holder=$(decipher "$rec" 'LEVELS\WASTELAND\HISCORE\1.REC' | tr -d '\r' | sed -n 4p)
[ "$holder" = "JOHN DOE" ] || fail "the record's holder is '$holder'"
echo "closed in the end delay: exit code 0, record written"
before=$(md5sum <"$rec")

# Second run: the settings of the first are there, so no language choice.
launch
wait_pixels main 20 540 20 200 30 204 153 0 300 || fail "no main menu in the second run"
sleep 0.5
click 640 34
wait_hud level 60 || fail "the level did not appear in the second run"
drop_stone 10 || fail "Space did not drop the stone in the second run"
./xclose "$win" || fail "the close request was not sent"
wait_exit 30
[ "$code" -eq 0 ] || fail "exit code $code after the close in the middle of the level"
[ "$(md5sum <"$rec")" = "$before" ] || fail "the earlier record file changed"
echo "closed in the middle of a level: exit code 0, the earlier record whole"
echo "PASS"
