#!/usr/bin/env bash
# `muravel room --show` in tmux 3.3 (no pixels there): the room's graph in
# characters, the frame's labels where key 7 has them and the room in the
# legend's place, the curves in braille; M leaves it and the command ends
# with exit code 0, the terminal given back.
program=$1
source "$(dirname "$0")/lib/common.sh"
need tmux python3

check_at() {  # screen-file row column text
  python3 - "$@" <<'PY'
import sys
path, row, column, text = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
lines = open(path, encoding="utf-8").read().split("\n")
line = lines[row - 1] if row <= len(lines) else ""
got = line[column - 1:column - 1 + len(text)]
if got != text:
    sys.exit(f"row {row}, column {column}: {got!r}, not {text!r}\n{line}")
PY
}

new_session "'$program' room --size 5.2,6.4,2.7 --pair 0.9,2.4,0.95 --seat 2.6,3.9,1.1 --seat 2.6,5,1.1 --order 20 --show"
wait_for "ORDER 20" || fail "no room graph"
# The graph is complete once two captures a moment apart agree.
settled > "$work/graph.txt" || exit 1
seen=$(cat "$work/graph.txt")
check_at "$work/graph.txt" 2 68 "ROOM (m)" || fail "legend"
check_at "$work/graph.txt" 3 68 "width  5.2" || fail "legend width"
check_at "$work/graph.txt" 12 68 "seat 1" && check_at "$work/graph.txt" 14 68 "seat 2" || fail "legend seats"
check_at "$work/graph.txt" 22 8 "20" || fail "frequency labels"
# The room reaches 27 dB: the labels shift up by 10 dB, 25 on the top
# labelled line and 0 four lines down.
check_at "$work/graph.txt" 3 4 "25" && check_at "$work/graph.txt" 13 4 "0" || fail "level labels"
check_at "$work/graph.txt" 24 1 "<M>enu" || fail "key hint"
! grep -qF "ROOM HEIGHT" "$work/graph.txt" || fail "key 7's legend is still there"
python3 -c 'import sys; sys.exit(0 if any(0x2801 <= ord(c) <= 0x28FF for c in open(sys.argv[1], encoding="utf-8").read()) else 1)' \
  "$work/graph.txt" || fail "no curve in braille"
keys m
step="M"
ended_with 0
echo "room --show in tmux: ok"
