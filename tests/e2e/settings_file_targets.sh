#!/usr/bin/env bash
# Where MURAVPR.INI cannot simply be replaced, in a real terminal (tmux at
# 80x25): a link to a device node, and a folder the user may not write in.
# What must hold: the set-up (8, 1, 5) writes through the link and the node
# stays a device, printing is on; in the read-only folder the reason shows
# on the screen until a key, the room typed before stays on the menu,
# printing stays off, and the program goes on to its ordinary exit.
set -u
program=$1
command -v tmux >/dev/null || exit 77
work=$(mktemp -d)
chmod 755 "$work"
socket=muravel-e2e-settings-targets-$$
socket_file=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket
trap 'tmux -L "$socket" kill-server 2>/dev/null; chmod -R u+w "$work"; rm -rf "$work" "$socket_file"' EXIT
cd "$work" || exit 1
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
keys() { t send-keys -t "$session" "$@"; }
runs=0
start() {  # folder, command
  runs=$((runs + 1))
  session=run$runs
  rm -f "$work/exit.txt"
  t new-session -d -s "$session" -x 80 -y 25 -c "$1" \
    "env -u MURAVEL_LPT1 -u MURAVEL_LPT2 -u MURAVEL_LPT3 $2; echo \"EXIT=\$?\" > $work/exit.txt; sleep 60"
  wait_for "9   EXIT to system" 10 || fail "menu not shown"
}
exits_with_0() {
  keys 9
  for _ in $(seq 1 100); do [[ -s $work/exit.txt ]] && break; sleep 0.05; done
  [[ "$(cat "$work/exit.txt" 2>/dev/null)" == "EXIT=0" ]] || fail "exit: $(cat "$work/exit.txt" 2>/dev/null)"
}
set_up_laser_on_lpt1() {
  keys 8; wait_for "Printer port (1, 2, 3)" 3 || fail "no set-up box"
  keys 1; wait_for "(5,   1,   0)" 3 || fail "no printer kind prompt"
  keys 5
}
print_graph() {
  keys 7; wait_for "<P>rint" 10 || fail "no graph"
  keys P; sleep 0.5
  keys M; wait_for "9   EXIT to system" 5 || fail "M did not bring the menu back"
}

step="a link to a private device node"
mkdir linked
if mknod linked/mynull c 1 3 2>/dev/null && : > linked/mynull 2>/dev/null; then
  ln -s ./mynull linked/MURAVPR.INI
  start "$work/linked" "$program"
  set_up_laser_on_lpt1
  wait_gone "Printer port" 3 || fail "the set-up did not end"
  wait_for "9   EXIT to system" 3 || fail "the menu did not come back"
  [[ -L linked/MURAVPR.INI && "$(readlink linked/MURAVPR.INI)" == ./mynull ]] || fail "the link was replaced"
  [[ -c linked/mynull ]] || fail "the device node is no longer a device: $(ls -l linked)"
  # The set-up went through: printing is on.
  print_graph
  for _ in $(seq 1 100); do [[ -s linked/LPT1.PRN ]] && break; sleep 0.05; done
  [[ -s linked/LPT1.PRN ]] || fail "P printed nothing after the set-up"
  exits_with_0
  [[ $(ls linked | sort | tr '\n' ' ') == "LPT1.PRN MURAVPR.INI mynull " ]] || fail "files beside: $(ls linked)"
else
  echo "skipped: no device node may be made here"
fi

step="a read-only folder"
mkdir readonly
as_user=$program
if [[ $(id -u) -eq 0 ]]; then
  # The superuser writes into read-only folders: run as nobody.
  command -v setpriv >/dev/null || { echo "skipped: no setpriv"; exit 0; }
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups $program"
fi
chmod 555 readonly
start "$work/readonly" "$as_user"
keys 1 7 7 Enter
wait_for "Room Height             77 " 3 || fail "the room height did not go to 77"
set_up_laser_on_lpt1
wait_for "Cannot write MURAVPR.INI: Permission denied" 5 || fail "no message on the screen"
wait_for "The printer settings were not saved." 1 || fail "the message does not say the settings were not saved"
sleep 0.3
screen | grep -qF "Cannot write MURAVPR.INI" || fail "the message went away without a key"
keys x
wait_gone "Cannot write" 3 || fail "the message stays after a key"
wait_for "Room Height             77 " 3 || fail "the room typed before is gone"
print_graph
[[ -z "$(ls readonly)" ]] || fail "files in the read-only folder: $(ls readonly)"
exits_with_0
echo "settings file targets: ok"
