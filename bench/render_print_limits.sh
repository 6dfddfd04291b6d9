#!/usr/bin/env bash
# How long render-print takes and how much memory it holds at most on the
# inputs that once ran it out of memory, each under `ulimit -v 1000000`.
# Usage: bench/render_print_limits.sh build/release/muravel
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
repeat() { local i; for ((i = 0; i < $2; i++)); do printf '%b' "$1"; done; }
repeat '\x1b*b16000Y\x1b*b1W\xff\x0c' 3449 > small-pages.prn
{ printf '\x1b*t600R\x1b*r1A\x1b*b1M'
  row=$(printf '\\x1b*b16W'; repeat '\\xff\\xff' 8)
  for _ in 1 2 3 4; do repeat "$row" 16384; printf '\x1b*rB\x0c'; done; } > large-pages.prn
printf '%-40s %8s %10s %6s\n' input seconds "max RSS" exit
for input in "/dev/zero" "small-pages.prn --page 3000" "large-pages.prn --page 4"; do
  ( ulimit -v 1000000
    /usr/bin/time -f '%e %M' -o time.txt "$program" render-print $input --png out.png >/dev/null 2>&1
    echo $? > exit.txt )
  read -r seconds kb < <(tail -1 time.txt)
  printf '%-40s %8s %7s MB %6s\n' "$input ($( [[ -f ${input%% *} ]] && echo "$(stat -c %s "${input%% *}") bytes" || echo endless))" \
    "$seconds" "$((kb / 1024))" "$(cat exit.txt)"
done
