#!/usr/bin/env bash
# Where MURAVPR.INI cannot simply be replaced, in a real terminal (tmux at
# 80x25): a link to a device node, and a folder the user may not write in.
# What must hold: the set-up (8, 1, 5) writes through the link and the node
# stays a device, printing is on; in the read-only folder the reason shows
# on the screen until a key, the room typed before stays on the menu,
# printing stays off, and the program goes on to its ordinary exit; a FIFO
# of that name is refused the same way at once, never waited on.
program=$1
source "$(dirname "$0")/lib/common.sh"
need tmux
chmod 755 "$work"
at_exit 'chmod -R u+w "$work"'

start() {  # folder, command
  new_session "env -u MURAVEL_LPT1 -u MURAVEL_LPT2 -u MURAVEL_LPT3 $2" "$1"
  wait_for "$menu_line" || fail "menu not shown"
}
exits_with_0() {
  keys 9
  ended_with 0
}
set_up_laser_on_lpt1() {
  keys 8; wait_for "Printer port (1, 2, 3)" || fail "no set-up box"
  keys 1; wait_for "(5,   1,   0)" || fail "no printer kind prompt"
  keys 5
}
# P, then M once the program waits for a key again (keys typed while it
# prints are dropped, as on the PC).
print_graph() {
  keys 7; wait_for "<P>rint" || fail "no graph"
  keys_taken
  keys P
  keys_taken
  keys M; wait_for "$menu_line" || fail "M did not bring the menu back"
}

step="a link to a private device node"
mkdir linked
if mknod linked/mynull c 1 3 2>/dev/null && : > linked/mynull 2>/dev/null; then
  ln -s ./mynull linked/MURAVPR.INI
  start "$work/linked" "$program"
  set_up_laser_on_lpt1
  wait_gone "Printer port" || fail "the set-up did not end"
  wait_for "$menu_line" || fail "the menu did not come back"
  [[ -L linked/MURAVPR.INI && "$(readlink linked/MURAVPR.INI)" == ./mynull ]] || fail "the link was replaced"
  [[ -c linked/mynull ]] || fail "the device node is no longer a device: $(ls -l linked)"
  # The set-up went through: printing is on.
  print_graph
  eventually has_file linked/LPT1.PRN || fail "P printed nothing after the set-up"
  exits_with_0
  [[ $(ls linked | sort | tr '\n' ' ') == "LPT1.PRN MURAVPR.INI mynull " ]] || fail "files beside: $(ls linked)"
else
  echo "skipped: no device node may be made here"
fi

step="a read-only folder"
mkdir readonly
chmod 555 readonly
# The superuser writes into read-only folders: as root, the program runs as nobody.
start "$work/readonly" "$(unprivileged "$program")"
keys 1 7 7 Enter
wait_for "Room Height             77 " || fail "the room height did not go to 77"
set_up_laser_on_lpt1
wait_for "Cannot write MURAVPR.INI: Permission denied" || fail "no message on the screen"
shows "The printer settings were not saved." || fail "the message does not say the settings were not saved"
# The program waits for a key with the message on the screen.
keys_taken
shows "Cannot write MURAVPR.INI" || fail "the message went away without a key"
keys x
wait_gone "Cannot write" || fail "the message stays after a key"
wait_for "Room Height             77 " || fail "the room typed before is gone"
print_graph
[[ -z "$(ls readonly)" ]] || fail "files in the read-only folder: $(ls readonly)"
exits_with_0

step="a FIFO of that name"
# Nobody reads it: the set-up must not wait on it, and takes it as a file it
# cannot write, as in the read-only folder.
mkdir fifo
mkfifo fifo/MURAVPR.INI
start "$work/fifo" "$program"
keys 1 7 7 Enter
wait_for "Room Height             77 " || fail "the room height did not go to 77"
set_up_laser_on_lpt1
wait_for "Cannot write MURAVPR.INI: not a regular file or a device" || fail "no message on the screen"
shows "The printer settings were not saved." || fail "the message does not say the settings were not saved"
keys x
wait_gone "Cannot write" || fail "the message stays after a key"
wait_for "Room Height             77 " || fail "the room typed before is gone"
print_graph
[[ -p fifo/MURAVPR.INI && $(ls fifo) == MURAVPR.INI ]] || fail "the FIFO was changed or files are beside it: $(ls -l fifo)"
exits_with_0
echo "settings file targets: ok"
