# Helpers of the game scenarios on top of lib.sh (sourced, not a test of its own): the program
# started in its 800 x 600 window, the way to the first level, a dropped stone. The shared ones
# (own copy of the program and its data, window, screenshots, clicks, keys, pixel counts, the
# cipher of the data files) come from lib.sh.
# usage: source lib_game.sh <bin dir>; sets $work (the current folder) and cleans up on exit.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "${1:?usage: <script> <bin dir>}"
# The scenarios play the easiest level, the first of WASTELAND (one box on the sockle): the
# first start opens that set through the one-time preselection file an installer may leave
# (the program reads it and deletes it).
encipher DATAS/NLS.CFG NLS.CFG WASTELAND
# The message rows inside the head-up panel (design y 440..500): the panel covers the scene
# there, so a goal marker behind it is not taken for the text of a message.
MSG_Y=440
MSG_H=60

# Starts the program (lib.sh's start_game) with the pointer kept off the menus; sets $game, $win
# and the window's geometry.
launch() {
  xdotool mousemove 0 0
  start_game
  xdotool mousemove --window "$win" 10 590
}
# Waits up to $1 seconds for the program to end; sets $code to its exit code (fails when it
# runs on).
wait_exit() {
  wait_end "$1" || fail "the program did not end"
}
# A fingerprint of a screenshot region: equal regions give equal prints.
sig() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage ppm:- | md5sum | cut -d' ' -f1
}
# Waits up to $2 seconds until the region $3..$6 of a new shot differs from print $7.
wait_change() {
  local name=$1 seconds=$2
  for _ in $(seq 1 $(( seconds * 5 ))); do
    shot "$name"
    [ "$(sig "$name.png" "$3" "$4" "$5" "$6")" != "$7" ] && return 0
    sleep 0.2
  done
  return 1
}
# The HUD's lines (level number bottom left, record, points and height top left) in the level's
# HUD colour, a dark brown on the sand.
hud_seen() { [ "$(count "$1" 0 560 120 35 42 20 0)" -ge 60 ]; }
wait_hud() {
  for _ in $(seq 1 $(( $2 * 5 ))); do
    shot "$1"
    hud_seen "$1.png" && return 0
    sleep 0.2
  done
  return 1
}
# First start: the language choice (English), then the main menu.
to_main_menu() {
  wait_pixels language 20 300 195 200 80 204 153 0 400 || fail "no language choice"
  click 400 215
  wait_pixels main 10 540 20 200 30 204 153 0 300 || fail "no main menu"
  sleep 0.5
}
# START GAME, then the manual's pages (NEXT, on the last OK, bottom right) up to the level.
to_first_level() {
  click 640 34
  local page=0
  while [ $page -lt 8 ]; do
    wait_pixels "page$page" 10 680 550 110 40 204 153 0 150 || break
    local before
    before=$(sig "page$page.png" 40 80 720 400)
    click 735 568
    xdotool mousemove --window "$win" 10 590  # a hovered NEXT shows in another colour
    page=$(( page + 1 ))
    wait_change "after$page" 10 40 80 720 400 "$before" || fail "the manual page did not turn"
    hud_seen "after$page.png" && break
  done
  [ $page -ge 2 ] || fail "no manual pages before the level"
  echo "manual: $page pages"
  # The level loads its theme and sounds now: the sanitized program beside the sanitized test
  # runs takes far longer than a plain one, so the wait is long (it ends as soon as the HUD shows).
  wait_hud level 60 || fail "the level did not appear"
}
# Drops the held stone: Space is pressed until the HUD's points and height lines change (a
# press before the next stone has faded in does nothing); up to $1 seconds.
drop_stone() {
  shot before_drop
  local hud
  hud=$(sig before_drop.png 0 165 160 85)
  for _ in $(seq 1 $(( $1 * 2 ))); do
    press space
    sleep 0.25
    shot after_drop
    [ "$(sig after_drop.png 0 165 160 85)" != "$hud" ] && return 0
  done
  return 1
}
# Drops the held stone and keeps Space down: the level stays on screen after its end delay for
# as long as Space is held (the drop needs Space released before the next one, so no second
# stone falls). A press before the stone has faded in does nothing, so Space is let go and
# pressed again until the HUD's points and height lines change; up to $1 seconds. The caller
# lets Space go (`xdotool keyup space`).
drop_stone_holding_space() {
  shot before_drop
  local hud
  hud=$(sig before_drop.png 0 165 160 85)
  local end=$(( SECONDS + $1 ))
  while [ $SECONDS -lt $end ]; do
    xdotool keydown space
    for _ in 1 2 3 4; do
      sleep 0.25
      shot after_drop
      [ "$(sig after_drop.png 0 165 160 85)" != "$hud" ] && return 0
    done
    xdotool keyup space
    sleep 0.25
  done
  return 1
}
