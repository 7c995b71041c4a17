#!/usr/bin/env bash
# The programs as packagers, scripts and CI jobs use them: --version, output into a full disk,
# progress in a log and on a dumb terminal, a port that is no serial port, and vorel without
# a display.
#   programs-test.sh VERSION VOREL_CLI ZENTRIX_SIM [VOREL]
set -u
export VOREL_LANG=en  # the messages it looks for
[[ -w /dev/full ]] || { echo "SKIP: no /dev/full"; exit 77; }
version=$1
cli=$2
sim=$3
gui=${4-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[[ $("$cli" --version) == "vorel-cli $version" ]] || fail "vorel-cli --version: $("$cli" --version)"
[[ $("$sim" --version) == "zentrix-sim $version" ]] || fail "zentrix-sim --version: $("$sim" --version)"
[[ -z $gui || $("$gui" --version) == "vorel $version" ]] || fail "vorel --version: $("$gui" --version)"

# expect_full STATUS COMMAND...: standard output on /dev/full ends with STATUS and the reason.
expect_full() {
  local want=$1 err status
  shift
  err=$("$@" 2>&1 >/dev/full)
  status=$?
  [[ $status -eq $want ]] || fail "$* >/dev/full exits $status, not $want"
  [[ $err == *"cannot write standard output: No space left on device"* ]] || fail "$* >/dev/full says: $err"
}
expect_full 4 "$cli" devices
expect_full 4 "$cli" --help
expect_full 4 "$cli" --sim version
expect_full 4 "$cli" --sim --device PIC16F84A identify
expect_full 4 "$cli" --sim --device PIC16F84A blank-check
expect_full 4 "$cli" --sim --device PIC16F84A erase
expect_full 1 "$sim" --list
[[ -z $gui ]] || expect_full 1 "$gui" --help

# A log gets whole lines, and no cursor codes.
"$cli" --sim --device PIC16F877A read -o "$work/chip.hex" 2>"$work/log" || fail "read into a file: $(cat "$work/log")"
grep -qx 'Reading program memory\.\.\. 0%' "$work/log" || fail "no progress line in the log: $(cat "$work/log")"
grep -q $'\e' "$work/log" && fail "cursor codes in the log"

# A dumb terminal gets the same lines; a capable one the bar (script(1) gives them a terminal).
if command -v script >/dev/null; then
  run_on_terminal() {
    TERM=$1 script -qec "'$cli' --sim --device PIC16F877A read -o '$work/chip.hex'" /dev/null
  }
  dumb=$(run_on_terminal dumb)
  [[ $dumb == *'Reading program memory... 0%'* ]] || fail "no progress line on a dumb terminal: $dumb"
  [[ $dumb == *$'\e'* ]] && fail "cursor codes on a dumb terminal"
  [[ $(run_on_terminal xterm) == *$'\e[K'* ]] || fail "no bar on a terminal that can draw it"
fi

# A path that is no serial port says why.
said=$("$cli" --port /dev/null version 2>&1)
status=$?
[[ $status -eq 5 ]] || fail "--port /dev/null exits $status, not 5"
[[ $said == *"/dev/null"*"not a terminal"* ]] || fail "--port /dev/null says: $said"

if [[ -n $gui ]]; then
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$gui" --sim 2>&1)
  status=$?
  [[ $status -eq 1 ]] || fail "vorel --sim without a display exits $status, not 1"
  [[ $said == "vorel: no display"* && $(wc -l <<<"$said") -eq 1 ]] || fail "vorel without a display says: $said"
fi

if [[ $failures -gt 0 ]]; then
  echo "$failures program checks failed"
  exit 1
fi
echo "programs: every check passed"
