#!/usr/bin/env bash
# udev-rule-check-test.sh WORK_DIR: check-udev-rule.sh takes a well-formed rules file and
# refuses each kind of broken line, naming the line and what is wrong with it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$1
rm -rf "$work"; mkdir -p "$work"

fail=0
problem() { echo "FAIL: $*"; fail=1; }

good=$work/good.rules
cat >"$good" <<'EOF'
# a comment
   # an indented comment

ACTION=="remove", GOTO="end"
SUBSYSTEMS=="usb", ATTRS{idVendor}=="0403", ENV{ID_MM_DEVICE_IGNORE}="1"
KERNEL=="ttyUSB[0-9]*",SYMLINK+="bench%n", TAG+="uaccess"
ACTION=="add", DRIVERS=="ftdi_sio", TEST=="device/latency_timer", ATTR{device/latency_timer}="1"
ENV{X}!="a \"quoted\" word", RUN+="/bin/true"
LABEL="end"
EOF
out=$(bash "$here/check-udev-rule.sh" "$good" 2>&1) || problem "a good file is refused: $out"

# bad LINE EXPECTED: a file of that one line (after a good first line) is refused on line 2
# with a message that holds EXPECTED.
bad() {
  local file=$work/bad.rules out status=0
  printf '%s\n%s\n' '# first line' "$1" >"$file"
  out=$(bash "$here/check-udev-rule.sh" "$file" 2>&1) || status=$?
  if [ $status -ne 1 ]; then
    problem "exit status $status, not 1, for: $1"
  elif ! grep -qF -- "bad.rules:2: $2" <<<"$out"; then
    problem "for: $1: expected 'bad.rules:2: $2', got: $out"
  fi
}
bad 'KERNEL=="ttyUSB0" ENV{A}="1"' 'pairs not separated by a comma'
bad 'KERNEL=="ttyUSB0"; ENV{A}="1"' 'pairs not separated by a comma'
bad 'KERNEL=="ttyUSB0", ENV{A}="1",' 'a comma at the end'
bad 'KERNEL=="ttyUSB0", ENV{A}="1' 'not a KEY op "value" pair'
bad 'KERNEL==ttyUSB0, ENV{A}="1"' 'not a KEY op "value" pair'
bad 'kernel=="ttyUSB0", ENV{A}="1"' 'not a KEY op "value" pair'
bad 'KERNEL=="ttyUSB0", ENV{A}=>"1"' 'not a KEY op "value" pair'
bad 'VENDOR=="0403", ENV{A}="1"' 'unknown key VENDOR'
bad 'ACTION="add", ENV{A}="1"' 'ACTION is a match'
bad 'KERNEL=="ttyUSB0", RUN=="/bin/true"' 'RUN takes no =='
bad 'ATTRS=="0403", ENV{A}="1"' 'ATTRS needs an attribute in braces'
bad 'KERNEL{x}=="ttyUSB0", ENV{A}="1"' 'KERNEL takes no attribute'
bad 'KERNEL=="ttyUSB0", SUBSYSTEM=="tty"' 'a rule that assigns nothing'
bad 'KERNEL=="ttyUSB0", \' 'a line continued with a backslash'
bad 'LABEL+="end"' 'LABEL takes =, not +='
bad 'GOTO="nowhere"' 'GOTO "nowhere" has no LABEL'

[ $fail -eq 0 ] && echo "check-udev-rule.sh takes a good file and refuses 16 broken lines"
exit $fail
