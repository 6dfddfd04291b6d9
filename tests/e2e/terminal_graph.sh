#!/usr/bin/env bash
# The graph in real terminals, as a new user meets it. Under Xvfb, in xterm
# started as a VT340 (sixel) and in kitty: key 7 shows the grid, the frame and
# the curve in their colours at the top left over the 80x25 cells, a resize
# redraws it, and M leaves no trace.
# In tmux 3.3 (no pixels): the graph in characters with its labels and legend
# values on their rows and columns, redrawn after a resize, gone after M.
# Each part is skipped where its tools are missing; 77 when both are.
set -u
program=$1
work=$(mktemp -d)
xvfb_pid=
term_pid=
socket="muravel-graph-$$"
cleanup() {
  [[ -n $term_pid ]] && kill "$term_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
ran=0

# --- pixels: xterm with sixel, kitty --------------------------------------------

# Colour regions of the shot of the xterm window: the bounding box and count
# of the pixels near each graph colour (sixel colours are given in percent, so
# xterm's are off by a unit or two).
analyse() {  # xwd-file -> lines "name count x0 y0 x1 y1"
  python3 - "$1" <<'EOF'
import struct, sys
from array import array
from collections import Counter
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
header_size, width, height, byte_order, bpp, bpl, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
if bpp != 32:
    sys.exit("unexpected xwd depth %d" % bpp)
pixels = data[header_size + 12 * ncolors:]
w, hgt = min(width, 800), min(height, 560)  # the terminal window lies at the top left
rows = [pixels[y * bpl: y * bpl + 4 * w] for y in range(hgt)]
swap = (byte_order == 0) != (sys.byteorder == "little")
colours = {"frame": 0xFF5555, "grid": 0xAA5500, "curve": 0xFFFFFF, "labels": 0x00AA00, "caption": 0x00AAAA}
def near(v, c):
    return all(abs((v >> s & 255) - (c >> s & 255)) <= 4 for s in (16, 8, 0))
def region(name, x0, y0, x1, y1):  # count and bounding box of a colour within a region
    values = array("I")
    for row in rows[y0:y1]:
        values.frombytes(row[4 * x0: 4 * x1])
    if swap:
        values.byteswap()
    counts = Counter(values)
    exact = [v for v in counts if near(v & 0xFFFFFF, colours[name])]
    total, bx0, by0, bx1, by1 = sum(counts[v] for v in exact), w, hgt, -1, -1
    patterns = [struct.pack("<I" if byte_order == 0 else ">I", v) for v in exact]
    for y in range(y0, y1):
        row = rows[y][4 * x0: 4 * x1]
        for p in patterns:
            i = row.find(p)
            while i >= 0 and i % 4:
                i = row.find(p, i + 1)
            if i < 0:
                continue
            j = row.rfind(p)
            while j >= 0 and j % 4:
                j = row.rfind(p, 0, j)
            bx0, bx1, by0, by1 = min(bx0, x0 + i // 4), max(bx1, x0 + j // 4), min(by0, y), max(by1, y)
    return total, bx0, by0, bx1, by1
frame = region("frame", 0, 0, w, hgt)
print("frame", *frame)
# The other colours are counted inside the frame, away from the window's own border.
inside = (frame[1] + 1, frame[2] + 1, frame[3], frame[4]) if frame[0] else (0, 0, w, hgt)
for name in ("grid", "curve", "labels", "caption"):
    print(name, *region(name, *inside))
EOF
}
same_picture() {  # xwd-file xwd-file: the same pixels where the terminal lies, but for the mouse pointer
  python3 - "$1" "$2" <<'EOF'
import struct, sys
def rows(path):
    data = open(path, "rb").read()
    h = struct.unpack(">25I", data[:100])
    pixels = data[h[0] + 12 * h[19]:]
    return [pixels[y * h[12]: y * h[12] + 4 * min(h[4], 800)] for y in range(min(h[5], 560))]
POINTER_X, POINTER_Y = 200, 150  # where the pointer rests; xterm hides it while keys are typed
def masked(row, y):
    if POINTER_Y - 16 <= y <= POINTER_Y + 24:
        return row[: 4 * (POINTER_X - 16)] + row[4 * (POINTER_X + 24):]
    return row
a, b = rows(sys.argv[1]), rows(sys.argv[2])
diff = [y for y in range(min(len(a), len(b))) if masked(a[y], y) != masked(b[y], y)]
if diff:
    sys.exit(f"{len(diff)} rows differ, from row {diff[0]} to {diff[-1]}")
EOF
}
shot() {  # name: the frame buffer now, also as PNG for a person to look at
  cp "$work/Xvfb_screen0" "$work/$1.xwd"
  command -v convert >/dev/null && convert "xwd:$work/$1.xwd" "$work/$1.png" 2>/dev/null
  analyse "$work/$1.xwd" > "$work/$1.txt"
}
count() { awk -v n="$2" '$1 == n { print $2 }' "$work/$1.txt"; }
box() { awk -v n="$2" '$1 == n { print $3, $4, $5, $6 }' "$work/$1.txt"; }
wait_for_graph() {  # name, seconds
  local until=$(( SECONDS + $2 ))
  while (( SECONDS < until )); do
    shot "$1"
    (( $(count "$1" frame) > 500 && $(count "$1" grid) > 500 )) && return 0
    sleep 0.2
  done
  return 1
}

# Runs the program in a pixel terminal, shows the graph, resizes, leaves it.
pixel_terminal() {  # name, command...
  local name=$1
  shift
  "$@" &
  term_pid=$!
  # The terminal's mapped window; kitty makes and drops others while starting.
  local window= geometry=
  for _ in $(seq 1 150); do
    window=$(xdotool search --onlyvisible --pid "$term_pid" 2>/dev/null | tail -1)
    [[ -n $window ]] && geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) &&
      [[ $geometry == *WIDTH=* ]] && break
    geometry=
    sleep 0.1
  done
  [[ -n $geometry ]] || fail "$name: no window"
  sleep 1.5
  eval "$geometry"  # WIDTH, HEIGHT
  local cw=$(( WIDTH / 80 )) ch=$(( HEIGHT / 25 ))
  xdotool mousemove 200 150  # no window manager: the keyboard follows the pointer
  shot "$name-before"
  xdotool type 7
  wait_for_graph "$name-graph" 15 || fail "$name: no graph after key 7 ($(tr '\n' ';' < "$work/$name-graph.txt"))"
  read -r x0 y0 x1 y1 < <(box "$name-graph" frame)
  # The frame spans x 0 to 635 and y 6 to 285 of the 640x350 screen, scaled to the cells.
  local want_w=$(( 635 * cw / 8 )) want_h=$(( 279 * ch / 14 ))
  (( x1 - x0 >= want_w - 4 && x1 - x0 <= want_w + 4 )) || fail "$name: frame $x0..$x1 wide, not $want_w (cell ${cw}x$ch)"
  (( y1 - y0 >= want_h - 4 && y1 - y0 <= want_h + 4 )) || fail "$name: frame $y0..$y1 high, not $want_h (cell ${cw}x$ch)"
  (( x0 <= 4 && y0 <= 6 * ch / 14 + 4 )) || fail "$name: the picture is not at the top left ($x0, $y0): scrolled?"
  (( $(count "$name-graph" curve) > 150 )) || fail "$name: no white curve inside the frame"
  (( $(count "$name-graph" labels) > 100 && $(count "$name-graph" caption) > 100 )) || fail "$name: no green labels or cyan text"

  # A resize while the graph shows draws it again at the same size at the
  # top left (kitty centres the cells in the window: a few pixels of margin).
  xdotool windowsize "$window" $(( WIDTH + 120 )) $(( HEIGHT + 90 ))
  sleep 1
  wait_for_graph "$name-resized" 5 || fail "$name: graph gone after a resize"
  read -r r0 s0 r1 s1 < <(box "$name-resized" frame)
  (( r1 - r0 == x1 - x0 && s1 - s0 == y1 - y0 && r0 - x0 < cw && s0 - y0 < ch )) ||
    fail "$name: graph not redrawn in place after a resize: $r0 $s0 $r1 $s1, was $x0 $y0 $x1 $y1"

  # Back at the size of the start, M must give the menu exactly as it was.
  xdotool windowsize "$window" "$WIDTH" "$HEIGHT"
  sleep 1
  xdotool type m
  local until=$(( SECONDS + 10 ))
  while :; do
    sleep 0.5
    shot "$name-menu"
    same_picture "$work/$name-before.xwd" "$work/$name-menu.xwd" >/dev/null 2>&1 && break
    (( SECONDS < until )) || fail "$name: the menu after M differs from the menu before 7: the graph left a trace" \
      "($(same_picture "$work/$name-before.xwd" "$work/$name-menu.xwd" 2>&1))"
  done
  xdotool type 9
  for _ in $(seq 1 150); do kill -0 "$term_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$term_pid" 2>/dev/null && fail "$name: the program did not exit on 9"
  term_pid=
  echo "$name graph: ok"
}

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v python3 >/dev/null &&
   { command -v xterm >/dev/null || command -v kitty >/dev/null; }; then
  ran=1
  Xvfb -displayfd 3 -screen 0 1280x800x24 -fbdir "$work" 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 1 50); do [[ -s $work/display ]] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$work/display")
  # The default font of xterm is 6x13: the 640x350 graph shrinks to 480x325.
  command -v xterm >/dev/null && pixel_terminal xterm xterm -ti vt340 -geometry 80x25+0+0 -e "$program"
  command -v kitty >/dev/null && LIBGL_ALWAYS_SOFTWARE=1 pixel_terminal kitty kitty --config NONE \
    -o initial_window_width=80c -o initial_window_height=25c -o remember_window_size=no \
    -o cursor_blink_interval=0 "$program"
