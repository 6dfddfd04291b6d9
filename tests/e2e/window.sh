#!/usr/bin/env bash
# The window frontend on a virtual X display with a window manager, driven as
# a user would: the window opens and shows the menu (blue frame, red panel,
# text drawn); keys typed into it edit a setting (Alt+C clears the field);
# 7 shows the graph pixel-exact and M returns; 9 exits with code 0. F11 and
# Alt+Enter switch full screen on and off; closing the window exits with code
# 0; a signal ends the program; with no display, or one that never answers,
# it says so and exits 1.
# MURAVEL_E2E_SHOTS=DIR keeps the screenshots.
program=$(realpath "$1")
source "$(dirname "$0")/lib/common.sh"
need Xvfb xdpyinfo openbox wmctrl xdotool xwininfo import convert compare
pids=()
at_exit 'for pid in "${pids[@]}"; do kill "$pid"; done; wait'
shots=${MURAVEL_E2E_SHOTS:-$work}
mkdir -p "$shots"
on_failure='[[ -s $work/out.txt ]] && cat "$work/out.txt"'

# A display of 16:10, so full screen shows the 4:3 picture between black bars.
start_xvfb
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wm_up() { wmctrl -m >/dev/null 2>&1; }
eventually wm_up || fail "the window manager did not start"

# Starts the program in a window; sets $run (its pid) and $win.
start() {
  "$program" --window "$@" >"$work/out.txt" 2>&1 &
  run=$!
  pids+=($run)
  win=$(timeout "$deadline" xdotool search --sync --onlyvisible --name '^MURAVEL$' | head -1)
  [[ -n $win ]] || fail "no window appeared"
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowfocus --sync "$win"
}
# The exit code once the program has ended.
ended() {
  gone_run() { ! kill -0 "$run" 2>/dev/null; }
  eventually gone_run || fail "the program did not end"
  wait "$run"
}

# Where text cells are in a screenshot of W x H: the picture is the largest
# centred 4:3 rectangle, 80 columns by 25 rows.
geometry() {  # shot -> sets W H pw ph px py
  read -r W H < <(convert "$1" -format '%w %h' info:)
  pw=$W; ph=$(( W * 3 / 4 ))
  if (( ph > H )); then ph=$H; pw=$(( H * 4 / 3 )); fi
  px=$(( (W - pw) / 2 )); py=$(( (H - ph) / 2 ))
}
colour_at_cell() {  # shot row column -> the colour at the cell's centre
  geometry "$1"
  local x=$(( px + (2 * $3 - 1) * pw / 160 )) y=$(( py + (2 * $2 - 1) * ph / 50 ))
  convert "$1" -format "%[hex:p{$x,$y}]" info:
}
colour_at() { convert "$1" -format "%[hex:p{$2,$3}]" info:; }
# The glyphs of row r, columns c1 to c2, as a black and white image at the
# adapter's own resolution (8x16 cells): what is not the background is white.
glyph_mask() {  # shot row c1 c2 background out
  geometry "$1"
  local x0=$(( px + ($3 - 1) * pw / 80 )) x1=$(( px + $4 * pw / 80 ))
  local y0=$(( py + ($2 - 1) * ph / 25 )) y1=$(( py + $2 * ph / 25 ))
  convert "$1" -crop "$(( x1 - x0 ))x$(( y1 - y0 ))+$x0+$y0" +repage -fuzz 30% -fill black -opaque "#$5" \
    -fill white +opaque black -colorspace gray -filter Box -resize "$(( ($4 - $3 + 1) * 8 ))x16!" -threshold 50% "$6"
}
shoot() { import -window "$win" "$shots/$1.png" && echo "$shots/$1.png"; }
expect_cell() {  # shot row column colour what
  local got
  got=$(colour_at_cell "$1" "$2" "$3")
  [[ $got == "$4" ]] || fail "$5: row $2 column $3 is #$got, not #$4 ($1)"
}

