#!/usr/bin/env bash
# A settings file the program cannot use, in a real terminal: one cut short,
# one it may not read, and a directory of that name when the set-up saves.
# What must hold: a file that cannot be read ends the program with a message
# that names the file and the reason, exit status 1; one that cannot be
# written shows that message until a key and the program goes on; the
# terminal restored, and the file (or the directory) left as it was.
set -u
program=$1
source "$(dirname "$0")/lib/faults.sh"

ends_with_message() {  # message
  ended_with 1
  terminal_restored
  wait_for "muravel: $1" || fail "no message '$1'"
}
# Starts the program where it cannot show its menu.
start_failing() {
  rm -f before.txt after.txt
  new_session "stty -a > before.txt; $*; status=\$?; stty -a > after.txt; (exit \$status)"
}

step="a file cut short"
printf ' 1' > MURAVPR.INI
start_failing "$program"
ends_with_message "Input past end of file in MURAVPR.INI"
[[ "$(cat MURAVPR.INI)" == " 1" ]] || fail "the file changed"

step="an unreadable file"
printf ' 1            150\r\n' > MURAVPR.INI
chmod 0 MURAVPR.INI
chmod 755 .
# The superuser reads any file: as root, the program runs as nobody.
as_user=$(unprivileged "$program")
start_failing "$as_user"
ends_with_message "Cannot read MURAVPR.INI: Permission denied"
chmod 644 MURAVPR.INI
settings_file_is ' 1            150\r\n'

step="a directory of that name"
rm -f MURAVPR.INI
mkdir MURAVPR.INI
echo kept > MURAVPR.INI/inside
start
keys 8
wait_for "Printer port (1, 2, 3)" || fail "no set-up box"
keys 1
wait_for "(5,   1,   0)" || fail "no printer kind prompt"
keys 5
# The save fails: the reason stays on the screen until a key, then the menu.
wait_for "Cannot write MURAVPR.INI: Is a directory" || fail "no message on the screen"
keys x
wait_gone "Cannot write" || fail "the message stays after a key"
wait_for "$menu_line" || fail "the menu did not come back"
keys 9
ended_with 0
terminal_restored
[[ -d MURAVPR.INI && "$(cat MURAVPR.INI/inside)" == kept && $(ls MURAVPR.INI) == inside ]] || fail "the directory changed"
ls -a | grep -q '^MURAVPR\.INI\.' && fail "a stray file beside MURAVPR.INI: $(ls -a)"
echo "settings file faults: ok"
