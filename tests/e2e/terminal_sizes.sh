#!/usr/bin/env bash
# The terminal sizes a user meets: 80x24 (the default of most terminals, and
# tmux's 25 rows less its status line) shows the PC's rows 1 to 24 exactly as
# 80x25 does, and the graph; a narrow terminal gets the request to enlarge
# it with no word cut, down to 20 columns; a very large one costs no more
# memory than the 80x25 screen needs.
set -u
program=$1
command -v tmux >/dev/null || exit 77
work=$(mktemp -d)
socket=muravel-e2e-sizes-$$
socket_file=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work" "$socket_file"' EXIT
t() { tmux -L "$socket" "$@"; }
fail() { echo "FAIL: $*"; t capture-pane -p -t "$session" 2>/dev/null; exit 1; }
until_true() {
  for _ in $(seq 1 600); do eval "$1" && return 0; sleep 0.05; done
  return 1
}
wait_for() { until_true "t capture-pane -p -t '$session' 2>/dev/null | grep -qF -- '$1'"; }
# Starts the program in a new session of $1 columns by $2 rows.
start() {
  session=s$1x$2
  t new-session -d -s "$session" -x "$1" -y "$2" "cd '$work'; $program; echo \"EXIT=\$?\" > '$work/exit-$session'; sleep 60"
}
cd "$work"

start 80 25
wait_for "9   EXIT to system" || fail "80x25: no menu"
t capture-pane -p -t "$session" > menu25.txt

start 80 24
wait_for "9   EXIT to system" || fail "80x24: no menu"
until_true "t capture-pane -p -t '$session' | grep -qF 'MURAVEL v2.0'" || fail "80x24: the title row not shown"
t capture-pane -p -t "$session" > menu24.txt
diff <(head -24 menu25.txt) menu24.txt || fail "80x24: rows 1 to 24 differ from the 80x25 menu's"
t send-keys -t "$session" 7
wait_for "<M>enu               <P>rint" || fail "80x24: no graph"
t send-keys -t "$session" M
wait_for "9   EXIT to system" || fail "80x24: the menu did not come back"
t send-keys -t "$session" 9
until_true "[[ -s exit-$session ]]" || fail "80x24: did not end"
[[ $(cat "exit-$session") == EXIT=0 ]] || fail "80x24: $(cat "exit-$session")"

# 79 columns down to 20: the whole request, no word cut.
start 79 24
wait_for "Please enlarge" || fail "79x24: no request to enlarge"
expected="MURAVEL needs a terminal of 80 columns by 24 rows or more. This one has WIDTH by 24. Please enlarge the window; the program goes on when it fits."
for width in 79 40 25 20; do
  t resize-window -t "$session" -x "$width" -y 24
  want=${expected/WIDTH/$width}
  until_true "[[ \"\$(t capture-pane -p -t '$session' | tr -s ' \n' ' ' | sed 's/^ //; s/ \$//')\" == \"\$want\" ]]" ||
    fail "$width columns: the request is cut: $(t capture-pane -p -t "$session")"
done

# A terminal of 400x150: the menu at the top left, and memory as for 80x25.
start 400 150
wait_for "9   EXIT to system" || fail "400x150: no menu"
pid=$(t display -p -t "$session" '#{pane_pid}')
kb=$(for child in $(pgrep -P "$pid"); do awk '/VmHWM/ {print $2}' "/proc/$child/status" 2>/dev/null; done | sort -n | tail -1)
[[ -n $kb ]] || fail "400x150: the program's memory not found"
(( kb < 100000 )) || fail "400x150: $kb kB at its peak"
echo "terminal sizes: ok"
