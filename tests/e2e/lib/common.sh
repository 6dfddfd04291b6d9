# Shared by every script in tests/e2e: a scratch folder, clean-up at exit,
# failure reports that show what the last check saw, and waits that poll the
# condition they check up to a deadline generous enough for a loaded machine.
# Then the programs the scripts drive: tmux with a server of its own, Xvfb with
# a display number of its own, and shots of its frame buffer.
#
# Sourced by a script with $program set to the built program; the script's
# own folder becomes the scratch folder $work.
set -u

# Seconds any one wait may take before it counts as failed.
deadline=${MURAVEL_E2E_DEADLINE:-30}

work=$(mktemp -d)
cleanup_steps=()
at_exit() { cleanup_steps+=("$1"); }
run_cleanup() {
  local i
  for (( i = ${#cleanup_steps[@]} - 1; i >= 0; i-- )); do eval "${cleanup_steps[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap run_cleanup EXIT
cd "$work" || exit 1
export -n MURAVEL_LPT1 MURAVEL_LPT2 MURAVEL_LPT3 MURAVEL_GRAPHICS

# What the last check looked at (a screen, a file, a figure): a failure shows it.
seen=""
step=""
on_failure=""  # a command that shows more of what went wrong
# Written to standard error, so that a failure inside $(...) shows too; such
# a caller goes on with `|| exit 1`.
fail() {
  {
    echo "FAIL: ${step:+$step: }$*"
    [[ -n $seen ]] && printf -- '--- last seen:\n%s\n---\n' "$seen"
    [[ -n $on_failure ]] && eval "$on_failure"
  } >&2
  exit 1
}
skip() { echo "skipped: $*"; exit 77; }
need() {  # tool...
  local tool
  for tool; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}

# Runs the check until it holds or the deadline passes; [-t SECONDS] sets
# another deadline. The check runs in this shell, so it can set $seen; it
# returns 99 when it can never hold (what it waits on has died).
eventually() {
  local seconds=$deadline
  if [[ $1 == -t ]]; then seconds=$2; shift 2; fi
  local until=$(( $(date +%s%N) + seconds * 1000000000 ))
  local status
  while :; do
    "$@"
    status=$?
    (( status == 0 )) && return 0
    (( status == 99 )) && return 1  # the check knows it can never hold
    (( $(date +%s%N) < until )) || return 1
    sleep 0.05
  done
}

# A file exists and is not empty; a file has at least / exactly N bytes.
has_file() { [[ -s $1 ]]; }
size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
size_at_least() { seen="$1: $(size_of "$1") bytes"; (( $(size_of "$1") >= $2 )); }

# --- tmux ---------------------------------------------------------------------

socket=muravel-e2e-$(basename "$0" .sh)-$$
socket_file=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket
at_exit 'tmux -L "$socket" kill-server; rm -f "$socket_file"'
t() { tmux -L "$socket" "$@"; }
session=none
screen() { t capture-pane -p -t "$session" 2>/dev/null; }
keys() { t send-keys -t "$session" "$@"; }
cursor() { t display -p -t "$session" '#{cursor_x},#{cursor_y}'; }
row() { screen | sed -n "${1}p"; }

shows() { seen=$(screen); grep -qF -- "$1" <<<"$seen"; }
lacks() { seen=$(screen); ! grep -qF -- "$1" <<<"$seen"; }
screen_is() { seen=$(screen); [[ $seen == "$1" ]]; }
# Waits for a text on the screen, for it to go, for exactly this screen.
wait_for() { eventually shows "$1"; }
wait_gone() { eventually lacks "$1"; }
wait_screen() { eventually screen_is "$1"; }
# Waits until a condition (bash, evaluated again and again) holds, or fails
# with the message and the screen.
expect_holds() { seen=$(screen); eval "$1"; }
expect() { eventually expect_holds "$1" || fail "$2"; }
# Waits until two captures a fifth of a second apart are the same, and prints it.
screen_still() {
  local before
  before=$(screen)
  sleep 0.2
  seen=$(screen)
  [[ $seen == "$before" ]]
}
settled() { eventually screen_still || fail "the screen does not settle"; echo "$seen"; }

# Starts a command in a new session of the server, 80x25 or of the size
# given, in the folder given or the scratch folder; the session's name
# becomes $session. The command's exit status goes to exit.txt in the
# scratch folder.
runs=0
new_session() {  # [-s COLUMNSxROWS] command [folder]
  local columns=80 rows=25
  if [[ $1 == -s ]]; then columns=${2%x*}; rows=${2#*x}; shift 2; fi
  runs=$((runs + 1))
  session=run$runs
  rm -f "$work/exit.txt"
  t new-session -d -s "$session" -x "$columns" -y "$rows" -c "${2:-$work}" \
    "$1; echo \"EXIT=\$?\" > '$work/exit.txt'; sleep 600"
}
# As new_session, with everything the session writes collected in output.log
# of the scratch folder: the command starts once the collecting has.
new_piped_session() {  # command [folder]
  rm -f "$work/go"
  new_session "while [ ! -e '$work/go' ]; do sleep 0.05; done; $1" "${2:-}"
  t pipe-pane -t "$session" -O "cat >> '$work/output.log'"
  touch "$work/go"
}
# Columns 40 to 45 of a row: the menu's entry field (counted in characters).
field() { local LC_ALL=C.UTF-8 line; line=$(row "$1"); echo "${line:39:6}"; }
# The terminal's title, as the program set it.
title() { t display -p -t "$session" '#{pane_title}'; }
# A command that runs the program as a user without the superuser's rights
# when the tests run as root (CI does): nobody, by setpriv or runuser.
unprivileged() {  # program
  if [[ $(id -u) -ne 0 ]]; then
    echo "$1"
  elif command -v setpriv >/dev/null; then
    echo "setpriv --reuid=65534 --regid=65534 --clear-groups $1"
  else
    need runuser
    echo "runuser -u nobody -- $1"
  fi
}
# The program's process in the session.
program_pid() { pgrep -P "$(t list-panes -t "$session" -F '#{pane_pid}')" -f "$program" | head -1; }
# Waits for the command of the session to end with this status.
exit_status_is() { seen="exit.txt: $(cat "$work/exit.txt" 2>/dev/null)"; [[ $seen == "exit.txt: EXIT=$1" ]]; }
ended_with() {  # status
  eventually has_file "$work/exit.txt" || fail "the program did not end"
  exit_status_is "$1" || fail "expected exit status $1"
}

# The program waits for a key and has read every byte typed so far: the
# terminal's input queue is empty and the program sits in the frontend's
# wait for a key, poll() on the terminal and the signal pipe with no time
# limit (a key read before the wait was acted on before the program came
# back to it). Where the system call cannot be read, the kernel's name for
# where the program sleeps stands in for it.
typed_bytes_waiting() {  # tty
  python3 -c 'import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
print(struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0])' "$1" 2>/dev/null || echo "?"
}
waits_for_key() {  # [pid: the program's, where it runs outside tmux]
  local pid=${1:-} call waiting
  [[ -n $pid ]] || pid=$(program_pid)
  [[ -n $pid && -e /proc/$pid ]] || { seen="the program is not running"; return 99; }
  waiting=$(typed_bytes_waiting "$(readlink "/proc/$pid/fd/0")")
  seen="$waiting bytes typed and not read"
  [[ $waiting == 0 ]] || return 1
  if read -r -a call < "/proc/$pid/syscall" 2>/dev/null && [[ ${call[0]} =~ ^[0-9]+$ ]]; then
    seen="the program is in system call ${call[*]}"
    [[ ${call[0]} == 7 && ${call[2]} == 0x2 && ${call[3]} == *ffffffff ]] && return 0         # poll
    [[ ${call[0]} == 271 && ${call[2]} == 0x2 && ${call[3]} == 0x0 ]] && return 0             # ppoll
    return 1
  fi
  seen="the program sleeps in $(cat "/proc/$pid/wchan" 2>/dev/null)"
  [[ $seen == *do_sys_poll ]]
}
# Waits until the keys typed so far were taken.
keys_taken() { eventually waits_for_key "$@" || fail "the program did not come back to its key wait"; }

# The menu's last row of entries: the program is up and waiting on its menu.
menu_line="9   EXIT to system"

# --- Xvfb ---------------------------------------------------------------------

# Starts Xvfb on a display number of its own (the frame buffer in $work when
# -fbdir is given) and waits until a client connects. The first start on a
# fresh machine compiles the keymap and builds the font cache: it may take a
# long while, and a failure here names Xvfb, not a client that came later.
xvfb_pid=
xvfb_alive() { kill -0 "$xvfb_pid" 2>/dev/null || { seen="Xvfb has ended: $(cat "$work/xvfb.log")"; return 99; }; }
xvfb_answers() {
  xvfb_alive || return 99
  seen=$(xdpyinfo 2>&1 | head -3)
  xdpyinfo >/dev/null 2>&1
}
start_xvfb() {  # [-fbdir]
  need Xvfb xdpyinfo
  local extra=() number
  [[ ${1:-} == -fbdir ]] && extra=(-fbdir "$work")
  # A display number of its own, away from the low numbers other programs
  # take for granted; the next one where that one is in use.
  for (( number = 100 + $$ % 400; number < 1000; number++ )); do
    [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
    Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp "${extra[@]}" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    export DISPLAY=":$number"
    eventually -t 60 xvfb_answers && break
    grep -q "already active\|Cannot establish any listening sockets" "$work/xvfb.log" || break
    kill "$xvfb_pid" 2>/dev/null
  done
  at_exit 'kill "$xvfb_pid"'
  on_failure="${on_failure:+$on_failure; }"'xvfb_alive || echo "Xvfb on $DISPLAY ended: $(cat "$work/xvfb.log")"'
  xvfb_answers || fail "Xvfb on display $DISPLAY accepts no client within 60 s"
}
