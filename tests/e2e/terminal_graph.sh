#!/usr/bin/env bash
# The graph in real terminals, as a new user meets it. Under Xvfb, in xterm
# started as a VT340 (sixel) and in kitty: key 7 shows the grid, the frame and
# the curve in their colours at the top left over the 80x25 cells, a resize
# redraws it, and M leaves no trace.
# In tmux 3.3 (no pixels): the graph in characters with its labels and legend
# values on their rows and columns, redrawn after a resize, gone after M.
# Each part is skipped where its tools are missing; 77 when both are.
program=$1
source "$(dirname "$0")/lib/common.sh"
term_pid=
at_exit '[[ -n $term_pid ]] && kill "$term_pid"'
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

# The frame spans x 0 to 635 and y 6 to 285 of the 640x350 screen, scaled to
# the cells of cw x ch pixels: the picture of a shot has it whole.
full_frame() {  # name
  local x0 y0 x1 y1 want_w=$(( 635 * cw / 8 )) want_h=$(( 279 * ch / 14 ))
  read -r x0 y0 x1 y1 < <(box "$1" frame)
  seen="frame $x0..$x1 wide (want $want_w), $y0..$y1 high (want $want_h), cell ${cw}x$ch; $(tr '\n' ';' < "$work/$1.txt")"
  (( $(count "$1" frame) > 500 && $(count "$1" grid) > 500 )) &&
    (( x1 - x0 >= want_w - 4 && x1 - x0 <= want_w + 4 && y1 - y0 >= want_h - 4 && y1 - y0 <= want_h + 4 ))
}
# The picture is complete and stable: a shot with the whole frame, the same
# as the shot before it. With DIFFERENT, also unlike that earlier shot.
graph_complete() {  # name [different-from-xwd]
  local name=$1
  [[ -f $work/$name.xwd ]] && mv "$work/$name.xwd" "$work/$name-previous.xwd"
  shot "$name"
  full_frame "$name" || return 1
  [[ -f $work/$name-previous.xwd ]] || return 1
  same_picture "$work/$name-previous.xwd" "$work/$name.xwd" >/dev/null 2>&1 || { seen="still changing; $seen"; return 1; }
  [[ -z ${2:-} ]] && return 0
  ! same_picture "$2" "$work/$name.xwd" >/dev/null 2>&1 || { seen="the same picture as before; $seen"; return 1; }
}
# The menu is drawn: its coloured panels fill most of the window (the
# terminal's own blue and red), and it is stable.
menu_drawn() {  # name
  local name=$1
  [[ -f $work/$name.xwd ]] && mv "$work/$name.xwd" "$work/$name-previous.xwd"
  cp "$work/Xvfb_screen0" "$work/$name.xwd"
  seen=$(python3 - "$work/$name.xwd" "$WIDTH" "$HEIGHT" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
pixels = data[h[0] + 12 * h[19]:]
w, hgt = min(h[4], int(sys.argv[2])), min(h[5], int(sys.argv[3]))
black = sum(pixels[y * h[12]: y * h[12] + 4 * w].count(b"\0\0\0\0") for y in range(hgt))
print(w * hgt - black, "of", w * hgt, "pixels not black")
PY
)
  (( ${seen%% *} * 2 > WIDTH * HEIGHT )) || return 1
  [[ -f $work/$name-previous.xwd ]] && same_picture "$work/$name-previous.xwd" "$work/$name.xwd" >/dev/null 2>&1
}
window_size_is() {  # window width height
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
  seen="window ${WIDTH:-?}x${HEIGHT:-?}, want $2x$3"
  [[ ${WIDTH:-} == "$2" && ${HEIGHT:-} == "$3" ]]
}

