#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the program runs from there and
# gives its version, `man -l` renders its manual page with every command in
# it, and bash loads its completions, which complete the commands, a
# command's options and their values.
set -euo pipefail
program=$1
build=$(dirname "$program")
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v man >/dev/null || { echo "man (man-db) is not installed: skipped" >&2; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
installed=$prefix/bin/muravel
[[ -x $installed ]] || fail "no program in bin/"
version=$("$installed" --version)
[[ $version == "muravel 2."* ]] || fail "--version says '$version'"
[[ $("$installed" -V) == "$version" ]] || fail "-V says something else than --version"
first=$(cd "$prefix" && "$installed" room --size 5,4,3 --speaker 1,1,1 --seat 2,2,1 --order 2 --band 20..40 --csv - | head -1)
[[ $first == "frequency_hz,seat,level_db" ]] || fail "room from the prefix wrote '$first'"

manual=$prefix/share/man/man1/muravel.1
[[ -f $manual ]] || fail "no manual page in share/man/man1"
page=$(MANWIDTH=120 man -l "$manual" 2>/dev/null) || fail "man -l cannot render the page"
for want in "muravel - predict" "-V,--version" "muravel curve" "muravel render-print" "muravel optimize" \
            "muravel room" "muravel place" "--room-file" "MURAVPR.INI"; do
  grep -qF -- "$want" <<<"$page" || fail "the page lacks '$want'"
done

completion=$prefix/share/bash-completion/completions/muravel
[[ -f $completion ]] || fail "no completion file in share/bash-completion/completions"
replies=$(PATH="$prefix/bin:$PATH" bash --norc --noprofile -c '
  source "$1" || exit 3
  complete -p muravel >/dev/null || exit 4
  reply() { COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 )); COMPREPLY=(); _muravel; echo "${COMPREPLY[*]}"; }
  reply muravel ro
  reply muravel room --abs
  reply muravel room --units f
  reply muravel place --seat-
' _ "$completion") || fail "bash cannot load the completions ($?)"
expected=$'room\n--absorption\nft\n--seat-across --seat-front --seat-height --seat-offsets'
[[ $replies == "$expected" ]] || fail "completions gave:
$replies
instead of:
$expected"
echo "installed, ran, rendered the page and completed from $prefix"
