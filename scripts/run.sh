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

scripts/setup.sh
scripts/build.sh build
exec build/app/kx72
