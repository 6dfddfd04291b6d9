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
program=$1
source "$(dirname "$0")/lib/common.sh"
need tmux

# The field of row 5 holds $1 with the cursor at column $2 (0-based).
field_holds() { seen="field '$(field 5)', cursor $(cursor)"; [[ $(field 5) == "$1" && $(cursor) == "$2,4" ]]; }
field_is() { eventually field_holds "$1" "$2"; }
new_piped_session "TERM=xterm-256color $program 2> err.txt"
wait_for "$menu_line" || fail "menu not shown"
grep -qaF $'\e[?1036h' output.log || fail "xterm's Alt was not asked for ESC"
grep -qaF $'\e[22;0t' output.log || fail "the title was not saved"

keys 1
field_is "      " 39 || fail "the height's field did not open"
keys 1 2
field_is "12    " 41 || fail "12 not typed"
keys C-s
field_is "      " 39 || fail "Ctrl+S did not start the field again"
keys 3 4
field_is "34    " 41 || fail "the screen did not go on after Ctrl+S"
keys C-q
field_is "      " 39 || fail "Ctrl+Q did not start the field again"
keys 5 C-Left
field_is "      " 39 || fail "Ctrl+Left (CSI 1;5D) did not start the field again"
keys 5 M-Enter
field_is "      " 39 || fail "Alt+Enter did not start the field again"
keys 6
field_is "6     " 40 || fail "6 not typed"
# X10, its UTF-8 form, SGR press and release, urxvt; focus in and out;
# bracketed paste marks; the longer ones split in two sends (a split right
# after ESC or ESC [ is, by its timing, a key typed: Esc or Alt+[).
for report in '1b 5b 4d|20 21 21' '1b 5b 4d 20|c3 80 c3 80' '1b 5b 3c 30 3b|31 32 3b 35 4d' \
              '1b 5b 3c 30 3b 31 32 3b 35|6d' '1b 5b 33 32 3b|31 32 3b 35 4d' '1b 5b 49|' '1b 5b 4f|' \
              '1b 5b 32 30|30 7e' '1b 5b 32 30 31|7e'; do
  keys -H ${report%|*}
  [[ -n ${report#*|} ]] && keys -H ${report#*|}
done
# Every byte read and the program back in its key wait without a time limit:
# nothing is left pending (the wait for the rest of an unfinished sequence,
# longer than the split above, has a limit), so each report was taken whole.
keys_taken
field_is "6     " 40 || fail "a mouse report, focus event or paste mark changed the open field"
keys 7 Enter
wait_for "1   Room Height             67 " || fail "67 not stored: $(row 5)"

# P tells in the title what it did, outside the PC's screen: with no printer
# set up, what to do; after a set-up (LPT1, laser at 150 dpi) where the job
# went and its size.
keys 7
wait_for "<M>enu" || fail "no graph"
keys P
expect '[[ $(title) == "MURAVEL: no printer set up: M then 8" ]]' "P without a set-up: title $(title)"
keys M
wait_for "$menu_line" || fail "M did not leave the graph"
keys 8
wait_for "Printer port (1, 2, 3)" || fail "no set-up box"
keys 1
wait_for "(5,   1,   0)" || fail "no printer kind prompt"
keys 5
wait_gone "Printer port" || fail "the set-up did not end"
wait_for "$menu_line" || fail "no menu after the set-up"
keys 7
wait_for "<M>enu" || fail "no graph after the set-up"
keys P
expect '[[ $(title) == "MURAVEL: printed to LPT1.PRN, "*" bytes" ]]' "P: title $(title)"
bytes=$(stat -c %s LPT1.PRN)
grouped() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }  # 30118 as 30,118
[[ "$(title)" == "MURAVEL: printed to LPT1.PRN, $(grouped "$bytes") bytes" ]] ||
  fail "the title's size is not the file's $bytes: $(title)"
keys M
wait_for "$menu_line" || fail "M did not leave the graph"

# Ctrl+backslash on the graph, where the cursor is hidden: SIGQUIT, and the
# terminal given back as for SIGTERM.
keys 7
wait_for "<M>enu" || fail "no graph"
: > output.log
keys 'C-\'
step="Ctrl+backslash"
ended_with 131
output_has() { seen=$(tail -c 300 output.log | od -c | tail -8); grep -qaF -- "$1" output.log; }
eventually output_has $'\e[23;0t' || fail "the title was not restored"
grep -qaF $'\e[?1049l' output.log || fail "the alternate screen was not left"
grep -qaF $'\e[?25h' output.log || fail "the cursor was not shown again"
grep -qaF $'\e]104' output.log || fail "the palette was not reset"
grep -qaF $'\e[?1036r' output.log || fail "xterm's Alt setting was not restored"
grep -qF "muravel: 1 print job written to LPT1.PRN ($(grouped "$bytes") bytes)" err.txt ||
  fail "no summary of the print jobs at exit: $(cat err.txt)"

# A terminal that cannot place the cursor: one message, exit 1, nothing sent.
step="TERM=dumb"
rm -f output.log
new_piped_session "TERM=dumb $program 2> err.txt"
ended_with 1
grep -qF "muravel --window" err.txt && grep -qF "muravel curve" err.txt || fail "message: $(cat err.txt)"
[[ $(wc -l < err.txt) -le 2 ]] || fail "more than one message: $(cat err.txt)"
! grep -qaF $'\e[' output.log 2>/dev/null || fail "sequences were sent"
echo "terminal keys: ok"
