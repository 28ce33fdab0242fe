#!/usr/bin/env bash
# The front end of the real program under the X server, driven with xdotool and checked by the
# pixels of screenshots and the files on disk: the splash with its progress bar, the language
# choice of a first start, the main menu with its texts and background, the level and player
# screen with a typed name, the setup turning the texts German, and EXIT through the exit
# pictures with exit code 0 and both settings files written.
set -euo pipefail
bin=$(cd "${1:?usage: menus.sh <bin dir>}" && pwd)
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

work=$(mktemp -d)
game=""
cleanup() {
  [ -n "$game" ] && kill -9 "$game" 2>/dev/null || true
  [ -n "${KEEP_SHOTS:-}" ] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$bin/skelvane" "$work/"
cp -r "$bin/DATAS" "$work/"
rm -f "$work/DATAS/FIRSTINT.CFG" "$work/DATAS/SKELVANE.CFG"
cd "$work"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

fail() { echo "FAIL: $*" >&2; [ -f game.log ] && cat game.log >&2; exit 1; }

# Counts the pixels of a screenshot region (design pixels of the 800 x 600 window) near a colour.
# usage: count SHOT X Y W H R G B [TOLERANCE]
count() {
  python3 - "$@" <<'EOF'
import subprocess, sys
shot, x, y, w, h, r, g, b = sys.argv[1], *map(int, sys.argv[2:9])
tol = int(sys.argv[9]) if len(sys.argv) > 9 else 40
ppm = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "ppm:-"],
                     check=True, capture_output=True).stdout
parts = ppm.split(maxsplit=4)
data = parts[4]
n = 0
for i in range(0, len(data) - 2, 3):
    if abs(data[i] - r) <= tol and abs(data[i + 1] - g) <= tol and abs(data[i + 2] - b) <= tol:
        n += 1
print(n)
EOF
}
# The leftmost column of a region holding a pixel near a colour (-1: none).
leftmost() {
  python3 - "$@" <<'EOF'
import subprocess, sys
shot, x, y, w, h, r, g, b = sys.argv[1], *map(int, sys.argv[2:9])
ppm = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "ppm:-"],
                     check=True, capture_output=True).stdout
data = ppm.split(maxsplit=4)[4]
best = -1
for row in range(h):
    for col in range(w):
        i = 3 * (row * w + col)
        if abs(data[i] - r) <= 40 and abs(data[i + 1] - g) <= 40 and abs(data[i + 2] - b) <= 40:
            if best < 0 or col < best:
                best = col
            break
print(best)
EOF
}
# Deciphers a data file of the program (key from its name) and prints its lines.
decipher() {
  python3 - "$1" "$2" <<'EOF'
import sys
path, name = sys.argv[1], sys.argv[2]
s = sum((i + 1) * ord(c.upper()) for i, c in enumerate(name))
seed = (0x2E5B17C3 - s) % 2**32
out = bytearray()
for b in open(path, "rb").read():
    seed = (seed * 134775813 + 1) % 2**32
    out.append((b - ((seed * 256) >> 32)) % 256)
sys.stdout.write(out.decode("cp1252"))
EOF
}

wait_window() {
  local id=""
  for _ in $(seq 1 $(( $2 * 10 ))); do
    id=$(xwininfo -root -children 2>/dev/null | awk -v t="\"$1\":" '$2 == t { print $1; exit }')
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# A screenshot of the window: the GL surface shows only on the root window, so the root is taken
# and cut to the window's client area.
shot() {
  import -window root "$1.full.png"
  convert "$1.full.png" -crop "800x600+$wx+$wy" +repage "$1.png"
  rm -f "$1.full.png"
}
click() {  # design x, y; button 1 (left) by default
  xdotool mousemove --window "$win" "$1" "$2"
  sleep 0.25
  xdotool click "${3:-1}"
  sleep 0.25
}
# A key held as long as a person holds it: the menus poll the keyboard state once a frame.
press() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
  sleep 0.1
}
# Waits up to $2 seconds until at least $9 pixels of a region are near a colour; takes shots.
wait_pixels() {
  local name=$1 seconds=$2
  shift 2
  for _ in $(seq 1 $(( seconds * 5 ))); do
    shot "$name"
    [ "$(count "$name.png" "$1" "$2" "$3" "$4" "$5" "$6" "$7")" -ge "$8" ] && return 0
    sleep 0.2
  done
  return 1
}

xdotool mousemove 0 0
./skelvane >game.log 2>&1 &
game=$!
win=$(wait_window Skelvane 20) || fail "the window did not appear"
wx=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ { print $4 }')
wy=$(xwininfo -id "$win" | awk '/Absolute upper-left Y/ { print $4 }')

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

# SETUP: the screen line in English, then the language line turns the texts German.
click 640 168
sleep 1.5
shot setup_en
english=$(leftmost setup_en.png 0 135 800 30 204 153 0)
[ "$english" -ge 0 ] || fail "no setup screen"
click 400 467
sleep 1.5
shot setup_de
german=$(leftmost setup_de.png 0 135 800 30 204 153 0)
[ "$german" -ge 0 ] && [ "$german" -lt $(( english - 20 )) ] ||
  fail "the screen line did not turn German (left edge $english, then $german)"
[ "$(count setup_de.png 100 590 600 8 200 40 40)" -ge 1000 ] || fail "the setup does not show its German background"
echo "setup turned German"

# EXIT from the main menu: the exit pictures, then the end.
press Escape
sleep 1.5
click 640 318
code=0
for _ in $(seq 1 300); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && fail "the program did not end after EXIT"
wait "$game" || code=$?
game=""
[ "$code" -eq 0 ] || fail "exit code $code"
[ -e DATAS/FIRSTINT.CFG ] || fail "FIRSTINT.CFG was not written"
[ -e DATAS/SKELVANE.CFG ] || fail "the player settings were not written"
name=$(decipher DATAS/SKELVANE.CFG SKELVANE.CFG | tr -d '\r' | sed -n 3p)
[ "$name" = ANNA ] || fail "the player name in the settings is '$name', not ANNA"
language=$(decipher DATAS/FIRSTINT.CFG FIRSTINT.CFG | tr -d '\r' | sed -n 2p)
[ "$language" = 1 ] || fail "the language in FIRSTINT.CFG is '$language', not 1 (German)"
echo "PASS"