# Runs the program in a pixel terminal, shows the graph, resizes, leaves it.
pixel_terminal() {  # name, command...
  local name=$1
  shift
  step=$name
  "$@" &
  term_pid=$!
  # The terminal's mapped window; kitty makes and drops others while starting.
  local window= geometry=
  mapped() {
    kill -0 "$term_pid" 2>/dev/null || { seen="the terminal has ended"; return 99; }
    window=$(xdotool search --onlyvisible --pid "$term_pid" 2>/dev/null | tail -1)
    seen="window '$window'"
    [[ -n $window ]] && geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) && [[ $geometry == *WIDTH=* ]]
  }
  eventually mapped || fail "no window"
  eval "$geometry"  # WIDTH, HEIGHT
  cw=$(( WIDTH / 80 )) ch=$(( HEIGHT / 25 ))
  xdotool mousemove 200 150  # no window manager: the keyboard follows the pointer
  eventually menu_drawn "$name-before" || fail "no menu in the terminal"
  xdotool type 7
  eventually graph_complete "$name-graph" || fail "no complete graph after key 7"
  # The program itself, the terminal's child: the graph is drawn once it
  # waits for a key (a key typed before that would be dropped).
  local pid tty
  for pid in $(pgrep -P "$term_pid"); do
    tty=$(readlink "/proc/$pid/fd/0")
    [[ $tty == /dev/pts/* && $(readlink "/proc/$pid/exe") == "$(readlink -f "$program")" ]] && keys_taken "$pid"
  done
  local x0 y0 x1 y1 r0 s0 r1 s1
  read -r x0 y0 x1 y1 < <(box "$name-graph" frame)
  (( x0 <= 4 && y0 <= 6 * ch / 14 + 4 )) || fail "the picture is not at the top left ($x0, $y0): scrolled?"
  (( $(count "$name-graph" curve) > 150 )) || fail "no white curve inside the frame"
  (( $(count "$name-graph" labels) > 100 && $(count "$name-graph" caption) > 100 )) || fail "no green labels or cyan text"

  # A resize while the graph shows draws it again at the same size at the
  # top left (kitty centres the cells in the window: a few pixels of margin).
  step="$name, resized"
  xdotool windowsize "$window" $(( WIDTH + 120 )) $(( HEIGHT + 90 ))
  eventually window_size_is "$window" $(( WIDTH + 120 )) $(( HEIGHT + 90 )) || fail "the window was not resized"
  eventually graph_complete "$name-resized" "$work/$name-graph.xwd" || fail "no complete graph after the resize"
  read -r r0 s0 r1 s1 < <(box "$name-resized" frame)
  (( r1 - r0 == x1 - x0 && s1 - s0 == y1 - y0 && r0 - x0 < cw && s0 - y0 < ch )) ||
    fail "graph not redrawn in place after a resize: $r0 $s0 $r1 $s1, was $x0 $y0 $x1 $y1"

  # Back at the size of the start, M must give the menu exactly as it was.
  step="$name, back to the menu"
  xdotool windowsize "$window" "$WIDTH" "$HEIGHT"
  eventually window_size_is "$window" "$WIDTH" "$HEIGHT" || fail "the window did not get its size back"
  eventually graph_complete "$name-back" "$work/$name-resized.xwd" || fail "no complete graph at the first size"
  xdotool type m
  menu_as_before() {
    shot "$name-menu"
    seen=$(same_picture "$work/$name-before.xwd" "$work/$name-menu.xwd" 2>&1) || return 1
  }
  eventually menu_as_before || fail "the menu after M differs from the menu before 7: the graph left a trace"
  xdotool type 9
  terminal_ended() { ! kill -0 "$term_pid" 2>/dev/null; }
  eventually terminal_ended || fail "the program did not exit on 9"
  wait "$term_pid"
  term_pid=
  echo "$name graph: ok"
}

if command -v Xvfb >/dev/null && command -v xdpyinfo >/dev/null && command -v xdotool >/dev/null &&
   command -v python3 >/dev/null && { command -v xterm >/dev/null || command -v kitty >/dev/null; }; then
  ran=1
  start_xvfb -fbdir
  # The default font of xterm is 6x13: the 640x350 graph shrinks to 480x325.
  command -v xterm >/dev/null && pixel_terminal xterm xterm -ti vt340 -geometry 80x25+0+0 -e "$program"
  command -v kitty >/dev/null && LIBGL_ALWAYS_SOFTWARE=1 pixel_terminal kitty kitty --config NONE \
    -o initial_window_width=80c -o initial_window_height=25c -o remember_window_size=no \
    -o cursor_blink_interval=0 "$program"
fi

# --- tmux: the graph in characters -------------------------------------------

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

graph_in_text() {  # name
  screen > "$work/$1.txt"
  seen=$(cat "$work/$1.txt")
  check_graph "$work/$1.txt" >/dev/null 2>&1 && has_braille "$work/$1.txt"
}

if command -v tmux >/dev/null && command -v python3 >/dev/null; then
  ran=1
  step=tmux
  new_session "$program"
  wait_for "$menu_line" || fail "no menu"
  keys 7
  eventually graph_in_text text || fail "no graph in characters after key 7"
  [[ "$(t display -p -t "$session" '#{pane_title}')" != *Gi=* ]] || fail "the kitty query became the pane title"

  step="tmux, 100x30"
  t resize-window -t "$session" -x 100 -y 30
  bigger() { graph_in_text bigger && [[ $(t display -p -t "$session" '#{pane_width}') == 100 ]]; }
  eventually bigger || fail "no graph after the resize"
  step="tmux, 80x25"
  t resize-window -t "$session" -x 80 -y 25
  eventually graph_in_text back || fail "no graph after the resize back"

  step="tmux, M"
  keys_taken
  keys m
  wait_for "$menu_line" || fail "no menu after M"
  keys_taken
  no_braille() { screen > "$work/menu.txt"; seen=$(cat "$work/menu.txt"); ! has_braille "$work/menu.txt"; }
  eventually no_braille || fail "braille left on the menu"
  keys 9
  ended_with 0
  echo "tmux text graph: ok"
fi

(( ran )) || exit 77
exit 0
