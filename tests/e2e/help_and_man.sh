#!/usr/bin/env bash
# Every program answers --help with status 0; each installed one lists the same
# commands and options with the same words as its manual page (the one the
# build installs) and, for kelm, as the README's table of options.
set -euo pipefail
build="$(cd "${1:?usage: help_and_man.sh BUILD_DIR}" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# "NAME<TAB>TEXT" for each entry under "Commands:" and "Options:" of a --help.
help_entries() {
  awk '
    function flush() { if (name != "") { gsub(/  +/, " ", text); sub(/^ /, "", text); print name "\t" text }; name = "" }
    /^(Commands|Options):$/ { flush(); on = 1; next }
    /^$/ { flush(); on = 0; next }
    on && /^  [^ ]/ {
      flush(); line = substr($0, 3); split_at = index(line, "  ")
      if (split_at == 0) { name = line; text = "" } else { name = substr(line, 1, split_at - 1); text = substr(line, split_at) }
      sub(/^ +/, "", text); next
    }
    on { sub(/^ +/, " "); text = text $0 }
    END { flush() }' "$1"
}

# The same of a manual page: each .TP's tag and text, roff taken out.
man_entries() {
  awk '
    function plain(s) { gsub(/\\f[BIR]/, "", s); gsub(/\\-/, "-", s); gsub(/\\&/, "", s); gsub(/\\e/, "\\", s); return s }
    /^\.TP$/ { getline tag; getline text; print plain(tag) "\t" plain(text) }' "$1"
}

# The README's table of kelm's options, backticks and escapes taken out.
readme_entries() {
  awk '
    /^\| option \| meaning \|$/ { on = 1; getline; next }
    on && !/^\|/ { exit }
    on {
      line = substr($0, 3, length($0) - 4); gsub(/\\\|/, "\001", line)
      split_at = index(line, " | "); name = substr(line, 1, split_at - 1); text = substr(line, split_at + 3)
      gsub(/`/, "", name); gsub(/`/, "", text); gsub(/\001/, "|", text)
      print name "\t" text
    }' "$1"
}

for program in kelm kelm-pack kelm-sync kelm-assets; do
  bin="$build/bin/$program"
  page="$build/man/$program.1"
  [ -x "$bin" ] || fail "no $bin"
  [ -f "$page" ] && [ -f "$page.gz" ] || fail "no manual page $page(.gz) in the build"
  status=0
  "$bin" --help >"$work/$program.help" 2>"$work/$program.err" || status=$?
  [ "$status" -eq 0 ] || fail "$program --help ended with status $status"
  [ ! -s "$work/$program.err" ] || fail "$program --help wrote to standard error: $(head -n 3 "$work/$program.err")"
  head -n 1 "$work/$program.help" | grep -q "^usage: $program" || fail "$program --help does not begin with its usage"
  "$bin" --man-page >"$work/$program.1" || fail "$program --man-page failed"
  cmp -s "$work/$program.1" "$page" || fail "$page is not what $program --man-page writes"
  gzip -dc "$page.gz" | cmp -s - "$page" || fail "$page.gz is not $page"

  help_entries "$work/$program.help" | sort >"$work/$program.help.entries"
  man_entries "$page" | sort >"$work/$program.man.entries"
  [ "$(wc -l <"$work/$program.help.entries")" -ge 3 ] || fail "$program --help lists next to nothing"
  diff "$work/$program.help.entries" "$work/$program.man.entries" >"$work/diff.txt" ||
    { cat "$work/diff.txt" >&2; fail "$program: --help (<) and its manual page (>) differ"; }
  grep -q "^--help, -h	" "$work/$program.help.entries" || fail "$program --help does not list --help"

  if command -v groff >/dev/null; then
    groff -man -ww -z "$page" 2>"$work/groff.txt" || fail "groff cannot format $page"
    [ ! -s "$work/groff.txt" ] || { cat "$work/groff.txt" >&2; fail "groff warns about $page"; }
  fi
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
    grep -q "^\.SH $section$" "$page" || fail "$page has no $section section"
  done
done

# The build's helpers, which are not installed, answer --help as well.
for program in kelm-framecheck kelm-avsync-control; do
  status=0
  "$build/bin/$program" --help >"$work/$program.help" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "$program --help ended with status $status"
  grep -q "^usage: $program" "$work/$program.help" || fail "$program --help shows no usage"
done

# kelm's options in the README: the same rows in the same order as --help.
help_entries "$work/kelm.help" | grep '^-' >"$work/kelm.help.options"
readme_entries "$source_dir/README.md" >"$work/readme.options"
diff "$work/kelm.help.options" "$work/readme.options" >"$work/diff.txt" ||
  { cat "$work/diff.txt" >&2; fail "kelm --help (<) and the README's table (>) differ"; }
echo "help_and_man: ok ($(wc -l <"$work/readme.options") options of kelm)"
