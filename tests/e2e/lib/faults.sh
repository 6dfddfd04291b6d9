# Shared by the fault scripts in tests/e2e: the program in tmux at 80x25, the
# keys that bring it to each of its screens, and the checks that the terminal
# and the settings file come out of a run as they went in.
# Sourced with $program set; sets up a work directory and a tmux server of
# its own, both removed at exit.
command -v tmux >/dev/null || exit 77
work=$(mktemp -d)
socket=muravel-e2e-fault-$$
socket_file=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work" "$socket_file"' EXIT
cd "$work" || exit 1
export -n MURAVEL_LPT1 MURAVEL_LPT2 MURAVEL_LPT3

t() { tmux -L "$socket" "$@"; }
session=none
step=""
fail() { echo "FAIL: ${step:+$step: }$*"; t capture-pane -p -t "$session" 2>/dev/null; exit 1; }
screen() { t capture-pane -p -t "$session" 2>/dev/null; }
wait_for() {  # text, seconds
  for _ in $(seq 1 $(( $2 * 20 ))); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
wait_gone() {  # text, seconds
  for _ in $(seq 1 $(( $2 * 20 ))); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  return 1
}
# Waits until the screen stops changing, and prints it.
settled() {
  local before now
  before=$(screen)
  for _ in $(seq 1 40); do
    sleep 0.1
    now=$(screen)
    [[ "$now" == "$before" ]] && { echo "$now"; return 0; }
    before=$now
  done
  echo "$now"
}
keys() { t send-keys -t "$session" "$@"; }

# Starts the program in a new session, the terminal's settings saved before
# and after it; the environment assignments given come first.
runs=0
start() {
  runs=$((runs + 1))
  session=run$runs
  rm -f exit.txt before.txt after.txt
  t new-session -d -s "$session" -x 80 -y 25 \
    "stty -a > before.txt; env $* $program; echo \"EXIT=\$?\" > exit.txt; stty -a > after.txt; sleep 60"
  wait_for "9   EXIT to system" 10 || fail "menu not shown"
}
program_pid() { pgrep -P "$(t list-panes -t "$session" -F '#{pane_pid}')" -f "$program" | head -1; }
# Waits for the program to end and checks its exit status.
ended_with() {  # expected status, seconds
  for _ in $(seq 1 $(( $2 * 20 ))); do [[ -s after.txt ]] && break; sleep 0.05; done
  [[ "$(cat exit.txt 2>/dev/null)" == "EXIT=$1" ]] || fail "expected exit status $1, got: $(cat exit.txt 2>/dev/null)"
}
terminal_restored() {
  diff before.txt after.txt >/dev/null || fail "the terminal's settings changed: $(diff before.txt after.txt)"
}
# MURAVPR.INI holds exactly these bytes (printf format), nothing beside it.
settings_file_is() {
  [[ -f MURAVPR.INI ]] || fail "MURAVPR.INI is gone"
  [[ "$(od -An -c MURAVPR.INI 2>/dev/null)" == "$(printf "$1" | od -An -c)" ]] ||
    fail "MURAVPR.INI holds: $(od -An -c MURAVPR.INI 2>/dev/null)"
  ls -a | grep -q '^MURAVPR\.INI\.' && fail "a stray file beside MURAVPR.INI: $(ls -a)"
  return 0
}

# The screens, each reached from the menu by its keys and recognised by what
# it shows.
screens=(menu entry_field number_refused curve_refused setup_port setup_kind graph)
goto() {
  case $1 in
    menu) ;;
    entry_field) keys 1 1 2; wait_for "108   12" 3 || fail "no entry field with 12 in it" ;;
    number_refused) keys 1 9 9 9 9 9 Enter; wait_for "Overflow" 3 || fail "no Overflow notice" ;;
    curve_refused) keys 6 X Enter; wait_for "resolution      X" 3 || fail "resolution X not stored"
                   keys 7; wait_for "Resolution must be" 3 || fail "no refusal of the curve" ;;
    setup_port) keys 8; wait_for "Printer port (1, 2, 3)" 3 || fail "no set-up box" ;;
    setup_kind) keys 8; wait_for "Printer port (1, 2, 3)" 3 || fail "no set-up box"
                keys 2; wait_for "(5,   1,   0)" 3 || fail "no printer kind prompt" ;;
    graph) keys 7; wait_for "<M>enu               <P>rint" 10 || fail "no graph" ;;
  esac
}
# Finishes what the screen was doing, back to the menu, and checks that the
# screen had kept its state.
finish() {
  case $1 in
    menu) ;;
    entry_field) keys 3 Enter; wait_for "Room Height             123" 3 || fail "the entry did not go on to 123" ;;
    # The notice goes at the next key, which is the first of the new entry.
    number_refused) keys 7 7 Enter; wait_gone "Overflow" 3 || fail "the Overflow notice stays"
                    wait_for "Room Height             77 " 3 || fail "the entry did not go on to 77" ;;
    curve_refused) keys x; wait_gone "Resolution must be" 3 || fail "the refusal stays"
                   keys 6 M E D Enter; wait_for "resolution      MED" 3 || fail "resolution MED not stored" ;;
    # The kind prompt empties the type-ahead: its key waits for the prompt.
    setup_port) keys 1; wait_for "(5,   1,   0)" 3 || fail "the port key did not lead to the kind prompt"
                keys 5; wait_gone "Printer port" 3 || fail "the set-up did not end"
                settings_file_is ' 1            150\r\n' ;;
    setup_kind) keys 0; wait_gone "Printer port" 3 || fail "the set-up did not end"
                settings_file_is ' 2            NULL\r\n' ;;
    graph) keys M; wait_gone "<P>rint" 5 || fail "M did not leave the graph" ;;
  esac
  wait_for "9   EXIT to system" 3 || fail "the menu did not come back after $1"
}
