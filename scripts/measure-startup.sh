#!/usr/bin/env bash
# Measures the start of the real tool on a virtual screen, RUNS times (default 5):
#   - from process start to the splash's first complete flush to the screen,
#   - to the main window's first flush,
#   - the resident memory 3 s after start (main window up, ports listed) and its peak.
# The flushes are read from Qt's own painting log, stamped with the wall clock, against the
# wall clock taken just before the process was started.
#   scripts/measure-startup.sh [BUILD_DIR] [RUNS]
# KX72_TOOL and KX72_SIM name other programs to measure (an installed kx72, for instance).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
tool=${KX72_TOOL:-$build/app/kx72}
sim=${KX72_SIM:-$build/sim/kx72sim}
[ -x "$tool" ] || { echo "no $tool: build it first" >&2; exit 1; }
[ -x "$sim" ] || { echo "no $sim: build it first" >&2; exit 1; }

. scripts/common.sh
script_folder measure-startup

start_xvfb "$tmp"
link="$tmp/COM1"
start_sim "$sim" "$link" "$tmp/sim.out"
write_pinned_settings "$tmp/config" "$link"

ms_of_day() {  # hh:mm:ss.zzz -> milliseconds since midnight
  awk -F'[:.]' '{ print (($1 * 60 + $2) * 60 + $3) * 1000 + $4 }' <<<"$1"
}

printf '%-4s %12s %12s %12s %12s\n' run splash_ms main_ms rss_3s_kB peak_kB
for run in $(seq "$runs"); do
  log="$tmp/run$run.log"
  (
    date +%H:%M:%S.%3N >"$tmp/t0"
    exec env XDG_CONFIG_HOME="$tmp/config" QT_LOGGING_RULES="qt.widgets.painting=true" \
      QT_MESSAGE_PATTERN="%{time hh:mm:ss.zzz} %{message}" "$tool"
  ) >"$log" 2>&1 &
  tool_pid=$!
  sleep 3
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$tool_pid/status")
  peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$tool_pid/status")
  stop_pid "$tool_pid"
  tool_pid=""
  t0=$(ms_of_day "$(cat "$tmp/t0")")
  splash=$(grep -m1 'Flushing QRegion(0,0 801x712) of kx72::frmSplash' "$log" | cut -d' ' -f1)
  main=$(grep -m1 -E 'Flushing QRegion\(0,0 709x4[5-9][0-9]\) of kx72::frmMain' "$log" | cut -d' ' -f1)
  [ -n "$splash" ] && splash=$(($(ms_of_day "$splash") - t0)) || splash=none
  [ -n "$main" ] && main=$(($(ms_of_day "$main") - t0)) || main=none
  printf '%-4s %12s %12s %12s %12s\n' "$run" "$splash" "$main" "$rss" "$peak"
done