# The menu, as soon as it is drawn.
start
menu_drawn() { shot=$(shoot menu) && [[ $(colour_at_cell "$shot" 12 60) == AA0000 ]]; }
eventually menu_drawn || fail "no menu in the window"
expect_cell "$shot" 12 60 AA0000 "red panel"
expect_cell "$shot" 3 40 AA0000 "red panel"
expect_cell "$shot" 15 75 AA0000 "red panel"
expect_cell "$shot" 17 40 0000AA "blue frame"
expect_cell "$shot" 21 70 0000AA "blue frame"
expect_cell "$shot" 19 3 0000AA "blue frame"
expect_cell "$shot" 25 80 000000 "black below the frame"
geometry "$shot"
(( pw == W && ph >= H - 1 )) || fail "the picture does not fill the 4:3 window ($W x $H)"
convert "$shot" -crop "$(( pw * 50 / 80 ))x$(( ph / 25 ))+$(( px + pw * 5 / 80 ))+$(( py + ph * 17 / 25 ))" +repage \
  -unique-colors txt:- | grep -qi 'FFFF55' || fail "no yellow text on row 18"
glyph_mask "$shot" 5 34 36 AA0000 "$work/before.png"

# Setting 1 edited: a stray digit, Alt+C clears the field, then 120 and Enter.
# Keys that come before the field has opened are dropped by its key read; a
# dropped 5 leaves Alt+C nothing to clear, and the outcome is the same.
xdotool key 1
xdotool key 5 alt+c
xdotool type --delay 40 120
xdotool key Return
# 3 cells of 8x16 are 384 pixels; the two rows sit differently on the
# window's pixels, so a few edge pixels may differ.
edited() {
  shot=$(shoot edited)
  glyph_mask "$shot" 5 34 36 AA0000 "$work/row5.png"
  glyph_mask "$shot" 6 34 36 AA0000 "$work/row6.png"
  differs=$(compare -metric AE "$work/row5.png" "$work/row6.png" null: 2>&1)
  changed=$(compare -metric AE "$work/row5.png" "$work/before.png" null: 2>&1)
  (( differs <= 16 && changed > 32 ))
}
eventually edited || fail "room height does not read 120 like the listening distance" \
  "($differs pixels differ from it, $changed from 108)"

# 7 shows the graph: the 640x350 mode's brown grid, every pixel one of the
# 16 colours (enlarged without smoothing); M returns to the menu.
palette="000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA 555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF"
colours_of() { convert "$1" -unique-colors txt:- | awk 'NR > 1 {print toupper(substr($3, 2, 6))}'; }
graph_shown() { shot=$(shoot graph) && colours_of "$shot" | grep -qx AA5500; }
xdotool key 7
eventually graph_shown || fail "7 did not show the graph"
expect_cell "$shot" 13 40 000000 "graph background"
for colour in $(colours_of "$shot"); do
  [[ " $palette " == *" $colour "* ]] || fail "the graph shows #$colour, not a colour of the PC ($shot)"
done
# P with no printer set up says so in the window's title.
xdotool key p
titled() { [[ $(xdotool getwindowname "$win") == "MURAVEL: no printer set up: M then 8" ]]; }
eventually titled || fail "P left the title as \"$(xdotool getwindowname "$win")\""
xdotool key m
eventually menu_drawn || fail "M did not return to the menu"

xdotool key 9
ended; code=$?
[[ $code == 0 ]] || fail "9 exited with code $code"

# Full screen and back, then the window's close button.
start
eventually menu_drawn || fail "no menu in the second window"
window_width() { xwininfo -id "$win" | awk '/Width:/ {print $2}'; }
xdotool key F11
full_screen() {
  import -window root "$shots/fullscreen.png" && (( $(window_width) == 1280 )) &&
    [[ $(colour_at_cell "$shots/fullscreen.png" 19 3) == 0000AA ]] &&
    [[ $(colour_at "$shots/fullscreen.png" 40 400) == 000000 ]]
}
eventually full_screen || fail "F11 did not show the picture full screen between black bars" \
  "(width $(window_width), $shots/fullscreen.png)"
