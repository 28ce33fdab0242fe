#!/usr/bin/env bash
# EXIT from the main menu: the three exit pictures one after the other (3, 2, 1, each a colour
# wash of its own), then the program ends by itself with exit code 0, FIRSTINT.CFG (fourteen
# lines) and the player settings written. Without exit pictures EXIT asks "REALLY QUIT?": NO
# goes back to the main menu, YES ends the program the same way.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

rest() { xdotool mousemove --window "$win" 10 590; sleep 0.4; }
main_menu() { wait_pixels "$1" 15 480 20 310 30 204 153 0 300 || fail "no main menu ($1)"; sleep 0.5; }
# Which exit picture fills the middle of the window: 3 green, 2 orange, 1 blue (0: none of them).
# Only that part of the screen is taken, and read once for the three colours, so that the
# sampling is quick enough not to miss the short last picture.
picture() {
  python3 - "$(( px + 300 ))" "$(( py + 250 ))" <<'PY'
import subprocess, sys
data = subprocess.run(["import", "-window", "root", "-crop", f"200x100+{sys.argv[1]}+{sys.argv[2]}", "-depth", "8", "rgb:-"],
                      check=True, capture_output=True).stdout
# By the channel that leads (a blend of two pictures in a cross-fade is none of them).
washes = {3: lambda r, g, b: g - r >= 35 and g - b >= 45,
          2: lambda r, g, b: r - g >= 35 and g - b >= 20,
          1: lambda r, g, b: b - r >= 50 and b - g >= 30}
found = 0
for n, test in washes.items():
    if sum(1 for i in range(0, len(data) - 2, 3) if test(data[i], data[i + 1], data[i + 2])) > 15000:
        found = n
print(found)
PY
}
files_written() {
  [ -e DATAS/FIRSTINT.CFG ] || fail "FIRSTINT.CFG was not written"
  [ "$(decipher DATAS/FIRSTINT.CFG FIRSTINT.CFG | tr -d '\r' | wc -l)" -eq 14 ] || fail "FIRSTINT.CFG does not hold fourteen lines"
  [ "$(cfg_line DATAS/FIRSTINT.CFG FIRSTINT.CFG 0)" = 9908000600 ] || fail "FIRSTINT.CFG does not hold the window mode"
  [ -e DATAS/SKELVANE.CFG ] || fail "the player settings were not written"
  [ -n "$(cfg_line DATAS/SKELVANE.CFG SKELVANE.CFG 2)" ] || fail "the player settings hold no player name"
}

# With exit pictures (the sample data has three, 2 seconds each).
xdotool mousemove 0 0
start_game
rest
wait_pixels language 20 300 195 200 80 204 153 0 400 || fail "no language choice"
click 400 215
rest
main_menu main
click 640 318
rest
seen="" samples=""
for _ in $(seq 1 200); do
  kill -0 "$game" 2>/dev/null || break
  p=$(picture)
  samples="$samples$p"
  [ "$p" -gt 0 ] && [ "${seen: -1}" != "$p" ] && seen="$seen$p"
done
echo "exit pictures seen: $seen (samples $samples)"
[ "$seen" = 321 ] || fail "the exit pictures came as '$seen', not 3, 2, 1 (samples $samples)"
wait_end 10 || fail "the program did not end after the last exit picture"
[ "$code" -eq 0 ] || fail "exit code $code"
files_written
echo "EXIT through the exit pictures: exit code 0, settings written"

# Without exit pictures: the quit question.
encipher DATAS/SPLASH.TXT SPLASH.TXT 0 2 2 FALSE
rm -f DATAS/FIRSTINT.CFG DATAS/SKELVANE.CFG
start_game
rest
wait_pixels language2 20 300 195 200 80 204 153 0 400 || fail "no language choice"
click 400 215
rest
main_menu main2
# The question's label (style 3, green) at design height 320; YES and NO (style 1) at 380.
click 640 318
rest
wait_pixels question 10 200 320 400 30 0 255 0 150 || fail "EXIT did not ask REALLY QUIT?"
[ "$(count question.png 0 375 800 35 204 153 0)" -ge 150 ] || fail "the quit question has no YES and NO"
[ "$(count question.png 480 20 310 30 204 153 0)" -lt 50 ] || fail "the main menu is still shown under the question"
no_x=$(rightmost question.png 0 375 800 35 204 153 0)
yes_x=$(leftmost question.png 0 375 800 35 204 153 0)
click $(( no_x - 15 )) 395
rest
main_menu main3
kill -0 "$game" 2>/dev/null || fail "NO ended the program"
click 640 318
rest
wait_pixels question2 10 200 320 400 30 0 255 0 150 || fail "EXIT did not ask REALLY QUIT? again"
click $(( yes_x + 15 )) 395
wait_end 10 || fail "the program did not end after YES"
[ "$code" -eq 0 ] || fail "exit code $code after YES"
files_written
echo "PASS"
