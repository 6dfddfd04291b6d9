#!/usr/bin/env bash
# The terminal sizes a user meets: 80x24 (the default of most terminals, and
# tmux's 25 rows less its status line) shows the PC's rows 1 to 24 exactly as
# 80x25 does, and the graph; a narrow terminal gets the request to enlarge
# it with no word cut, down to 20 columns; a very large one costs no more
# memory than the 80x25 screen needs.
program=$1
source "$(dirname "$0")/lib/common.sh"
need tmux

step="80x25"
new_session -s 80x25 "$program"
wait_for "$menu_line" || fail "no menu"
settled > menu25.txt || exit 1

step="80x24"
new_session -s 80x24 "$program"
wait_for "$menu_line" || fail "no menu"
wait_for "MURAVEL v2.0" || fail "the title row not shown"
settled > menu24.txt || exit 1
seen=$(diff <(head -24 menu25.txt) menu24.txt) || fail "rows 1 to 24 differ from the 80x25 menu's"
keys 7
wait_for "<M>enu               <P>rint" || fail "no graph"
keys M
wait_for "$menu_line" || fail "the menu did not come back"
keys 9
ended_with 0

# 79 columns down to 20: the whole request, no word cut.
step="79x24"
new_session -s 79x24 "$program"
wait_for "Please enlarge" || fail "no request to enlarge"
expected="MURAVEL needs a terminal of 80 columns by 24 rows or more. This one has WIDTH by 24. Please enlarge the window; the program goes on when it fits."
request_is() { seen=$(screen); [[ $(tr -s ' \n' ' ' <<<"$seen" | sed 's/^ //; s/ $//') == "$1" ]]; }
for width in 79 40 25 20; do
  step="$width columns"
  t resize-window -t "$session" -x "$width" -y 24
  eventually request_is "${expected/WIDTH/$width}" || fail "the request is cut"
done

# A terminal of 400x150: the menu at the top left, and memory as for 80x25.
step="400x150"
new_session -s 400x150 "$program"
wait_for "$menu_line" || fail "no menu"
pid=$(program_pid)
kb=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null)
[[ -n $kb ]] || fail "the program's memory not found"
(( kb < 100000 )) || fail "$kb kB at its peak"
echo "terminal sizes: ok"
