# Shared helpers of the end-to-end scripts (sourced, not a test of its own; plain functions, no
# side effects when sourced). A script calls e2e_init with the bin dir first: it gets its own copy
# of the program and its data in a temp folder (no settings of earlier runs, no single-instance
# lock of a running game), which is removed when the script ends.
#
#   e2e_init BIN            own copy of skelvane, xclose and DATAS in $work (the current folder);
#                           sets $bin, $work; FIRSTINT.CFG and SKELVANE.CFG removed
#   start_game [ARGS]       starts ./skelvane in the background (log game.log); sets $game, $win,
#                           $wx, $wy (the window's client area on the root)
#   window_geometry         re-reads $wx, $wy, $ww, $wh of $win (after a display-mode change) and
#                           $px, $py, $pw, $ph: where the 4:3 picture lies on the root
#   wait_end SECONDS        waits for the game to end; sets $code (its exit status); 1 on timeout
#   close_game SECONDS      closes the window as a window manager does, again every half second
#                           (each further request skips an exit picture) until the game ends;
#                           sets $code; 1 on timeout
#   fail TEXT               reports, prints game.log, ends the script with 1
#   shot NAME               NAME.png: the client area of the window, as 800 x 600 design pixels
#   shot_root NAME          NAME.png: the whole root window
#   count SHOT X Y W H R G B [TOL]       pixels of a region near a colour
#   leftmost / rightmost SHOT X Y W H R G B   first / last column of a region with such a pixel
#   wait_pixels NAME SECONDS X Y W H R G B MIN   polls shots until a region has MIN such pixels
#   click X Y [BUTTON]      moves to design X, Y of the picture (scaled to its size) and clicks
#                           (1 left, 3 right)
#   line_width SHOT Y H     width of the style-1 text (0xCC9900) in the rows Y .. Y+H (0: none)
#   press KEY               a key held down as long as a person holds it
#   decipher FILE NAME      the lines of an enciphered data file (key from NAME)
#   cfg_line FILE NAME N    line N (from 0) of such a file, without the line end
#   encipher FILE NAME LINE...   writes the lines (CR LF ends) enciphered as the program does

e2e_init() {
  bin=$(cd "${1:?usage: <script> <bin dir>}" && pwd)
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  work=$(mktemp -d)
  game=""
  trap e2e_cleanup EXIT
  cp "$bin/skelvane" "$bin/xclose" "$work/"
  cp -r "$bin/DATAS" "$work/"
  rm -f "$work/DATAS/FIRSTINT.CFG" "$work/DATAS/SKELVANE.CFG"
  cd "$work"
  # The single-instance lock lives in the runtime folder: an own one keeps a game the user is
  # playing (or another test run) out of the test.
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

e2e_cleanup() {
  [ -n "${game:-}" ] && kill -9 "$game" 2>/dev/null || true
  [ -n "${KEEP_SHOTS:-}" ] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null || true
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  [ -f game.log ] && cat game.log >&2
  exit 1
}

# Waits up to $2 seconds for a top-level window whose title is exactly $1; prints its id.
wait_window() {
  local id=""
  for _ in $(seq 1 $(( $2 * 10 ))); do
    id=$(xwininfo -root -children 2>/dev/null | awk -v t="\"$1\":" '$2 == t { print $1; exit }')
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

window_geometry() {
  local info
  info=$(xwininfo -id "$win")
  wx=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  wy=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  ww=$(awk '/Width:/ { print $2 }' <<<"$info")
  wh=$(awk '/Height:/ { print $2 }' <<<"$info")
  # The picture keeps its 4:3 shape: in a window of another shape (full screen on a 5:4 desktop)
  # it fills the width or the height, centred, with black bars beside it.
  if [ $(( ww * 3 )) -le $(( wh * 4 )) ]; then
    pw=$ww; ph=$(( ww * 3 / 4 ))
  else
    ph=$wh; pw=$(( wh * 4 / 3 ))
  fi
  px=$(( wx + (ww - pw) / 2 )); py=$(( wy + (wh - ph) / 2 ))
}

start_game() {
  ./skelvane "$@" >game.log 2>&1 &
  game=$!
  win=$(wait_window Skelvane 20) || fail "the window did not appear"
  window_geometry
}

wait_end() {
  for _ in $(seq 1 $(( $1 * 10 ))); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game" 2>/dev/null && return 1
  code=0
  wait "$game" || code=$?
  game=""
  return 0
}

close_game() {
  for _ in $(seq 1 $(( $1 * 2 ))); do
    kill -0 "$game" 2>/dev/null || break
    "$bin/xclose" "$win" 2>/dev/null || true
    sleep 0.5
  done
  wait_end 1
}

# A screenshot of the window: the GL surface shows only on the root window, so the root is taken
# and cut to the window's client area.
shot() {
  import -window root "$1.full.png"
  if [ "${pw}x${ph}" = 800x600 ]; then
    convert "$1.full.png" -crop "800x600+$px+$py" +repage "$1.png"
  else  # full screen: the picture scaled back to the 800 x 600 of the design
    convert "$1.full.png" -crop "${pw}x${ph}+$px+$py" +repage -resize '800x600!' "$1.png"
  fi
  rm -f "$1.full.png"
}
shot_root() {
  import -window root "$1.png"
}

# Counts the pixels of a screenshot region (design pixels of the 800 x 600 window) near a colour.
# (Raw RGB bytes: a PPM header split at white space would eat a first pixel byte of 9 to 13.)
count() {
  python3 - "$@" <<'EOF'
import subprocess, sys
shot, x, y, w, h, r, g, b = sys.argv[1], *map(int, sys.argv[2:9])
tol = int(sys.argv[9]) if len(sys.argv) > 9 else 40
data = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                      check=True, capture_output=True).stdout
n = 0
for i in range(0, len(data) - 2, 3):
    if abs(data[i] - r) <= tol and abs(data[i + 1] - g) <= tol and abs(data[i + 2] - b) <= tol:
        n += 1
print(n)
EOF
}
# The first (leftmost) or last (rightmost) column of a region holding a pixel near a colour
# (-1: none).
edge_column() {
  python3 - "$@" <<'EOF'
import subprocess, sys
side, shot, x, y, w, h, r, g, b = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:10])
data = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                      check=True, capture_output=True).stdout
cols = [col for row in range(h) for col in range(w)
        if all(abs(data[3 * (row * w + col) + k] - c) <= 40 for k, c in enumerate((r, g, b)))]
