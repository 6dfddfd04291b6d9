#!/usr/bin/env bash
# Printing in a real terminal (tmux at 80x25), as a new user meets it: with no
# settings file, P on the graph sends nothing; 8, 2, 0 writes MURAVPR.INI for
# the dot-matrix printer on LPT2 and the menu comes back; after a restart the
# file is read, and 7 then P appends the dot-matrix job to LPT2.PRN.
set -u
program=$1
command -v tmux >/dev/null || exit 77
work=$(mktemp -d)
socket=muravel-e2e-printer-$$
socket_file=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work" "$socket_file"' EXIT
t() { tmux -L "$socket" "$@"; }
fail() { echo "FAIL: $*"; t capture-pane -p -t "$session" 2>/dev/null; exit 1; }
wait_for() {  # text, seconds
  for _ in $(seq 1 $(( $2 * 20 ))); do
    t capture-pane -p -t "$session" 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
size() { stat -c %s "$1" 2>/dev/null || echo 0; }
# Each start gets a session of its own: the earlier one, its program ended,
# stays on the server until the end.
runs=0
session=e2e0
start() {
  runs=$((runs + 1))
  session=e2e$runs
  rm -f exit.txt
  t new-session -d -s "$session" -x 80 -y 25 \
    "env -u MURAVEL_LPT1 -u MURAVEL_LPT2 -u MURAVEL_LPT3 $program; echo \"EXIT=\$?\" > exit.txt; sleep 60"
  wait_for "9   EXIT to system" 5 || fail "menu not shown"
}
quit() {
  t send-keys -t "$session" 9
  for _ in $(seq 1 60); do [[ -s exit.txt ]] && break; sleep 0.05; done
  [[ "$(cat exit.txt 2>/dev/null)" == "EXIT=0" ]] || fail "exit: $(cat exit.txt 2>/dev/null)"
}
# Shows the graph: waits for its key hint.
graph() {
  t send-keys -t "$session" 7
  wait_for "<P>rint" 10 || fail "the graph with its key hint is not shown"
}

cd "$work"

# No settings file: the graph's P prints nothing.
start
graph
t send-keys -t "$session" P
sleep 0.5
t send-keys -t "$session" M
wait_for "9   EXIT to system" 5 || fail "M does not bring the menu back"
ls LPT*.PRN >/dev/null 2>&1 && fail "P printed without a printer set up"

# 8, 2, 0: the set-up box, the kind prompt, then the file and the menu again.
menu=$(t capture-pane -p -t "$session")
t send-keys -t "$session" 8
wait_for "Printer port (1, 2, 3)" 3 || fail "the set-up box is not shown"
t send-keys -t "$session" 2
wait_for "(5,   1,   0)" 3 || fail "the printer kind prompt is not shown"
t capture-pane -p -t "$session" | grep -qF "150dpi,   100dpi,  Dot matrix" || fail "the kind choices are not shown"
t send-keys -t "$session" 0
for _ in $(seq 1 60); do [[ -s MURAVPR.INI ]] && break; sleep 0.05; done
[[ "$(od -An -c MURAVPR.INI | tr -s ' ')" == "$(printf ' 2            NULL\r\n' | od -An -c | tr -s ' ')" ]] ||
  fail "MURAVPR.INI holds: $(od -An -c MURAVPR.INI)"
wait_for "9   EXIT to system" 3 || fail "the menu does not come back"
sleep 0.3
[[ "$(t capture-pane -p -t "$session")" == "$menu" ]] || fail "the menu is not drawn anew"
quit

# A restart reads the file: 7 then P sends the dot-matrix job to LPT2.PRN,
# appended to what the file held.
printf 'an earlier job' > LPT2.PRN
start
graph
t send-keys -t "$session" P
# The 640x350 graph on the dot-matrix printer: the start, 80 bands of 350
# columns with their headers, and the page end.
expected=$(( 14 + 3 + 80 * (6 + 350) + 2 ))
for _ in $(seq 1 100); do [[ $(size LPT2.PRN) -ge $expected ]] && break; sleep 0.05; done
[[ $(size LPT2.PRN) -eq $expected ]] || fail "LPT2.PRN has $(size LPT2.PRN) bytes, not $expected"
[[ "$(head -c 17 LPT2.PRN | od -An -tx1 | tr -d ' \n')" == "616e206561726c696572206a6f621b3318" ]] ||
  fail "LPT2.PRN does not begin with the earlier job and the dot-matrix start"
[[ "$(tail -c 2 LPT2.PRN | od -An -tx1 | tr -d ' \n')" == "1b0c" ]] || fail "the page does not end with ESC FF"
t capture-pane -p -t "$session" | grep -qF "<P>rint" || fail "the graph is not on the screen after printing"
t send-keys -t "$session" M
wait_for "9   EXIT to system" 5 || fail "M does not bring the menu back"
quit
echo "printer set-up: ok"