expect_cell "$shots/fullscreen.png" 12 60 AA0000 "full screen red panel"
xdotool key alt+Return
windowed() { (( $(window_width) < 1280 )); }
eventually windowed || fail "Alt+Enter did not leave full screen (width $(window_width))"
wmctrl -c MURAVEL
ended; code=$?
[[ $code == 0 ]] || fail "closing the window exited with code $code"

# A signal ends the program by that signal, the window gone with it.
start
eventually menu_drawn || fail "no menu in the third window"
kill -TERM "$run"
ended; code=$?
[[ $code == 143 ]] || fail "SIGTERM: exit code $code"
gone() { ! xwininfo -id "$win" >/dev/null 2>&1; }
eventually gone || fail "the window outlived the program"

# No display at all, or one that does not answer: a message naming what was
# tried and exit code 1 within a second, not a window nobody sees. SDL picks
# its driver itself, as it does for a user.
refused() {  # what the environment is, then the display the message names
  local began=$(date +%s%N) code
  env "$@" "$program" --window >"$work/out.txt" 2>&1
  code=$?
  local took=$(( ($(date +%s%N) - began) / 1000000 ))
  [[ $code == 1 ]] || fail "$*: exit code $code"
  (( took < 1000 )) || fail "$*: took $took ms to refuse"
  grep -q "without --window" "$work/out.txt" || fail "$*: $(cat "$work/out.txt")"
}
refused -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
grep -q "DISPLAY is not set" "$work/out.txt" || fail "no display: the message does not say so: $(cat "$work/out.txt")"
refused -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9873
grep -q "DISPLAY=:9873" "$work/out.txt" || fail "a wrong display: not named: $(cat "$work/out.txt")"
refused -u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY=muravel-nowhere-$$
grep -q "WAYLAND_DISPLAY=muravel-nowhere" "$work/out.txt" || fail "a wrong Wayland display: not named"
# A driver the user names is the one used.
refused SDL_VIDEODRIVER=offscreen

# A display that takes the connection and then never answers (a listener on
# its X port, on loopback only, that stops by itself after a minute): the
# same refusal once the program's deadline of a few seconds has passed, not
# a start that waits for ever.
python3 - >"$work/silent.txt" <<'LISTENER' &
import socket, sys, time
for n in range(60, 100):
    listener = socket.socket()
    try:
        listener.bind(("127.0.0.1", 6000 + n))
        break
    except OSError:
        listener.close()
else:
    sys.exit(1)
listener.listen(8)
print(n, flush=True)
held, end = [], time.time() + 60
listener.settimeout(1)
while time.time() < end:
    try:
        held.append(listener.accept()[0])  # taken, never answered
    except socket.timeout:
        pass
LISTENER
pids+=($!)
listening() { [[ -s $work/silent.txt ]]; }
eventually listening || fail "the silent display's listener did not start"
silent=$(cat "$work/silent.txt")
began=$(date +%s%N)
timeout 60 env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=127.0.0.1:$silent "$program" --window >"$work/out.txt" 2>&1
code=$?
took=$(( ($(date +%s%N) - began) / 1000000 ))
[[ $code == 1 ]] || fail "a display that never answers: exit code $code after $took ms"
(( took < 30000 )) || fail "a display that never answers: took $took ms to refuse"
grep -q "no display answered within .* seconds (DISPLAY=127.0.0.1:$silent" "$work/out.txt" ||
  fail "a display that never answers: $(cat "$work/out.txt")"
grep -q "without --window" "$work/out.txt" || fail "a display that never answers: $(cat "$work/out.txt")"
echo "window: ok"
