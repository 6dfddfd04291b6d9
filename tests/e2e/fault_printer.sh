#!/usr/bin/env bash
# Printer sinks that fail, in a real terminal: a pipe whose reader exits after
# 100 bytes, a full device, a file that reaches the size limit mid-job, a
# command that never reads, a FIFO nobody reads, and a slow command. What
# must hold for each: no crash (the graph stays as it was after P and takes
# keys again, M brings the menu back, 9 exits with 0); the terminal restored;
# nothing lost (the bytes that reached the sink are the start of the job P
# sends, a file holds whole jobs only, and a slow sink gets it whole;
# MURAVPR.INI is as it was).
set -u
program=$1
source "$(dirname "$0")/lib/faults.sh"

"$program" curve --print job.expected --printer laser150 >/dev/null || fail "no reference job"
size=$(stat -c %s job.expected)

# Keys typed while the program works are dropped, as on the PC: each P is
# followed by a wait until the program is back at its key wait.
print_through() {  # what, then the environment of the run
  local what=$1 graph
  shift
  step=$what
  printf ' 1            150\r\n' > MURAVPR.INI
  rm -f got.bin LPT1.PRN
  start "$@"
  goto graph
  graph=$(settled) || exit 1
  keys P
  keys_taken
  screen_is "$graph" || fail "the graph changed after P"
  [[ -e exit.txt ]] && fail "the program ended"
  keys p
  keys_taken
  finish graph
  keys 9
  ended_with 0
  terminal_restored
  settings_file_is ' 1            150\r\n'
}

starts_the_job() {  # file, bytes
  [[ $(size_of "$1") == "$2" ]] || fail "$1 holds $(size_of "$1") bytes, not $2"
  cmp -s -n "$2" "$1" job.expected || fail "$1 is not the start of the job"
}

print_through "a pipe whose reader exits" "MURAVEL_LPT1='|head -c 100 >/dev/null'"
print_through "a pipe whose reader keeps 100 bytes" "MURAVEL_LPT1='|head -c 100 > got.bin'"
starts_the_job got.bin 100

print_through "a full device" "MURAVEL_LPT1=/dev/full"

# ulimit -f counts blocks of 1024 bytes: the job does not fit in 10240, the
# file is left without any part of it, and the program does not die of
# SIGXFSZ.
print_through "a file at its size limit" "bash -c 'ulimit -f 10; exec \"\$0\"'"
[[ -f LPT1.PRN && ! -s LPT1.PRN ]] || fail "LPT1.PRN holds $(stat -c %s LPT1.PRN 2>/dev/null) bytes, not none"

# Printers that never take the job: after the time-out the graph takes keys.
print_through "a command that never reads" "MURAVEL_LPT_TIMEOUT=1 MURAVEL_LPT1='|sleep 30'"
rm -f fifo
mkfifo fifo
print_through "a FIFO nobody reads" "MURAVEL_LPT_TIMEOUT=1 MURAVEL_LPT1=fifo"

# Two jobs (P twice), each whole, in order; each P waits for the command.
print_through "a slow command" "MURAVEL_LPT1='|sleep 1; cat >> got.bin'"
cat job.expected job.expected > jobs.expected
same_as_jobs() { seen="got.bin: $(size_of got.bin) bytes"; cmp -s got.bin jobs.expected; }
eventually same_as_jobs || fail "the slow command did not get both jobs whole"
echo "printer faults: ok"
