#!/usr/bin/env bash
# Redraws the program's pictures into app/assets/ (splash[-en][@2x].png, icon-N.png):
#   draw-assets.sh [BUILD_DIR]
# The PNGs are committed; run this only after changing scripts/draw-assets.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cmake -S . -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --target kx72_draw_assets
QT_QPA_PLATFORM=offscreen "$dir/app/kx72_draw_assets" app/assets
ls -l app/assets
