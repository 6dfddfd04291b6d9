#!/usr/bin/env bash
# The settings entry in a real terminal (tmux at 80x25), as a new user meets
# it: a distance with its letter lands in the table, a number beyond 16 bits
# shows "Overflow" and the program goes on with the setting unchanged (the
# key that takes the message away is the first of the new entry), six
# characters in a row or Esc start the field again, a resolution name is
# stored in capitals, and the cursor is a block in insert mode and an
# underline again when the entry ends.
set -u
program=$1
command -v tmux >/dev/null || exit 77
work=$(mktemp -d)
socket=muravel-e2e-entry-$$
socket_file=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work" "$socket_file"' EXIT
t() { tmux -L "$socket" "$@"; }
fail() { echo "FAIL: $*"; t capture-pane -p -t e2e 2>/dev/null; exit 1; }
row() { t capture-pane -p -t e2e | sed -n "${1}p"; }
# Columns 40 to 45 of a row: the entry field (counted in characters).
field() { local LC_ALL=C.UTF-8 line; line=$(row "$1"); echo "${line:39:6}"; }
cursor() { t display -p -t e2e '#{cursor_x},#{cursor_y}'; }
settle() { sleep 0.3; }
wait_for() {  # text, seconds
  for _ in $(seq 1 $(( $2 * 20 ))); do
    t capture-pane -p -t e2e 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
# The cursor shapes the program sent (DECSCUSR), in order.
shapes() { grep -ao $'\e\[[0-9] q' output.log | tr -dc '0-9'; }

cd "$work"
t new-session -d -s e2e -x 80 -y 25 "sleep 0.5; $program; echo \"EXIT=\$?\" > exit.txt; sleep 60"
t pipe-pane -t e2e -O "cat >> '$work/output.log'"
wait_for "9   EXIT to system" 5 || fail "menu not shown"

# 3, then 40d and Enter: the table shows 40D.
t send-keys -t e2e 3
settle
[[ $(cursor) == "39,6" ]] || fail "the floor's field does not open at row 7, column 40: $(cursor)"
t send-keys -t e2e 4 0 d Enter
settle
[[ $(row 7) == *"3   Speaker to  FLOOR       40D "* ]] || fail "40D not in the table"

# 1, 40000 and Enter: "Overflow" until the next key, the height unchanged.
t send-keys -t e2e 1 4 0 0 0 0 Enter
wait_for "Overflow" 3 || fail "no Overflow message"
[[ $(row 21) == "│    Overflow "* ]] || fail "Overflow not at row 21, column 6"
t send-keys -t e2e x
settle
[[ $(row 21) != *Overflow* ]] || fail "the message stayed after a key"
[[ $(field 5) == "X     " && $(cursor) == "40,4" ]] || fail "the key after the message is not the new entry's first"
t send-keys -t e2e Escape
settle
[[ $(field 5) == "      " && $(cursor) == "39,4" ]] || fail "Esc did not start the field again"
# Six characters in a row: the sixth starts the field again.
t send-keys -t e2e 1 2 3 4 5 6
settle
[[ $(field 5) == "      " && $(cursor) == "39,4" ]] || fail "six characters did not start the field again"
# Esc in the middle starts it again too.
t send-keys -t e2e 1 2 Escape
settle
[[ $(field 5) == "      " && $(cursor) == "39,4" ]] || fail "Esc did not start the field again"
: > output.log
t send-keys -t e2e Enter
settle
[[ $(row 5) == *"1   Room Height             0 "* ]] || fail "Enter on the blank field did not store 0"

# 2, 40000 and Enter, then 130 and Enter at once: 130 is stored whole.
t send-keys -t e2e 2 4 0 0 0 0 Enter
wait_for "Overflow" 3 || fail "no Overflow message for key 2"
t send-keys -t e2e 1 3 0 Enter
settle
[[ $(row 6) == *"2   Listening Distance      130 "* ]] || fail "130 not stored after the Overflow: $(row 6)"
[[ $(row 21) != *Overflow* ]] || fail "the message stayed"

# 6, low and Enter: LOW.
t send-keys -t e2e 6 l o w Enter
settle
[[ $(row 10) == *"6   Display resolution      LOW "* ]] || fail "LOW not in the table"

# Insert mode shows a block cursor; the entry's end brings the underline back.
: > output.log
t send-keys -t e2e 4
settle
t send-keys -t e2e Insert
settle
[[ $(shapes) == "1" ]] || fail "no block cursor in insert mode: $(shapes)"
t send-keys -t e2e 7 Enter
settle
[[ $(shapes) == "13" ]] || fail "the underline cursor did not come back: $(shapes)"
[[ $(row 8) == *"4   Speaker to  SIDE wall   7 "* ]] || fail "7 not stored"

t send-keys -t e2e 9
for _ in $(seq 1 60); do [[ -s exit.txt ]] && break; sleep 0.05; done
[[ "$(cat exit.txt 2>/dev/null)" == "EXIT=0" ]] || fail "exit code: $(cat exit.txt 2>/dev/null)"
echo "settings entry: ok"
