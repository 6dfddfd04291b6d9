#!/usr/bin/env bash
# What the window frontend costs while it waits for a key: the CPU time the
# program (and the X server drawing for it) uses over a few idle seconds on
# the menu with the cursor blinking, on the graph and in an entry field. Runs
# on a virtual X display. Usage: window_idle.sh PATH-TO-MURAVEL [SECONDS]
set -u
program=$(realpath "${1:?usage: window_idle.sh PATH-TO-MURAVEL [SECONDS]}")
seconds=${2:-3}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps --test)" >&2; exit 2; }
done
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xserver=$!
pids+=($xserver)
for _ in $(seq 1 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" SDL_VIDEODRIVER=x11
cd "$work"
"$program" --window >/dev/null 2>&1 &
run=$!
pids+=($run)
win=$(timeout 10 xdotool search --sync --onlyvisible --name '^MURAVEL$' | head -1)
[[ -n $win ]] || { echo "no window appeared" >&2; exit 1; }

# Run time in nanoseconds over all threads, from the scheduler's accounting.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ns += $1} END {printf "%.0f", ns}'; }
measure() {  # what
  local p0 x0 p1 x1
  sleep 1  # let the screen settle
  p0=$(cpu_ns "$run"); x0=$(cpu_ns "$xserver")
  sleep "$seconds"
  p1=$(cpu_ns "$run"); x1=$(cpu_ns "$xserver")
  awk -v what="$1" -v p=$(( p1 - p0 )) -v x=$(( x1 - x0 )) -v s="$seconds" 'BEGIN {
    printf "%-24s program %6.1f ms CPU in %s s (%.2f %%), X server %6.1f ms (%.2f %%)\n",
           what, p / 1e6, s, p / 1e7 / s, x / 1e6, x / 1e7 / s }'
}
measure "idle on the menu:"
xdotool key 7
measure "idle on the graph:"
xdotool key m
sleep 0.5
xdotool key 1
measure "idle in an entry field:"