if side == "width":
    print(max(cols) - min(cols) if cols else 0)
else:
    print((min(cols) if side == "left" else max(cols)) if cols else -1)
EOF
}
leftmost() { edge_column left "$@"; }
rightmost() { edge_column right "$@"; }

line_width() { edge_column width "$1" 0 "$2" 800 "$3" 204 153 0; }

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

click() {
  # Design pixels of the 800 x 600 layout; in full screen the picture fills the whole window.
  xdotool mousemove $(( px + $1 * pw / 800 )) $(( py + $2 * ph / 600 ))
  sleep 0.25
  xdotool click "${3:-1}"
  sleep 0.25
}
# The menus and the game poll the keyboard state once a frame: the key stays down a while.
press() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
  sleep 0.1
}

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
cfg_line() {
  decipher "$1" "$2" | tr -d '\r' | sed -n "$(( $3 + 1 ))p"
}
encipher() {
  python3 - "$@" <<'EOF'
import sys
path, name, lines = sys.argv[1], sys.argv[2], sys.argv[3:]
s = sum((i + 1) * ord(c.upper()) for i, c in enumerate(name))
seed = (0x2E5B17C3 - s) % 2**32
out = bytearray()
for b in "".join(l + "\r\n" for l in lines).encode("cp1252"):
    seed = (seed * 134775813 + 1) % 2**32
    out.append((b + ((seed * 256) >> 32)) % 256)
open(path, "wb").write(out)
EOF
}

# A failed start-up's error box: waits for it and reads its text off the screen into box.txt
# (and $text); X, Y, WIDTH and HEIGHT are the box's geometry.
read_error_box() {
  local box
  box=$(wait_window Error 60) || fail "no error box appeared"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$box")"
  import -window root root.png
  convert root.png -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage -colorspace Gray -resize 400% box.png
  tesseract box.png box >/dev/null 2>&1 || fail "the box could not be read"
  text=$(tr '\n' ' ' <box.txt)
  echo "the box reads: $text"
}

# Answers the box read by read_error_box (its OK) and checks that the program (pid $1) then ends
# with a failure status, without writing a settings file.
answer_error_box() {
  kill -0 "$1" 2>/dev/null || fail "the program ended before its box was answered"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 7 / 10)) click 1
  wait_end 20 || fail "the program did not end after the box"
  echo "exit status $code"
  [ "$code" -ne 0 ] || fail "the failed start-up ended with status 0"
  [ -e DATAS/FIRSTINT.CFG ] && fail "FIRSTINT.CFG was written by a start-up that failed"
  [ -e DATAS/SKELVANE.CFG ] && fail "SKELVANE.CFG was written by a start-up that failed"
  return 0
}
