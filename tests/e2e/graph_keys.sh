#!/usr/bin/env bash
# The graph in a real terminal (tmux at 80x25), as a new user meets it: 7
# shows the graph, keys other than M and P leave it as it is (P too, with no
# printer set up), M brings the menu back drawn as it was, 9 exits with 0.
program=$1
source "$(dirname "$0")/lib/common.sh"
need tmux

# No MURAVPR.INI here: printing is not set up.
new_session "$program"
wait_for "$menu_line" || fail "menu not shown"
menu=$(settled) || exit 1

# The graph is whole once the program waits for a key on it.
show_graph() {
  keys 7
  wait_for "<M>enu               <P>rint" || fail "key 7 showed no graph"
  keys_taken
  settled
}
step="graph"
graph=$(show_graph) || exit 1
for text in "ROOM HEIGHT" "SPEAKER TO" "Floor   Ceil" " 33C    75" "SPK-LISTENER" "MURAVEL" \
            "       20            50        100                                1K"; do
  grep -qF -- "$text" <<<"$graph" || { seen=$graph; fail "graph lacks '$text'"; }
done
grep -q "^[^ ]  15 " <<<"$graph" || { seen=$graph; fail "level label 15 not on row 3"; }

# Keys other than M, P among them: once they are taken the graph is as it
# was; M, sent after them, then brings the menu: they were taken before it.
step="keys on the graph"
keys x q Escape F1 Up Enter Space 1 9 P p
keys_taken
screen_is "$graph" || fail "a key other than M changed the graph"
keys M
wait_screen "$menu" || fail "M did not bring the menu back as it was before the graph"
[[ -e exit.txt ]] && fail "the program ended on the graph"
ls LPT*.PRN >/dev/null 2>&1 && fail "P printed without a printer set up"

# Lower-case m leaves too.
step="m"
show_graph >/dev/null || exit 1
keys m
wait_screen "$menu" || fail "m did not bring the menu back"

keys 9
ended_with 0
echo "graph keys: ok"
