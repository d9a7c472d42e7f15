#!/usr/bin/env bash
# Takes docs/screenshot.png of the real tool on a virtual screen: Xvfb, a simulated KX72-P on
# a pseudo-terminal as COM1, the port opened and the read buttons clicked, so the picture shows
# readings that really came back over the line. The picture is the window alone.
#   scripts/screenshot.sh [BUILD_DIR] [OUTPUT] [LANGUAGE]
# (defaults: build, docs/screenshot.png, zh_CN; LANGUAGE en gives the English window.)
# Every process it starts is stopped by its own id; all it makes lives in one temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/screenshot.png}
language=${3:-zh_CN}

# Beyond the build: xwininfo, import, xdotool.
scripts/setup.sh x11-utils imagemagick xdotool
scripts/build.sh "$build"

. scripts/common.sh
script_folder screenshot

start_xvfb "$tmp" || fail "no virtual screen"
link="$tmp/COM1"
start_sim "$build/sim/kx72sim" "$link" "$tmp/sim.out" --baud 9600 || fail "no simulated module"
write_pinned_settings "$tmp/config" "$link" "$language"

XDG_CONFIG_HOME="$tmp/config" "$build/app/kx72" >"$tmp/tool.out" 2>&1 &
tool_pid=$!

# The main window is 709 wide (447 high and the menu bar), the splash 801 x 712. Wait until
# the first is up and the second has gone (about 2 s after start).
main_at=""
main_id=""
for _ in $(seq 300); do
  kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended before its main window was up"
  tree=$(xwininfo -root -tree 2>/dev/null || true)
  if ! grep -q ' 801x712+' <<<"$tree"; then
    line=$(grep -E ' 709x4[5-9][0-9]\+' <<<"$tree" | head -n1 || true)
    main_at=$(awk '{print $NF}' <<<"$line")
    main_id=$(awk '{print $1}' <<<"$line")
    [ -n "$main_at" ] && break
  fi
  sleep 0.1
done
[ -n "$main_at" ] || fail "no main window within 30 s"
# "+X+Y" of the window on the screen.
wx=$(cut -d+ -f2 <<<"$main_at")
wy=$(cut -d+ -f3 <<<"$main_at")
# The controls sit under the menu bar: the window's height beyond the 447 of its controls.
height=$(awk '{print $(NF-1)}' <<<"$line" | cut -d+ -f1 | cut -dx -f2)
wy=$((wy + height - 447))
echo "main window at $wx,$wy (controls) on $DISPLAY"

# Centre of a control, from its frame's and its own position in twips (15 twips a pixel).
click() {  # click FRAME_LEFT FRAME_TOP LEFT TOP WIDTH HEIGHT
  local x=$(((($1 + $3) + $5 / 2) / 15 + wx)) y=$(((($2 + $4) + $6 / 2) / 15 + wy))
  xdotool mousemove "$x" "$y" click 1
  sleep 1.2  # the reply comes after the 300 ms reply delay; one request at a time
}
click 240 840 1440 585 585 345     # 打开 (open COM1 at 9600)
click 270 2160 675 1260 1665 375   # 读取所有: both channel temperatures
click 3600 2160 1620 1260 1395 375 # 读取所有: both offsets
click 6840 2115 1620 1260 1395 375 # 读取所有: both sensor types
click 270 3960 2160 360 855 375    # 读取: station address
click 3600 3960 2280 360 735 375   # 读取: module baud rate
click 6840 3960 2160 360 855 375   # 读取: module temperature
xdotool mousemove 1000 750          # out of the way

kill -0 "$tool_pid" 2>/dev/null || fail "the tool ended while being clicked"
mkdir -p "$(dirname "$out")"
# The window alone, menu bar and all, without the screen around it.
import -window "$main_id" "$out"
echo "wrote $out"
