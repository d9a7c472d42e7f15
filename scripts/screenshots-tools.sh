#!/usr/bin/env bash
# Pictures for the README, made by the real programs against a simulated KX72-P:
#   docs/record-report.png  the PDF page of the record that `kx72ctl apply` filed for a module
#   docs/live-readings.png  the tool's window 实时数据 on a virtual screen, cropped to it
#   docs/trim-wizard.png    偏移校准 at its result, channel 1 trimmed against 25.0 °C with TH-01
#   docs/series-dialog.png  批量调试 with a profile and a module read as found
#   docs/records-dialog.png 调试记录 over records that kx72ctl filed, a drifting module chosen
#   docs/instruments-dialog.png  参考仪器 with a register of two instruments, one expired
#
#   scripts/screenshots-tools.sh [BUILD_DIR [PICTURE...]]
#     BUILD_DIR defaults to build (JOBS=N limits the build); PICTURE names the pictures to make
#     (record_report live_readings trim_wizard series_dialog records_dialog instruments_dialog),
#     all of them when none is named.
#
# Every process it starts is stopped by its own id; all it makes lives in one temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pictures=(record_report live_readings trim_wizard series_dialog records_dialog instruments_dialog)
if [ $# -gt 1 ]; then
  for picture in "${@:2}"; do
    [[ " ${pictures[*]} " == *" $picture "* ]] || {
      echo "screenshots-tools: no picture $picture (pictures: ${pictures[*]})" >&2
      exit 2
    }
  done
  pictures=("${@:2}")
fi

# Beyond the build: xwininfo, import, xdotool, pdftoppm, faketime.
scripts/setup.sh x11-utils imagemagick xdotool poppler-utils faketime
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target kx72 kx72ctl kx72sim

. scripts/common.sh
script_folder screenshots-tools

# ---- docs/record-report.png ----------------------------------------------------------------
# A module at address 3, 9600 bit/s, PT100 on both channels, channel 1 reading 0.4 low; the
# profile sets it up for a line and trims channel 1 against a 25.0 °C reference.
record_report() {
  local link="$tmp/ttyKX72" records="$tmp/records"
  stop_pid "$sim_pid"
  start_sim "$build/sim/kx72sim" "$link" "$tmp/sim-record.out" \
    --address 3 --ch1 24.6 --ch2 24.8 --ntc 31.5 || fail "no simulated module"
  cat >"$tmp/line3.ini" <<'INI'
; line 3: PT1000 on channel 1, address 20 at 19200 bit/s
[profile]
address = 20
baud = 19200
type1 = PT1000
offset2 = -0.2
reference1 = 25.0
tolerance = 0.2
INI
  # The trim waits for two settled readings of 10 s each.
  "$build/cli/kx72ctl" --port "$link" --json apply "$tmp/line3.ini" --operator 王工 \
    --tag A-0017 --record "$records/records.csv" >"$tmp/apply.out" 2>&1 ||
    fail "kx72ctl apply did not pass"
  stop_pid "$sim_pid"
  sim_pid=""

  local json
  json=$(find "$records" -name '*.json' | head -n1)
  [ -n "$json" ] || fail "kx72ctl filed no record JSON"
  "$build/cli/kx72ctl" report "$json" --pdf "$tmp/record.pdf" >"$tmp/report.out" 2>&1 ||
    fail "no PDF of the record: $(cat "$tmp/report.out")"
  pdftoppm -png -r 96 -singlefile "$tmp/record.pdf" "$tmp/record-report"
  mkdir -p docs
  cp "$tmp/record-report.png" docs/record-report.png
  echo "wrote docs/record-report.png (from $(basename "$json"))"
}

# ---- docs/live-readings.png ----------------------------------------------------------------
# The window 实时数据 of the tool's menu 工具, opened with the port open on the simulated
# module. Until the tool has that window, this says it was skipped and ends without error.

# wait_window REGEX SECONDS: prints the id of the first visible window whose name matches.
wait_window() {
  local _ id
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$tool_pid" 2>/dev/null || return 1
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# start_tool DATA_HOME: the tool on the virtual screen with settings of its own (COM1 pinned to
# where start_window puts the simulated module) and DATA_HOME as its data folder, no port open;
# sets main (the main window's id), wx, wy and bar.
start_tool() {
  [ -n "$xvfb_pid" ] || start_xvfb "$tmp" || fail "no virtual screen"
  stop_pid "$tool_pid"
  tool_pid=""
  write_pinned_settings "$tmp/config" "$tmp/COM1"
  XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$1" "$build/app/kx72" >"$tmp/tool.out" 2>&1 &
  tool_pid=$!
  main=$(wait_window '^KX72 调试软件' 30) || fail "no main window within 30 s"
  local geometry height
  geometry=$(xwininfo -id "$main")
  wx=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geometry")
  wy=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geometry")
  height=$(awk '/Height:/ {print $NF}' <<<"$geometry")
  # The form (447 pixels high) sits below the menu bar.
  bar=$((height - 447))
}

# start_window SIM_OPTIONS...: the simulated module on COM1, the tool as start_tool starts it
# with its data in tmp/data, and COM1 opened.
start_window() {
  local link="$tmp/COM1"
  [ -n "$xvfb_pid" ] || start_xvfb "$tmp" || fail "no virtual screen"
  stop_pid "$tool_pid"
  tool_pid=""
  stop_pid "$sim_pid"
  start_sim "$build/sim/kx72sim" "$link" "$tmp/sim-window.out" --baud 9600 "$@" ||
    fail "no simulated module"
  start_tool "$tmp/data"
  # 打开: the port button of Frame1, from their positions in twips (15 twips a pixel).
  xdotool mousemove $(((240 + 1440 + 585 / 2) / 15 + wx)) $(((840 + 585 + 345 / 2) / 15 + wy + bar)) click 1
  sleep 1
}

# open_tool N: the Nth entry of the menu 工具, from the keyboard.
open_tool() {
  xdotool mousemove $((wx + 25)) $((wy + bar / 2)) click 1
  sleep 0.5
  local _
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
}

# The first page filled as a technician does: the reference, TH-01 from the register, the
# serial, operator and tag; then the result, judged with the instrument's TUR and the rule.
trim_wizard() {
  local out=docs/trim-wizard.png
  write_register "$tmp/data"
  start_window --ch1 24.6
  open_tool 2
  local wizard
  wizard=$(wait_window '^偏移校准' 10) || fail "no window 偏移校准"
  sleep 0.5
  # The reference has the focus; the instrument list comes next, then the tolerance, the rule,
  # the serial, the operator and the tag.
  xdotool type --window "$wizard" "25.0"
  xdotool key --window "$wizard" Tab Down Tab Tab Tab Tab
  xdotool type --window "$wizard" "王工"
  xdotool key --window "$wizard" Tab
  xdotool type --window "$wizard" "A-0017"
  xdotool key --window "$wizard" shift+Tab shift+Tab
  xdotool type --window "$wizard" "SN-2417-0032"
  # Enter in the serial starts. The default hold is 10 s; then 写入 has the focus.
  xdotool key --window "$wizard" Return
  sleep 14
  kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended during the trim"
  xdotool key --window "$wizard" space
  # The offset read back, and a second settled reading.
  sleep 14
  kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended during the trim"
  import -window "$(printf '0x%x' "$wizard")" "$out"
  echo "wrote $out"
}

series_dialog() {
  local out=docs/series-dialog.png
  cat >"$tmp/line3.ini" <<'INI'
; line 3: PT1000 on channel 1, addresses from 20, 19200 bit/s
[profile]
address = 20
address_step = 1
baud = 19200
type1 = PT1000
offset2 = -0.2
INI
  mkdir -p "$tmp/config/kx72"
  start_window --address 3 --ch1 24.6
  # The dialog opens the profile it had last, and 下一台 has the focus once it is ready.
  cat >>"$tmp/config/kx72/kx72.ini" <<INI
[Series]
Profile=$tmp/line3.ini
Operator=王工
TagTemplate=L3-{n}
INI
  open_tool 3
  local series
  series=$(wait_window '^批量调试' 10) || fail "no window 批量调试"
  sleep 1
  xdotool key --window "$series" space
  sleep 2
  kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended with its window 批量调试 open"
  import -window "$(printf '0x%x' "$series")" "$out"
  echo "wrote $out"
}

live_readings() {
  local out=docs/live-readings.png link="$tmp/COM1"
  [ -n "$xvfb_pid" ] || start_xvfb "$tmp" || fail "no virtual screen"
  stop_pid "$tool_pid"
  tool_pid=""
  stop_pid "$sim_pid"
  start_sim "$build/sim/kx72sim" "$link" "$tmp/sim-live.out" --baud 9600 \
    --drift1 21.0:25.0:20:0.05 --drift2 24.8:24.8:1:0.05 || fail "no simulated module"
  write_pinned_settings "$tmp/config" "$link"
  XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" "$build/app/kx72" \
    >"$tmp/tool.out" 2>&1 &
  tool_pid=$!

  local main
  main=$(wait_window '^KX72 调试软件' 30) || fail "no main window within 30 s"
  # The splash goes about 2 s after the start; the main window is placed by then.
  local geometry wx wy height
  geometry=$(xwininfo -id "$main")
  wx=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geometry")
  wy=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geometry")
  height=$(awk '/Height:/ {print $NF}' <<<"$geometry")
  # The form (447 pixels high) sits below the menu bar.
  local bar=$((height - 447))

  # 打开: the port button of Frame1, from their positions in twips (15 twips a pixel).
  xdotool mousemove $(((240 + 1440 + 585 / 2) / 15 + wx)) $(((840 + 585 + 345 / 2) / 15 + wy + bar)) click 1
  sleep 1
  # 工具 -> 实时数据…, the menu's first entry.
  xdotool mousemove $((wx + 25)) $((wy + bar / 2)) click 1
  sleep 0.5
  xdotool mousemove $((wx + 60)) $((wy + bar + 14)) click 1

  local live
  if ! live=$(wait_window '^实时数据' 10); then
    kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended while its menu was clicked"
    echo "live readings: skipped, the tool has no window 实时数据 yet ($out left as it was)"
    return 0
  fi
  sleep 1
  # 开始, at the top right of the window: the readings and the trend start.
  xdotool mousemove --window "$live" 525 23 click 1
  sleep 12  # let the window gather some samples of the warming channel
  kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended with its window 实时数据 open"
  mkdir -p docs
  import -window "$(printf '0x%x' "$live")" "$out"
  echo "wrote $out"
}

# ---- docs/records-dialog.png and docs/instruments-dialog.png --------------------------------
# Two windows of 工具 that need no port: the tool starts with no module.

# write_register DATA_HOME [expired]: the register of reference instruments in DATA_HOME with
# TH-01, valid for a year from today; with expired also OLD-3, whose calibration ran out three
# months ago. Dates from today, so that the pictures can be made again next year.
write_register() {
  mkdir -p "$1/kx72"
  cat >"$1/kx72/references.ini" <<INI
[TH-01]
description = Pt100 reference thermometer
certificate = K-2026-0412
uncertainty = 0.03
valid_until = $(date -d '+1 year' +%F)
kind = dry block
INI
  [ "${2:-}" = expired ] || return 0
  cat >>"$1/kx72/references.ini" <<INI

[OLD-3]
description = Pt100 thermometer, spare
certificate = K-2024-0187
uncertainty = 0.05
valid_until = $(date -d '-3 months' +%F)
kind = liquid bath
INI
}

# file_trim DATA_HOME WHEN CH1 SERIAL TAG: kx72ctl trims channel 1 of a simulated module of its
# own, reading CH1, against 25.0 °C with TH-01 and files the record into DATA_HOME's records
# folder, its clock set to WHEN (as date -d reads it; a module's history spans weeks, not the
# seconds this takes). A hold of 0.5 s (one sampling interval, two samples) settles as fast as
# any hold kx72ctl takes; one below 0.0005 s would settle on a single sample.
file_trim() {
  local link="$tmp/ttyTrim"
  stop_pid "$sim_pid"
  start_sim "$build/sim/kx72sim" "$link" "$tmp/sim-trim.out" --ch1 "$3" ||
    fail "no simulated module"
  XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$1" faketime "$(date -d "$2" '+%F %T')" \
    "$build/cli/kx72ctl" --port "$link" trim ch1=25.0 --hold 0.5 --band 0.2 --tolerance 0.2 \
    --instrument TH-01 --serial "$4" --tag "$5" --operator 王工 >"$tmp/trim.out" 2>&1 ||
    fail "kx72ctl trim of $4 at $3 did not pass"
  stop_pid "$sim_pid"
  sim_pid=""
}

records_dialog() {
  local out=docs/records-dialog.png data="$tmp/records-data"
  write_register "$data"
  # SN-2417-0032 found 0.1 low, then 0.1 high, then 0.4 low: 0.3 more than the record before,
  # beyond half its tolerance, so the last one drifts. Between them a module of another line.
  file_trim "$data" "-97 days 08:40" 24.9 SN-2417-0032 A-0017
  file_trim "$data" "-64 days 14:05" 25.2 SN-2417-0041 A-0018
  file_trim "$data" "-41 days 10:20" 25.1 SN-2417-0032 A-0017
  file_trim "$data" "-3 days 09:15" 24.6 SN-2417-0032 A-0017
  start_tool "$data"
  open_tool 5
  local records
  records=$(wait_window '^调试记录' 10) || fail "no window 调试记录"
  sleep 1
  # The filter has the focus; Tab makes the newest row (the drifting one) the table's current
  # row, and space chooses it: the plot below shows its module.
  xdotool key --window "$records" Tab
  xdotool key --window "$records" space
  sleep 1
  kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended with its window 调试记录 open"
  import -window "$(printf '0x%x' "$records")" "$out"
  echo "wrote $out"
}

instruments_dialog() {
  local out=docs/instruments-dialog.png data="$tmp/instruments-data"
  write_register "$data" expired
  start_tool "$data"
  open_tool 4
  local instruments
  instruments=$(wait_window '^参考仪器' 10) || fail "no window 参考仪器"
  sleep 1
  kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended with its window 参考仪器 open"
  import -window "$(printf '0x%x' "$instruments")" "$out"
  echo "wrote $out"
}

for picture in "${pictures[@]}"; do "$picture"; done
