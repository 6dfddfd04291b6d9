#!/usr/bin/env bash
# The graph in a real terminal (tmux at 80x25), as a new user meets it: 7
# shows the graph, keys other than M and P leave it as it is (P too, with no
# printer set up), M brings the menu back drawn as it was, 9 exits with 0.
set -u
program=$1
command -v tmux >/dev/null || exit 77
work=$(mktemp -d)
socket="muravel-graph-e2e-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
t() { tmux -L "$socket" "$@"; }
fail() { echo "FAIL: $*"; t capture-pane -p -t e2e 2>/dev/null; exit 1; }
wait_for() {  # text, seconds
  for _ in $(seq 1 $(( $2 * 20 ))); do
    t capture-pane -p -t e2e 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}

cd "$work"  # no MURAVPR.INI here: printing is not set up
t new-session -d -s e2e -x 80 -y 25 "$program; echo \"EXIT=\$?\" > exit.txt; sleep 60"
wait_for "9   EXIT to system" 5 || fail "menu not shown"
menu=$(t capture-pane -p -t e2e)

t send-keys -t e2e 7
wait_for "<M>enu               <P>rint" 5 || fail "key 7 showed no graph"
sleep 0.3
graph=$(t capture-pane -p -t e2e)
for text in "ROOM HEIGHT" "SPEAKER TO" "Floor   Ceil" " 33C    75" "SPK-LISTENER" "MURAVEL" \
            "       20            50        100                                1K"; do
  grep -qF -- "$text" <<<"$graph" || fail "graph lacks '$text'"
done
grep -q "^[^ ]  15 " <<<"$graph" || fail "level label 15 not on row 3"

t send-keys -t e2e x q Escape F1 Up Enter Space 1 9 P p
sleep 0.5
[[ "$(t capture-pane -p -t e2e)" == "$graph" ]] || fail "a key other than M changed the graph"
[[ -e exit.txt ]] && fail "the program ended on the graph"
ls LPT*.PRN >/dev/null 2>&1 && fail "P printed without a printer set up"

t send-keys -t e2e M
wait_for "9   EXIT to system" 5 || fail "M did not bring the menu back"
sleep 0.3
[[ "$(t capture-pane -p -t e2e)" == "$menu" ]] || fail "the menu after the graph differs from the menu before it"

# Lower-case m leaves too.
t send-keys -t e2e 7
wait_for "<M>enu               <P>rint" 5 || fail "key 7 showed no graph the second time"
t send-keys -t e2e m
wait_for "9   EXIT to system" 5 || fail "m did not bring the menu back"

t send-keys -t e2e 9
for _ in $(seq 1 60); do [[ -s exit.txt ]] && break; sleep 0.05; done
[[ "$(cat exit.txt 2>/dev/null)" == "EXIT=0" ]] || fail "exit code: $(cat exit.txt 2>/dev/null)"
echo "graph keys: ok"
