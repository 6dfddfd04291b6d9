#!/usr/bin/env bash
# A terminal made smaller than 80x25 and back in each screen of the program.
# What must hold: no crash; while small, the request to enlarge the window
# and keys have no effect (the program does not act on a screen nobody can
# see); once large again the screen is exactly as it was and goes on from
# where it was; the run ends with code 0 and the terminal's settings restored.
set -u
program=$1
source "$(dirname "$0")/lib/faults.sh"

start
for name in "${screens[@]}"; do
  goto "$name"
  shown=$(settled) || exit 1
  t resize-window -t "$session" -x 60 -y 20
  wait_for "This one has 60 by 20." || fail "$name: no request to enlarge a small terminal"
  # Keys while small are dropped: 9 would end the program on the menu, the
  # others would act on the screen. They must be read while it is small.
  keys 9 5 0 M
  keys_taken
  t resize-window -t "$session" -x 70 -y 30
  wait_for "This one has 70 by 30." || fail "$name: too narrow, yet no request to enlarge"
  t resize-window -t "$session" -x 80 -y 25
  wait_gone "Please enlarge the window" || fail "$name: the request stays at 80x25"
  wait_screen "$shown" || { diff <(echo "$shown") <(screen); fail "$name: not the same screen after the resize"; }
  [[ -e exit.txt ]] && fail "$name: the program ended while the terminal was small"
  finish "$name"
done
keys 9
ended_with 0
terminal_restored
echo "resize in every screen: ok"
