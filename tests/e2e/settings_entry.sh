#!/usr/bin/env bash
# The settings entry in a real terminal (tmux at 80x25), as a new user meets
# it: a distance with its letter lands in the table, a number beyond 16 bits
# shows "Overflow" and the program goes on with the setting unchanged (the
# key that takes the message away is the first of the new entry), six
# characters in a row or Esc start the field again, a resolution name is
# stored in capitals, and the cursor is a block in insert mode and an
# underline again when the entry ends.
program=$1
source "$(dirname "$0")/lib/common.sh"
need tmux

# The cursor shapes the program sent (DECSCUSR), in order.
shapes() { grep -ao $'\e\[[0-9] q' output.log | tr -dc '0-9'; }
blank_field() { [[ $(field "$1") == "      " && $(cursor) == "39,$(( $1 - 1 ))" ]]; }

# The program starts once what it writes is collected.
new_piped_session "$program"
wait_for "$menu_line" || fail "menu not shown"

# 3, then 40d and Enter: the table shows 40D.
keys 3
expect '[[ $(cursor) == "39,6" ]]' "the floor's field does not open at row 7, column 40: $(cursor)"
keys 4 0 d Enter
expect '[[ $(row 7) == *"3   Speaker to  FLOOR       40D "* ]]' "40D not in the table"

# 1, 40000 and Enter: "Overflow" until the next key, the height unchanged.
keys 1 4 0 0 0 0 Enter
wait_for "Overflow" || fail "no Overflow message"
[[ $(row 21) == "│    Overflow "* ]] || fail "Overflow not at row 21, column 6"
keys x
expect '[[ $(row 21) != *Overflow* && $(field 5) == "X     " && $(cursor) == "40,4" ]]' \
  "the message stayed after a key, or that key is not the new entry's first"
keys Escape
expect 'blank_field 5' "Esc did not start the field again"
# Six characters in a row: the sixth starts the field again.
keys 1 2 3 4 5 6
keys_taken
expect 'blank_field 5' "six characters did not start the field again"
# Esc in the middle starts it again too: 1 2 show, then go.
keys 1 2
expect '[[ $(field 5) == "12    " ]]' "1 2 not in the field"
keys Escape
expect 'blank_field 5' "Esc did not start the field again"
: > output.log
keys Enter
expect '[[ $(row 5) == *"1   Room Height             0 "* ]]' "Enter on the blank field did not store 0"

# 2, 40000 and Enter, then 130 and Enter at once: 130 is stored whole.
keys 2 4 0 0 0 0 Enter
wait_for "Overflow" || fail "no Overflow message for key 2"
keys 1 3 0 Enter
expect '[[ $(row 6) == *"2   Listening Distance      130 "* && $(row 21) != *Overflow* ]]' \
  "130 not stored after the Overflow, or the message stayed"

# 6, low and Enter: LOW.
keys 6 l o w Enter
expect '[[ $(row 10) == *"6   Display resolution      LOW "* ]]' "LOW not in the table"

# Insert mode shows a block cursor; the entry's end brings the underline back.
: > output.log
keys 4
expect '[[ $(cursor) == "39,7" ]]' "the side wall's field does not open"
keys Insert
keys_taken
eventually_shapes() { seen="cursor shapes sent: $(shapes)"; [[ $(shapes) == "$1" ]]; }
eventually eventually_shapes 1 || fail "no block cursor in insert mode"
keys 7 Enter
eventually eventually_shapes 13 || fail "the underline cursor did not come back"
expect '[[ $(row 8) == *"4   Speaker to  SIDE wall   7 "* ]]' "7 not stored"

keys 9
ended_with 0
echo "settings entry: ok"
