#!/usr/bin/env bash
# SIGTERM and SIGHUP in each screen of the program, and while a print job
# waits for a slow printer command. What must hold: the program ends at once
# by the signal (status 128 + its number), the terminal's settings are as
# they were before the start, and MURAVPR.INI is whole: the file of the start,
# byte for byte, with nothing half-written beside it.
set -u
program=$1
source "$(dirname "$0")/lib/faults.sh"

signalled() {  # signal name, what the program was doing
  local pid
  pid=$(program_pid)
  [[ -n "$pid" ]] || fail "$2: the program is not running"
  kill -"$1" "$pid"
  step="SIG$1 in $2"
  ended_with $(( 128 + $(kill -l "$1") ))
  terminal_restored
  settings_file_is ' 3            100\r\n'
}

for sig in TERM HUP; do
  for name in "${screens[@]}"; do
    printf ' 3            100\r\n' > MURAVPR.INI
    start
    goto "$name"
    settled >/dev/null || exit 1
    signalled "$sig" "$name"
  done
done

# A print job handed to a command that takes its time: the signal must not
# wait for the command, and the command still gets the whole job.
"$program" curve --print job.expected --printer laser100 >/dev/null || fail "no reference job"
for sig in TERM HUP; do
  printf ' 3            100\r\n' > MURAVPR.INI
  rm -f job.bin
  start "MURAVEL_LPT3='|sleep 10; cat > job.bin'"
  goto graph
  keys P
  # The job is handed over: the command runs, a child of the program, and
  # the program waits for it to end or is back at its key wait.
  printing() {
    local pid call
    pid=$(program_pid)
    pgrep -P "$pid" >/dev/null || { seen="no printer command runs"; return 1; }
    read -r -a call < "/proc/$pid/syscall" 2>/dev/null
    seen="the program is in system call ${call[*]:-?}, sleeps in $(cat "/proc/$pid/wchan" 2>/dev/null)"
    [[ ${call[0]:-} == 61 || $(cat "/proc/$pid/wchan" 2>/dev/null) == do_wait ]] && return 0
    waits_for_key "$pid"
  }
  eventually printing || fail "the job was not handed to the printer command"
  signalled "$sig" "printing to a slow command"
  whole_job() { seen="job.bin: $(size_of job.bin) bytes"; cmp -s job.bin job.expected; }
  eventually whole_job || fail "SIG$sig while printing: the command did not get the whole job"
done
echo "signals in every screen: ok"
