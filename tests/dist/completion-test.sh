#!/usr/bin/env bash
# The bash completion of vorel-cli, driven as bash drives it (COMP_WORDS, COMP_CWORD).
#   completion-test.sh COMPLETION_SCRIPT VOREL_CLI
set -u
export VOREL_LANG=en  # the headings of --help that the last check reads
script=$1
cli_dir=$(cd "$(dirname "$2")" && pwd)
PATH="$cli_dir:$PATH"
# shellcheck source=/dev/null
source "$script"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ports" "$work/files/dir"
ln -s /dev/null "$work/ports/COM5"
touch "$work/files/blink.hex" "$work/files/NOTES.txt" "$work/files/chip.json"
export VOREL_PORTS_DIR=$work/ports
cd "$work/files" || exit 1

failures=0
# Completes the words of $1, separated by "|" (a trailing "|" is an empty word being typed).
complete_words() {
  IFS='|' read -ra COMP_WORDS <<< "$1"
  [[ $1 == *"|" ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vorel_cli
}
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# has WORDS CANDIDATE...: each candidate is offered.
has() {
  local line=$1 want; shift
  complete_words "$line"
  for want in "$@"; do
    [[ " ${COMPREPLY[*]} " == *" $want "* ]] || fail "'$line' does not offer $want (offers: ${COMPREPLY[*]})"
  done
}
# lacks WORDS CANDIDATE...: none is offered.
lacks() {
  local line=$1 not; shift
  complete_words "$line"
  for not in "$@"; do
    [[ " ${COMPREPLY[*]} " != *" $not "* ]] || fail "'$line' offers $not"
  done
}
# count WORDS N: exactly N candidates.
count() {
  complete_words "$1"
  [[ ${#COMPREPLY[@]} -eq $2 ]] || fail "'$1' offers ${#COMPREPLY[@]}, not $2: ${COMPREPLY[*]}"
}

has   "vorel-cli|" devices version read erase write verify ports
lacks "vorel-cli|" --verify
count "vorel-cli|wr" 1
has   "vorel-cli|wr" write
has   "vorel-cli|--" --device --port --sim --log --quiet --help --json --version
lacks "vorel-cli|--" --verify --all
# Every device vorel-cli lists, the PIC16F946 it does not offer in the window included.
count "vorel-cli|--device|" "$(vorel-cli devices | tail -n +2 | wc -l)"
has   "vorel-cli|--device|PIC16F8" PIC16F84A PIC16F877A PIC16F88 PIC16F887
lacks "vorel-cli|--device|PIC16F8" PIC18F452 PIC16F54
has   "vorel-cli|--device|pic18f45" PIC18F452
has   "vorel-cli|--device|PIC16F84A|write|--v" --verify
count "vorel-cli|--device|PIC16F84A|write|--v" 2  # --verify and --version
has   "vorel-cli|--device|PIC16F84A|read|--" --data-out --areas --device
lacks "vorel-cli|--device|PIC16F84A|read|--" --verify --erase
has   "vorel-cli|--device|PIC16F84A|read|-" -o
has   "vorel-cli|erase|--no" --no-keep-calibration
has   "vorel-cli|write|--areas|program,c" program,config
count "vorel-cli|write|--areas|" 3
has   "vorel-cli|--port|" COM5
lacks "vorel-cli|--port|" COM6
count "vorel-cli|--port|CO" 99
has   "vorel-cli|--port|com1" COM1 COM10 COM19
has   "vorel-cli|--port|/dev/nu" /dev/null
has   "vorel-cli|--device|PIC16F84A|write|" blink.hex dir
lacks "vorel-cli|--device|PIC16F84A|write|" NOTES.txt chip.json
count "vorel-cli|--device|PIC16F84A|write|blink.hex|" 0
has   "vorel-cli|--device|PIC16F84A|write|blink.hex|--data|" blink.hex
has   "vorel-cli|--sim|=|" chip.json
lacks "vorel-cli|--sim|=|" blink.hex
has   "vorel-cli|--sim|=|ch" chip.json
has   "vorel-cli|--sim|=|chip.json|--device|PIC16F84A|" read write
has   "vorel-cli|--log|" NOTES.txt
has   "vorel-cli|ports|" link
has   "vorel-cli|ports|--" --all --force
has   "vorel-cli|ports|link|COM1" COM1 COM10
has   "vorel-cli|ports|link|COM5|/dev/nu" /dev/null
count "vorel-cli|ports|link|COM5|/dev/null|" 0

# Every command and option that --help names is offered.
help=$(vorel-cli --help)
for command in $(sed -n '/^commands:/,/^$/p' <<< "$help" | awk '/^  [a-z]/ { print $1 }' | sort -u); do
  has "vorel-cli|" "$command"
done
for option in $(grep -oE -- '(^|[ [(])--?[a-z][a-z-]*' <<< "$help" | grep -oE -- '--?[a-z][a-z-]*' | sort -u); do
  found=""
  for command in "" $_vorel_cli_commands; do
    complete_words "vorel-cli|${command:+$command|}${option:0:2}"
    [[ " ${COMPREPLY[*]} " == *" $option "* ]] && found=1 && break
  done
  [[ -n $found ]] || fail "no command line offers $option, which --help names"
done

if [[ $failures -gt 0 ]]; then
  echo "$failures completion checks failed"
  exit 1
fi
echo "bash completion: every check passed"
