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

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx72-demo.XXXXXX")
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

link="$tmp/COM1"
build/sim/kx72sim --link "$link" --baud 9600 >"$tmp/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  [ -e "$link" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "demo: the simulated module did not start:" >&2
    cat "$tmp/sim.out" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -e "$link" ]; then
  echo "demo: the simulated module made no pseudo-terminal within 10 s" >&2
  exit 1
fi

# COM1 is the simulated module; its rate, 9600, is chosen already (position 5 of the list).
mkdir -p "$tmp/config/kx72"
cat >"$tmp/config/kx72/kx72.ini" <<EOF
[Config]
ComPort=0
Baudrate=5

[Ports]
COM1=$link
EOF

cat <<EOF
A simulated KX72-P answers on COM1 at 9600 bit/s (station address 1, channels 25.3 and 24.8 °C).
Click 打开 (open), then any 读取 (read) button. With the port closed, 自动查找 (search) finds it too.
Close the window to end the demo.
EOF
XDG_CONFIG_HOME="$tmp/config" build/app/kx72
