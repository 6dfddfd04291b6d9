#!/usr/bin/env bash
# Printing in a real terminal (tmux at 80x25), as a new user meets it: with no
# settings file, P on the graph sends nothing; 8, 2, 0 writes MURAVPR.INI for
# the dot-matrix printer on LPT2 and the menu comes back; after a restart the
# file is read, and 7 then P appends the dot-matrix job to LPT2.PRN.
program=$1
source "$(dirname "$0")/lib/common.sh"
need tmux

# Each start gets a session of its own: the earlier one, its program ended,
# stays on the server until the end.
start() {
  new_session "$program"
  wait_for "$menu_line" || fail "menu not shown"
}
quit() {
  keys 9
  ended_with 0
}
# Shows the graph: waits for its key hint and for the program to wait for a
# key on it (a key typed while the curve is drawn is dropped, as on the PC).
graph() {
  keys 7
  wait_for "<P>rint" || fail "the graph with its key hint is not shown"
  keys_taken
}

# No settings file: the graph's P prints nothing; M after it brings the
# menu, so P was taken.
step="no settings file"
start
graph
keys P
keys_taken
keys M
wait_for "$menu_line" || fail "M does not bring the menu back"
ls LPT*.PRN >/dev/null 2>&1 && fail "P printed without a printer set up"

# 8, 2, 0: the set-up box, the kind prompt, then the file and the menu again.
step="set-up"
menu=$(settled) || exit 1
keys 8
wait_for "Printer port (1, 2, 3)" || fail "the set-up box is not shown"
keys 2
wait_for "(5,   1,   0)" || fail "the printer kind prompt is not shown"
shows "150dpi,   100dpi,  Dot matrix" || fail "the kind choices are not shown"
keys 0
dot_matrix_on_lpt2() {
  seen="MURAVPR.INI: $(od -An -c MURAVPR.INI 2>&1)"
  [[ "$(od -An -c MURAVPR.INI 2>/dev/null | tr -s ' ')" == "$(printf ' 2            NULL\r\n' | od -An -c | tr -s ' ')" ]]
}
eventually dot_matrix_on_lpt2 || fail "MURAVPR.INI is not the dot-matrix printer on LPT2"
wait_screen "$menu" || fail "the menu is not drawn anew"
quit

# A restart reads the file: 7 then P sends the dot-matrix job to LPT2.PRN,
# appended to what the file held.
step="printing"
printf 'an earlier job' > LPT2.PRN
start
graph
keys P
# The 640x350 graph on the dot-matrix printer: the start, 80 bands of 350
# columns with their headers, and the page end.
expected=$(( 14 + 3 + 80 * (6 + 350) + 2 ))
eventually size_at_least LPT2.PRN "$expected" || fail "LPT2.PRN does not reach $expected bytes"
keys_taken
[[ $(size_of LPT2.PRN) -eq $expected ]] || fail "LPT2.PRN has $(size_of LPT2.PRN) bytes, not $expected"
[[ "$(head -c 17 LPT2.PRN | od -An -tx1 | tr -d ' \n')" == "616e206561726c696572206a6f621b3318" ]] ||
  fail "LPT2.PRN does not begin with the earlier job and the dot-matrix start"
[[ "$(tail -c 2 LPT2.PRN | od -An -tx1 | tr -d ' \n')" == "1b0c" ]] || fail "the page does not end with ESC FF"
shows "<P>rint" || fail "the graph is not on the screen after printing"
keys M
wait_for "$menu_line" || fail "M does not bring the menu back"
quit
echo "printer set-up: ok"
