#!/usr/bin/env bash
# Tries the tool without hardware: a simulated KX72-P on a pseudo-terminal stands in as COM1,
# with settings kept in a private folder, so the operator's own settings are left alone.
# Everything it makes lives in one temporary folder, removed when the tool closes.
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
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

link="$tmp/COM1"
start_sim build/sim/kx72sim "$link" "$tmp/sim.out" --baud 9600 || exit 1
# COM1 is the simulated module; its rate, 9600, is chosen already.
write_pinned_settings "$tmp/config" "$link"

cat <<EOF
A simulated KX72-P answers on COM1 at 9600 bit/s (station address 1, channels 25.3 and 24.8 °C).
Click 打开 (open), then any 读取 (read) button. With the port closed, 自动查找 (search) finds it too.
Close the window to end the demo.
EOF
XDG_CONFIG_HOME="$tmp/config" build/app/kx72
