#!/usr/bin/env bash
# The menu in a real terminal (tmux at 80x25): drawn as it must be, unknown keys
# change nothing, a too-small terminal gets a request to enlarge it, 9 exits
# with code 0 and the terminal's settings are as they were before the start.
set -u
program=$1
command -v tmux >/dev/null || exit 77
work=$(mktemp -d)
trap 'tmux -L "muravel-e2e-$$" kill-server 2>/dev/null; rm -rf "$work"' EXIT
t() { tmux -L "muravel-e2e-$$" "$@"; }
fail() { echo "FAIL: $*"; t capture-pane -p -t e2e 2>/dev/null; exit 1; }
wait_for() {  # text, seconds
  for _ in $(seq 1 $(( $2 * 20 ))); do
    t capture-pane -p -t e2e 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}

cd "$work"
t new-session -d -s e2e -x 80 -y 25 "stty -a > before.txt; $program; echo \"EXIT=\$?\" > exit.txt; stty -a > after.txt; sleep 60"
wait_for "9   EXIT to system" 5 || fail "menu not shown"
screen=$(t capture-pane -p -t e2e)
grep -qF "│ │  1   Room Height             108         < Enter 0 for sloped ceiling    │ │" <<<"$screen" || fail "row 5"
grep -qF "│    MURAVEL v2.0       A Loudspeaker + muravel response plotting program      │" <<<"$screen" || fail "row 23"
[[ $(sed -n 1p <<<"$screen") == "┌"*"┐" ]] || fail "row 1"

# Keys the menu does not use change nothing.
t send-keys -t e2e 0 a Z . Escape F1 Up Down Left Right
sleep 0.3
[[ "$(t capture-pane -p -t e2e)" == "$screen" ]] || fail "an unused key changed the screen"

# Too small, then large enough again.
t resize-window -t e2e -x 60 -y 20
wait_for "Please enlarge the window" 3 || fail "no request to enlarge a small terminal"
t resize-window -t e2e -x 80 -y 25
wait_for "9   EXIT to system" 3 || fail "menu not back after enlarging"

t send-keys -t e2e 9
for _ in $(seq 1 60); do [[ -s exit.txt ]] && break; sleep 0.05; done
[[ "$(cat exit.txt 2>/dev/null)" == "EXIT=0" ]] || fail "exit code: $(cat exit.txt 2>/dev/null)"
diff before.txt after.txt || fail "terminal settings changed"

# A signal ends the program with the terminal restored.
for sig in TERM HUP INT; do
  rm -f exit.txt after.txt
  t kill-session -t e2e 2>/dev/null; sleep 0.2
  t new-session -d -s e2e -x 80 -y 25 "stty -a > before.txt; $program; echo \"EXIT=\$?\" > exit.txt; stty -a > after.txt; sleep 60"
  wait_for "9   EXIT to system" 5 || fail "menu not shown ($sig)"
  kill -$sig "$(pgrep -P "$(t list-panes -t e2e -F '#{pane_pid}')" -f "$program")"
  for _ in $(seq 1 60); do [[ -s after.txt ]] && break; sleep 0.05; done
  grep -q "EXIT=1[0-9][0-9]" exit.txt || fail "SIG$sig: $(cat exit.txt 2>/dev/null)"
  diff before.txt after.txt || fail "terminal settings changed after SIG$sig"
done
echo "terminal menu: ok"