fi

# --- tmux: the graph in characters -------------------------------------------

t() { tmux -L "$socket" "$@"; }
wait_text() {  # text, seconds
  for _ in $(seq 1 $(( $2 * 20 ))); do
    t capture-pane -p -t g 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
# The text at row, column (1-based) of the captured screen, of a given length.
check_at() {  # screen-file row column text
  python3 - "$@" <<'EOF'
import sys
path, row, column, text = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
lines = open(path, encoding="utf-8").read().split("\n")
line = lines[row - 1] if row <= len(lines) else ""
got = line[column - 1:column - 1 + len(text)]
if got != text:
    sys.exit(f"row {row}, column {column}: {got!r}, not {text!r}\n{line}")
EOF
}
has_braille() {  # screen-file
  python3 -c 'import sys; sys.exit(0 if any(0x2801 <= ord(c) <= 0x28FF for c in open(sys.argv[1], encoding="utf-8").read()) else 1)' "$1"
}
check_graph() {  # screen-file
  local f=$1
  check_at "$f" 22 8 "20" && check_at "$f" 22 22 "50" && check_at "$f" 22 32 "100" && check_at "$f" 22 67 "1K" &&
    check_at "$f" 20 11 "MURAVEL" && check_at "$f" 24 1 "<M>enu" && check_at "$f" 24 22 "<P>rint" &&
    check_at "$f" 3 4 "15" && check_at "$f" 11 3 "-5" && check_at "$f" 19 3 "-25" &&
    check_at "$f" 2 68 "ROOM HEIGHT" && check_at "$f" 4 72 "108" &&
    check_at "$f" 7 68 "Floor   Ceil" && check_at "$f" 8 69 "33C" && check_at "$f" 8 76 "75" &&
    check_at "$f" 12 72 "45" && check_at "$f" 16 72 "55D" && check_at "$f" 18 68 "SPK-LISTENER" &&
    check_at "$f" 20 72 "120"
}

if command -v tmux >/dev/null && command -v python3 >/dev/null; then
  ran=1
  t new-session -d -s g -x 80 -y 25 "$program; sleep 30"
  wait_text "9   EXIT to system" 5 || fail "tmux: no menu"
  t send-keys -t g 7
  wait_text "<M>enu" 10 || fail "tmux: no graph after key 7"
  sleep 0.3
  t capture-pane -p -t g > "$work/text.txt"
  check_graph "$work/text.txt" || fail "tmux: $(cat "$work/text.txt")"
  has_braille "$work/text.txt" || fail "tmux: no braille lines"
  [[ "$(t display -p -t g '#{pane_title}')" != *Gi=* ]] || fail "tmux: the kitty query became the pane title"

  t resize-window -t g -x 100 -y 30
  sleep 0.5
  t capture-pane -p -t g > "$work/bigger.txt"
  check_graph "$work/bigger.txt" || fail "tmux, 100x30: $(cat "$work/bigger.txt")"
  t resize-window -t g -x 80 -y 25
  sleep 0.3

  t send-keys -t g m
  wait_text "9   EXIT to system" 5 || fail "tmux: no menu after M"
  t capture-pane -p -t g > "$work/menu.txt"
  has_braille "$work/menu.txt" && fail "tmux: braille left on the menu: $(cat "$work/menu.txt")"
  t send-keys -t g 9
  echo "tmux text graph: ok"
fi

(( ran )) || exit 77
exit 0
