#!/usr/bin/env bash
# The keys in a real terminal (tmux at 80x25, the program told it is an
# xterm): Ctrl+S and Ctrl+Q are keys, not flow control, so in an entry field
# they start it again and the screen goes on showing what is typed;
# Ctrl+Left (CSI 1;5D) and Alt+Enter start the field again as the window's
# keys do; mouse reports of every encoding, focus events and paste marks
# typed into an open field leave it as it was. At start the program asks
# xterm's Alt for ESC and keeps the title; Ctrl+backslash ends it by SIGQUIT
# with the terminal given back: the alternate screen left, the cursor shown,
# the palette reset, the title and the Alt setting restored. P says in the
# title what it did, and the exit sums up the print jobs on standard error. A dumb terminal
# gets one message and exit code 1, and no queries.
set -u
program=$1
command -v tmux >/dev/null || exit 77
work=$(mktemp -d)
socket=muravel-e2e-keys-$$
socket_file=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work" "$socket_file"' EXIT
t() { tmux -L "$socket" "$@"; }
fail() { echo "FAIL: $*"; t capture-pane -p -t e2e 2>/dev/null; exit 1; }
row() { t capture-pane -p -t e2e | sed -n "${1}p"; }
field() { local LC_ALL=C.UTF-8 line; line=$(row "$1"); echo "${line:39:6}"; }
cursor() { t display -p -t e2e '#{cursor_x},#{cursor_y}'; }
# Waits up to 30 s for a condition (the machine may be busy).
until_true() {
  for _ in $(seq 1 600); do eval "$1" && return 0; sleep 0.05; done
  return 1
}
wait_for() { until_true "t capture-pane -p -t e2e 2>/dev/null | grep -qF -- '$1'"; }
wait_gone() { until_true "! t capture-pane -p -t e2e 2>/dev/null | grep -qF -- '$1'"; }
# The field of row 5 holds $1 with the cursor at column $2 (0-based).
field_is() { until_true "[[ \"\$(field 5)\" == '$1' && \"\$(cursor)\" == '$2,4' ]]"; }

cd "$work"
t new-session -d -s e2e -x 80 -y 25 \
  "sleep 0.5; TERM=xterm-256color $program 2> err.txt; echo \"EXIT=\$?\" > exit.txt; sleep 60"
t pipe-pane -t e2e -O "cat >> '$work/output.log'"
wait_for "9   EXIT to system" || fail "menu not shown"
grep -qaF $'\e[?1036h' output.log || fail "xterm's Alt was not asked for ESC"
grep -qaF $'\e[22;0t' output.log || fail "the title was not saved"

