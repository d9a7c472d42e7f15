#!/usr/bin/env bash
# Tries the tool without hardware: a simulated KX72-P on a pseudo-terminal stands in as COM1,
# with settings kept in a private folder, so the operator's own settings are left alone.
# Everything it makes (settings, records, logs, CSV files) lives in one temporary folder,
# removed when the tool closes; KEEP=1 (make demo KEEP=1) keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display: \$DISPLAY and \$WAYLAND_DISPLAY are both empty." >&2
  echo "      The tool is a desktop program; run this from a desktop session (or ssh -X)." >&2
  echo "      Without a display, scripts/screenshot.sh runs it on a virtual screen." >&2
  exit 1
fi

scripts/setup.sh
scripts/build.sh build

. scripts/common.sh
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx72-demo.XXXXXX")
sim_pid=""
cleanup() {
  stop_pid "$sim_pid"
  if [ "${KEEP:-0}" = 1 ]; then
    echo "The demo's records, logs and settings are kept in $tmp"
  else
    echo "The demo's records, logs and settings were in $tmp (removed; KEEP=1 keeps them)"
    rm -rf "$tmp"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

link="$tmp/COM1"
# Channel 1 warms up from 23 towards 25.4 °C (a time constant of 50 s, settled within some four
# minutes), so that the live readings and the offset trim have something to show at once.
start_sim build/sim/kx72sim "$link" "$tmp/sim.out" --baud 9600 --drift1 23:25.4:50:0.02 || exit 1
# COM1 is the simulated module; its rate, 9600, is chosen already.
write_pinned_settings "$tmp/config" "$link"

cat <<EOF
A simulated KX72-P answers on COM1 at 9600 bit/s (station address 1; channel 1 warms up from 23
towards 25.4 °C over a few minutes, channel 2 reads 24.8 °C).
Click 打开 (open), then any 读取 (read) button. With the port closed, 自动查找 (search) finds it too.
工具 (Tools) holds the live readings, the offset trim (try channel 1 against 25.4 °C) and the series.
Records, logs and CSV files go to $tmp/data/kx72.
Close the window to end the demo.
EOF
XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_STATE_HOME="$tmp/state" build/app/kx72
