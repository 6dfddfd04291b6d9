# Shared by the fault scripts in tests/e2e: the program in tmux at 80x25, the
# keys that bring it to each of its screens, and the checks that the terminal
# and the settings file come out of a run as they went in.
# Sourced with $program set.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need tmux

# Starts the program in a new session, the terminal's settings saved before
# and after it; the environment assignments given come first.
start() {
  rm -f before.txt after.txt
  new_session "stty -a > before.txt; env $* $program; status=\$?; stty -a > after.txt; (exit \$status)"
  # The session's command ends in "echo EXIT": exit.txt comes after after.txt.
  wait_for "$menu_line" || fail "menu not shown"
}
terminal_restored() {
  eventually has_file after.txt || fail "the terminal's settings after the run were not saved"
  diff before.txt after.txt >/dev/null || fail "the terminal's settings changed: $(diff before.txt after.txt)"
}
# MURAVPR.INI holds exactly these bytes (printf format), nothing beside it.
settings_file_holds() {
  seen="MURAVPR.INI: $(od -An -c MURAVPR.INI 2>&1); beside it: $(ls -a)"
  [[ -f MURAVPR.INI && "$(od -An -c MURAVPR.INI 2>/dev/null)" == "$(printf "$1" | od -An -c)" ]] &&
    ! ls -a | grep -q '^MURAVPR\.INI\.'
}
settings_file_is() { eventually settings_file_holds "$1" || fail "MURAVPR.INI is not as it must be"; }

# The screens, each reached from the menu by its keys and recognised by what
# it shows.
screens=(menu entry_field number_refused curve_refused setup_port setup_kind graph)
goto() {
  case $1 in
    menu) ;;
    entry_field) keys 1 1 2; wait_for "108   12" || fail "no entry field with 12 in it" ;;
    number_refused) keys 1 9 9 9 9 9 Enter; wait_for "Overflow" || fail "no Overflow notice" ;;
    curve_refused) keys 6 X Enter; wait_for "resolution      X" || fail "resolution X not stored"
                   keys 7; wait_for "Resolution must be" || fail "no refusal of the curve" ;;
    setup_port) keys 8; wait_for "Printer port (1, 2, 3)" || fail "no set-up box" ;;
    setup_kind) keys 8; wait_for "Printer port (1, 2, 3)" || fail "no set-up box"
                keys 2; wait_for "(5,   1,   0)" || fail "no printer kind prompt" ;;
    # Keys typed while the curve is drawn are dropped: wait for the key wait.
    graph) keys 7; wait_for "<M>enu               <P>rint" || fail "no graph"; keys_taken ;;
  esac
}
# Finishes what the screen was doing, back to the menu, and checks that the
# screen had kept its state.
finish() {
  case $1 in
    menu) ;;
    entry_field) keys 3 Enter; wait_for "Room Height             123" || fail "the entry did not go on to 123" ;;
    # The notice goes at the next key, which is the first of the new entry.
    number_refused) keys 7 7 Enter; wait_gone "Overflow" || fail "the Overflow notice stays"
                    wait_for "Room Height             77 " || fail "the entry did not go on to 77" ;;
    curve_refused) keys x; wait_gone "Resolution must be" || fail "the refusal stays"
                   keys 6 M E D Enter; wait_for "resolution      MED" || fail "resolution MED not stored" ;;
    # The kind prompt empties the type-ahead: its key waits for the prompt.
    setup_port) keys 1; wait_for "(5,   1,   0)" || fail "the port key did not lead to the kind prompt"
                keys 5; wait_gone "Printer port" || fail "the set-up did not end"
                settings_file_is ' 1            150\r\n' ;;
    setup_kind) keys 0; wait_gone "Printer port" || fail "the set-up did not end"
                settings_file_is ' 2            NULL\r\n' ;;
    graph) keys M; wait_gone "<P>rint" || fail "M did not leave the graph" ;;
  esac
  wait_for "$menu_line" || fail "the menu did not come back after $1"
}
