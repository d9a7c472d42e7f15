#!/usr/bin/env bash
# The README's picture of a calibration record, made by the real programs against a simulated
# KX72-P whose channel 1 sits in a dry block:
#   docs/calibration-record.png  the PDF page of a three-point check of channel 1, filed by
#                                `kx72ctl check` after `kx72ctl trim` set its offset, both
#                                against the reference instrument TH-01
#
#   scripts/calibration-pictures.sh [BUILD_DIR]      (default: build; JOBS=N limits the build)
#
# The sensor reads 0.4 °C low: the simulated module's channel reads the block's temperature
# minus 0.4, and its control FIFO moves the block from point to point. Every process it starts
# is stopped by its own id; its data folder, settings and records live in one temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

scripts/setup.sh poppler-utils
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target kx72ctl kx72sim

. scripts/common.sh
script_folder calibration-pictures

# The program's own language, and settings, data and records of the script's own.
export LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
ctl="$build/cli/kx72ctl"
link="$tmp/ttyKX72" block="$tmp/block" records="$tmp/data/kx72/records"

# The register: a reference thermometer in the block, valid for a year from today.
mkdir -p "$tmp/data/kx72"
cat >"$tmp/data/kx72/references.ini" <<INI
[TH-01]
description = Pt100 thermometer
certificate = CAL-2026-0412
uncertainty = 0.03
valid_until = $(date -d '+1 year' +%F)
kind = dry block with reference probe
INI

# move_block DEGREES: the block goes to DEGREES; the channel reads 0.4 less, and follows with a
# time constant of 3 s.
move_block() {
  printf 'ch1 %s 3\n' "$(awk -v t="$1" 'BEGIN { printf "%.1f", t - 0.4 }')" >"$block"
}

# wait_for TEXT FILE SECONDS: until FILE holds TEXT, while the check runs.
wait_for() {
  local _
  for _ in $(seq $(($3 * 5))); do
    grep -qF -- "$1" "$2" 2>/dev/null && return 0
    kill -0 "$tool_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

start_sim "$build/sim/kx72sim" "$link" "$tmp/sim.out" --baud 9600 --ch1 24.6 --ch2 24.8 \
  --control "$block" || fail "no simulated module"

# The trim at the block's 25.0 °C: the offset becomes 0.4.
"$ctl" --port "$link" --json trim ch1=25.0 --instrument TH-01 --serial 2417-0032 \
  --operator 王工 --tag A-0017 >"$tmp/trim.out" 2>&1 || fail "kx72ctl trim did not pass"

# The check at 0, 50 and 100 °C, the reference thermometer's readings given: each point is
# taken once the channel has settled near it, and the block is moved on when the check has
# gone on to the next point.
move_block 0
"$ctl" --port "$link" --json check ch1 --at 0,50,100 --references 0.02,49.97,100.05 \
  --instrument TH-01 --serial 2417-0032 --operator 王工 --tag A-0017 \
  >"$tmp/check.json" 2>"$tmp/check.out" &
tool_pid=$!
wait_for "点 2/3" "$tmp/check.out" 300 || fail "the check did not come to its second point"
move_block 50
wait_for "点 3/3" "$tmp/check.out" 300 || fail "the check did not come to its third point"
move_block 100
status=0
wait "$tool_pid" || status=$?
tool_pid=""
[ "$status" -eq 0 ] || fail "kx72ctl check exited $status: $(cat "$tmp/check.json")"
stop_pid "$sim_pid"
sim_pid=""

json=$(sed -n 's/.*"record":"\([^"]*\)".*/\1/p' "$tmp/check.json")
[ -f "$json" ] || fail "kx72ctl check filed no record JSON"
"$ctl" report "$json" --pdf "$tmp/check.pdf" >"$tmp/report.out" 2>&1 ||
  fail "no PDF of the check"
mkdir -p docs
scripts/record-pdf-picture.sh docs/calibration-record.png "$tmp/check.pdf" >/dev/null ||
  fail "the PDF could not be drawn"
echo "wrote docs/calibration-record.png (from $(basename "$json"))"