t send-keys -t e2e 1
field_is "      " 39 || fail "the height's field did not open"
t send-keys -t e2e 1 2
field_is "12    " 41 || fail "12 not typed"
t send-keys -t e2e C-s
field_is "      " 39 || fail "Ctrl+S did not start the field again"
t send-keys -t e2e 3 4
field_is "34    " 41 || fail "the screen did not go on after Ctrl+S"
t send-keys -t e2e C-q
field_is "      " 39 || fail "Ctrl+Q did not start the field again"
t send-keys -t e2e 5 C-Left
field_is "      " 39 || fail "Ctrl+Left (CSI 1;5D) did not start the field again"
t send-keys -t e2e 5 M-Enter
field_is "      " 39 || fail "Alt+Enter did not start the field again"
t send-keys -t e2e 6
field_is "6     " 40 || fail "6 not typed"
# X10, its UTF-8 form, SGR press and release, urxvt; focus in and out;
# bracketed paste marks; the longer ones split in two sends (a split right
# after ESC or ESC [ is, by its timing, a key typed: Esc or Alt+[).
for report in '1b 5b 4d|20 21 21' '1b 5b 4d 20|c3 80 c3 80' '1b 5b 3c 30 3b|31 32 3b 35 4d' \
              '1b 5b 3c 30 3b 31 32 3b 35|6d' '1b 5b 33 32 3b|31 32 3b 35 4d' '1b 5b 49|' '1b 5b 4f|' \
              '1b 5b 32 30|30 7e' '1b 5b 32 30 31|7e'; do
  t send-keys -t e2e -H ${report%|*}
  [[ -n ${report#*|} ]] && t send-keys -t e2e -H ${report#*|}
done
sleep 0.6  # longer than the wait for an unfinished sequence
field_is "6     " 40 || fail "a mouse report, focus event or paste mark changed the open field"
t send-keys -t e2e 7 Enter
wait_for "1   Room Height             67 " || fail "67 not stored: $(row 5)"

# P tells in the title what it did, outside the PC's screen: with no printer
# set up, what to do; after a set-up (LPT1, laser at 150 dpi) where the job
# went and its size.
title() { t display -p -t e2e '#{pane_title}'; }
t send-keys -t e2e 7
wait_for "<M>enu" || fail "no graph"
t send-keys -t e2e P
until_true "[[ \"\$(title)\" == 'MURAVEL: no printer set up: M then 8' ]]" || fail "P without a set-up: title $(title)"
t send-keys -t e2e M
wait_for "9   EXIT to system" || fail "M did not leave the graph"
t send-keys -t e2e 8
wait_for "Printer port (1, 2, 3)" || fail "no set-up box"
t send-keys -t e2e 1
wait_for "(5,   1,   0)" || fail "no printer kind prompt"
t send-keys -t e2e 5
wait_gone "Printer port" || fail "the set-up did not end"
wait_for "9   EXIT to system" || fail "no menu after the set-up"
t send-keys -t e2e 7
wait_for "<M>enu" || fail "no graph after the set-up"
t send-keys -t e2e P
until_true "[[ \"\$(title)\" == 'MURAVEL: printed to LPT1.PRN, '*' bytes' ]]" || fail "P: title $(title)"
bytes=$(stat -c %s LPT1.PRN)
grouped() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }  # 30118 as 30,118
[[ "$(title)" == "MURAVEL: printed to LPT1.PRN, $(grouped "$bytes") bytes" ]] ||
  fail "the title's size is not the file's $bytes: $(title)"
t send-keys -t e2e M
wait_for "9   EXIT to system" || fail "M did not leave the graph"

# Ctrl+backslash on the graph, where the cursor is hidden: SIGQUIT, and the
# terminal given back as for SIGTERM.
t send-keys -t e2e 7
wait_for "<M>enu" || fail "no graph"
: > output.log
t send-keys -t e2e 'C-\'
until_true "[[ -s exit.txt ]]" || fail "Ctrl+backslash did not end the program"
[[ "$(cat exit.txt)" == "EXIT=131" ]] || fail "not ended by SIGQUIT: $(cat exit.txt)"
until_true "grep -qaF $'\e[23;0t' output.log" || fail "the title was not restored"
grep -qaF $'\e[?1049l' output.log || fail "the alternate screen was not left"
grep -qaF $'\e[?25h' output.log || fail "the cursor was not shown again"
grep -qaF $'\e]104' output.log || fail "the palette was not reset"
grep -qaF $'\e[?1036r' output.log || fail "xterm's Alt setting was not restored"
grep -qF "muravel: 1 print job written to LPT1.PRN ($(grouped "$bytes") bytes)" err.txt ||
  fail "no summary of the print jobs at exit: $(cat err.txt)"

# A terminal that cannot place the cursor: one message, exit 1, nothing sent.
t kill-server 2>/dev/null
rm -f exit.txt output.log
t new-session -d -s e2e -x 80 -y 25 \
  "TERM=dumb $program 2> err.txt; echo \"EXIT=\$?\" > exit.txt; sleep 60"
t pipe-pane -t e2e -O "cat >> '$work/output.log'"
until_true "[[ -s exit.txt ]]" || fail "TERM=dumb: the program did not end"
[[ "$(cat exit.txt)" == "EXIT=1" ]] || fail "TERM=dumb: exit code $(cat exit.txt)"
grep -qF "muravel --window" err.txt && grep -qF "muravel curve" err.txt || fail "TERM=dumb: message: $(cat err.txt)"
[[ $(wc -l < err.txt) -le 2 ]] || fail "TERM=dumb: more than one message: $(cat err.txt)"
! grep -qaF $'\e[' output.log 2>/dev/null || fail "TERM=dumb: sequences were sent"
echo "terminal keys: ok"
