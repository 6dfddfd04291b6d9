#!/usr/bin/env bash
# The menu in a real terminal (tmux at 80x25): drawn as it must be, unknown keys
# change nothing, a too-small terminal gets a request to enlarge it, 9 exits
# with code 0 and the terminal's settings are as they were before the start.
program=$1
source "$(dirname "$0")/lib/common.sh"
need tmux

start() {
  rm -f before.txt after.txt
  new_session "stty -a > before.txt; $program; status=\$?; stty -a > after.txt; (exit \$status)"
  wait_for "$menu_line" || fail "menu not shown"
}
restored() {
  eventually has_file after.txt || fail "the terminal's settings after the run were not saved"
  diff before.txt after.txt || fail "terminal settings changed"
}

start
menu=$(settled) || exit 1
grep -qF "│ │  1   Room Height             108         < Enter 0 for sloped ceiling    │ │" <<<"$menu" || fail "row 5"
grep -qF "│    MURAVEL v2.0       A Loudspeaker + muravel response plotting program      │" <<<"$menu" || fail "row 23"
[[ $(sed -n 1p <<<"$menu") == "┌"*"┐" ]] || fail "row 1"

# Keys the menu does not use change nothing. After them, 1 and 7 open the
# room height's field with a 7 in it: once that shows, the keys before were
# taken, and the screen must be the menu's but for that one cell.
step="unused keys"
line5=$(sed -n 5p <<<"$menu")
with_seven=$(LC_ALL=C.UTF-8; sed "5s/.*/${line5:0:39}7${line5:40}/" <<<"$menu")
keys 0 a Z . Escape F1 Up Down Left Right
keys 1 7
wait_screen "$with_seven" || fail "the menu after the unused keys and 1 7 is not the menu with 7 in the field"
# Esc starts the field again, blank; 108 and Enter store the height it had.
keys Escape
wait_screen "$menu" || fail "Esc did not empty the field"
keys 1 0 8 Enter
keys_taken
menu=$(settled) || exit 1
[[ $(sed -n 5p <<<"$menu") == "│ │  1   Room Height             108 "* ]] || fail "108 not stored"

# Too small, then large enough again.
step="resize"
t resize-window -t "$session" -x 60 -y 20
wait_for "Please enlarge the window" || fail "no request to enlarge a small terminal"
t resize-window -t "$session" -x 80 -y 25
wait_screen "$menu" || fail "menu not back after enlarging"

step="exit"
keys 9
ended_with 0
restored

# A signal ends the program with the terminal restored.
for sig in TERM HUP INT; do
  step="SIG$sig"
  start
  kill -"$sig" "$(program_pid)"
  eventually has_file exit.txt || fail "the program did not end"
  grep -q "EXIT=$(( 128 + $(kill -l "$sig") ))" exit.txt || fail "exit status: $(cat exit.txt)"
  restored
done
echo "terminal menu: ok"
