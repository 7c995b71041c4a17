#!/usr/bin/env bash
# The manual pages render without a warning and name every option their program's --help names.
#   man-pages-test.sh MAN_FOLDER PROGRAM...      (each PROGRAM has MAN_FOLDER/PROGRAM.1)
set -u
man_dir=$1
shift
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for program in "$@"; do
  name=$(basename "$program")
  page=$man_dir/$name.1
  [[ -f $page ]] || { fail "no page $page"; continue; }
  warnings=$(groff -K utf-8 -ww -man -z -Tutf8 "$page" 2>&1)
  [[ -z $warnings ]] || fail "groff warns on $name.1: $warnings"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man warns on $name.1: $warnings"
  fi
  help=$("$program" --help) || fail "$name --help failed"
  for option in $(grep -oE -- '(^|[ [(|])--?[a-z][a-z-]*' <<< "$help" | grep -oE -- '--?[a-z][a-z-]*' | sort -u); do
    grep -qF -- "${option//-/\\-}" "$page" || fail "$name.1 does not name $option"
  done
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    grep -qE "^\.SH \"?$section\"?$" "$page" || fail "$name.1 has no $section section"
  done
done

if [[ $failures -gt 0 ]]; then
  echo "$failures manual page checks failed"
  exit 1
fi
echo "manual pages: every check passed"
