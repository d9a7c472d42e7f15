#!/usr/bin/env bash
# Builds the tool and starts it against the machine's real serial ports and the user's own
# settings.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display: \$DISPLAY and \$WAYLAND_DISPLAY are both empty." >&2
  echo "     The tool is a desktop program; run this from a desktop session (or ssh -X)." >&2
  exit 1
fi

# No adapter plugged in and no port pinned: the simulated module stands in, so the tool is never
# started with nothing to talk to. (On-board ttyS ports are left out of this test: the kernel
# makes them whether or not a line is attached.)
ini="${XDG_CONFIG_HOME:-$HOME/.config}/kx72/kx72.ini"
shopt -s nullglob
adapters=(/dev/ttyUSB* /dev/ttyACM*)
shopt -u nullglob
if [ ${#adapters[@]} -eq 0 ] && ! { [ -f "$ini" ] && grep -q '^\[Ports\]' "$ini"; }; then
  echo "run: no USB or ACM serial adapter found and no port pinned in $ini;"
  echo "     starting with the simulated module instead (scripts/demo.sh)."
  exec bash scripts/demo.sh
fi

scripts/setup.sh
scripts/build.sh build
exec build/app/kx72
