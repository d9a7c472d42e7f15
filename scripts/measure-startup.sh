#!/usr/bin/env bash
# Measures the tool side by side with a bare Qt window (bench/light, built by the same build)
# on one virtual screen, RUNS times (default 5), and prints four figures with their ratios:
#   - start: from exec to the first window's first flush to the screen (the splash; the bare
#     window of the same size);
#   - memory: the resident memory 10 s after start;
#   - idle: the CPU and the wake-ups over SECONDS (default 15) with the port open, the tool's
#     opened by a click on 打开 and the focus where the tool then leaves it, against the bare
#     window polling the same port every 50 ms; and the tool's CPU over the SECONDS after
#     that, once the caret has stopped blinking;
#   - live: the CPU over SECONDS with 实时数据 sampling at 100 ms, against the same windows
#     idle with the port open.
# Each figure with its min/median/max over the runs; a ratio is of the medians. The flushes are
# read from Qt's own painting log, in a start of their own (the log costs every paint); the CPU
# from the scheduler's count of every thread.
#   scripts/measure-startup.sh [BUILD_DIR] [RUNS] [SECONDS]
# KX72_TOOL, KX72_SIM and KX72_BARE name other programs to measure (an installed kx72, or the
# build before a change).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
seconds=${3:-15}
tool=${KX72_TOOL:-$build/app/kx72}
sim=${KX72_SIM:-$build/sim/kx72sim}
bare=${KX72_BARE:-$build/bench/light/kx72_bare_window}
for p in "$tool" "$sim" "$bare"; do
  [ -x "$p" ] || { echo "no $p: build it first" >&2; exit 1; }
done
for p in xdotool xwininfo; do
  command -v "$p" >/dev/null || { echo "no $p: scripts/setup.sh x11-utils xdotool" >&2; exit 1; }
done

. scripts/common.sh
script_folder measure-startup

start_xvfb "$tmp"
link="$tmp/COM1"
start_sim "$sim" "$link" "$tmp/sim.out" --baud 9600
write_pinned_settings "$tmp/config" "$link"
# Qt stamps its log in local time; both clocks in UTC make the two comparable.
export TZ=UTC

now_ms() {  # milliseconds since midnight, UTC
  local s=${EPOCHREALTIME%.*} us=${EPOCHREALTIME#*.}
  echo $(((s % 86400) * 1000 + 10#$us / 1000))
}
ms_of_day() {  # hh:mm:ss.zzz -> milliseconds since midnight
  awk -F'[:.]' '{ print (($1 * 60 + $2) * 60 + $3) * 1000 + $4 }' <<<"$1"
}
# The CPU time (ns) and the times put on a CPU of all threads of a process.
cpu_of() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1; n += $3 } END { print ns + 0, n + 0 }'
}
# cpu_over PID SECONDS: "percent-of-a-core wake-ups-per-second" over that time.
cpu_over() {
  local a b t0 t1
  a=$(cpu_of "$1")
  t0=$EPOCHREALTIME
  sleep "$2"
  b=$(cpu_of "$1")
  t1=$EPOCHREALTIME
  awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" 'BEGIN {
    split(a, x, " "); split(b, y, " "); dt = t1 - t0
    printf "%.3f %.1f\n", (y[1] - x[1]) / dt / 1e7, (y[2] - x[2]) / dt }'
}
rss_of() { awk '/^VmRSS/ { printf "%.1f\n", $2 / 1024 }' "/proc/$1/status"; }  # MiB

# start_measured LOG PROGRAM ARGS...: starts it; sets tool_pid, and the start (ms of day just
# before the exec) in $tmp/t0. With PAINT_LOG=1 Qt's painting log is on, stamped: it tells the
# first flush, but it costs every paint, so the other figures are taken without it.
start_measured() {
  local log=$1
  shift
  (
    export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
    if [ "${PAINT_LOG:-0}" = 1 ]; then
      export QT_LOGGING_RULES="qt.widgets.painting=true"
      export QT_MESSAGE_PATTERN="%{time hh:mm:ss.zzz} %{message}"
    fi
    now_ms >"$tmp/t0"
    exec "$@"
  ) >"$log" 2>&1 &
  tool_pid=$!
}
# first_flush LOG: ms from the start to the first window's first flush ("none" after 10 s).
first_flush() {
  local line="" _
  for _ in $(seq 200); do
    line=$(grep -m1 'Flushing QRegion' "$1" || true)
    [ -n "$line" ] && break
    sleep 0.05
  done
  [ -n "$line" ] || { echo none; return; }
  echo $(($(ms_of_day "${line%% *}") - $(cat "$tmp/t0")))
}
# until_ms MS: sleeps until MS after the start.
until_ms() {
  local wait=$(($1 - ($(now_ms) - $(cat "$tmp/t0"))))
  [ "$wait" -gt 0 ] && sleep "$(awk -v w="$wait" 'BEGIN { print w / 1000 }')"
  return 0
}
holds_terminal() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q '/dev/pts/'; }

# The main window's controls' left top on the screen, from its size (709 wide, 447 high and
# the menu bar), as scripts/screenshot.sh finds it.
main_window_origin() {
  local line _
  for _ in $(seq 100); do
    line=$(xwininfo -root -tree 2>/dev/null | grep -E ' 709x4[5-9][0-9]\+' | head -n1 || true)
    if [ -n "$line" ]; then
      local at size
      at=$(awk '{print $NF}' <<<"$line")
      size=$(awk '{print $(NF-1)}' <<<"$line" | cut -d+ -f1)
      echo "$(cut -d+ -f2 <<<"$at") $(($(cut -d+ -f3 <<<"$at") + ${size#*x} - 447))"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

results="$tmp/results"
: >"$results"
printf '%-4s %-5s %8s %9s %9s %9s %9s %9s\n' run prog start_ms rss_MiB idle_% idle_wk/s \
  live_% live_wk/s
for run in $(seq "$runs"); do
  # Each program is started twice: once to time its start, with the painting log, and once
  # without it for the rest.
  PAINT_LOG=1 start_measured "$tmp/bare$run.start.log" "$bare" --poll "$link"
  b_start=$(first_flush "$tmp/bare$run.start.log")
  stop_pid "$tool_pid"
  PAINT_LOG=1 start_measured "$tmp/tool$run.start.log" "$tool"
  t_start=$(first_flush "$tmp/tool$run.start.log")
  stop_pid "$tool_pid"
  rm -rf "$tmp/data"

  # The bare window, polling the module's port from its start.
  start_measured "$tmp/bare$run.log" "$bare" --poll "$link"
  until_ms 10000
  b_rss=$(rss_of "$tool_pid")
  read -r b_cpu b_wake < <(cpu_over "$tool_pid" "$seconds")
  stop_pid "$tool_pid"
  tool_pid=""
  printf '%-4s %-5s %8s %9s %9s %9s %9s %9s\n' "$run" bare "$b_start" "$b_rss" "$b_cpu" \
    "$b_wake" - -

  # The tool: the splash, the main window, then 打开 clicked as an operator clicks it.
  start_measured "$tmp/tool$run.log" "$tool"
  until_ms 10000
  t_rss=$(rss_of "$tool_pid")
  read -r wx wy < <(main_window_origin) || fail "no main window"
  # 打开 in its frame, in twips (15 a pixel): frame 240,840, button 1440,585, 585 x 345.
  xdotool mousemove $(((240 + 1440 + 292) / 15 + wx)) $(((840 + 585 + 172) / 15 + wy)) click 1
  xdotool mousemove 1000 750
  for _ in $(seq 50); do holds_terminal "$tool_pid" && break; sleep 0.1; done
  holds_terminal "$tool_pid" || fail "the tool did not open the port"
  sleep 1
  read -r t_cpu t_wake < <(cpu_over "$tool_pid" "$seconds")
  # The caret has stopped blinking by now (5 s after the last input): the same, at rest.
  read -r r_cpu r_wake < <(cpu_over "$tool_pid" "$seconds")

  # 工具 > 实时数据: idle first, then sampling at 100 ms (the interval box has the focus, 开始
  # is two tabs on).
  xdotool key alt+t
  sleep 0.3
  xdotool key Return
  sleep 1
  read -r w_cpu w_wake < <(cpu_over "$tool_pid" "$seconds")
  xdotool key ctrl+a
  xdotool type 100
  xdotool key Tab Tab space
  sleep 1
  logs=("$tmp"/data/kx72/records/logs/*.log)
  [ -s "${logs[0]}" ] || fail "实时数据 did not start sampling"
  lines0=$(wc -l <"${logs[0]}")
  read -r l_cpu l_wake < <(cpu_over "$tool_pid" "$seconds")
  lines1=$(wc -l <"${logs[0]}")
  stop_pid "$tool_pid"
  tool_pid=""
  lines2=$(wc -l <"${logs[0]}")
  rm -rf "$tmp/data"
  printf '%-4s %-5s %8s %9s %9s %9s %9s %9s   (caret at rest %s %%; window idle %s %% %s/s; log lines %s, %s at the end)\n' \
    "$run" kx72 "$t_start" "$t_rss" "$t_cpu" "$t_wake" "$l_cpu" "$l_wake" "$r_cpu" "$w_cpu" \
    "$w_wake" $((lines1 - lines0)) "$lines2"
  echo "$b_start $b_rss $b_cpu $b_wake $t_start $t_rss $t_cpu $t_wake $w_cpu $w_wake $l_cpu $l_wake $r_cpu" \
    >>"$results"
done

# Columns of results: 1 bare start, 2 bare rss, 3 bare cpu, 4 bare wake-ups, 5 tool start,
# 6 tool rss, 7 tool idle cpu, 8 tool idle wake-ups, 9 window idle cpu, 10 its wake-ups,
# 11 live cpu, 12 live wake-ups, 13 tool idle cpu once the caret rests.
stats() {  # COLUMN -> "min median max"
  awk -v c="$1" '{ print $c }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%s %s %s\n", v[1], m, v[NR] }'
}
median() { stats "$1" | awk '{ print $2 }'; }
figure() {  # NAME UNIT REF_COLUMN TOOL_COLUMN GOAL
  local ref tool
  ref=$(stats "$3")
  tool=$(stats "$4")
  awk -v n="$1" -v u="$2" -v r="$ref" -v t="$tool" -v g="$5" 'BEGIN {
    split(r, a, " "); split(t, b, " "); ratio = a[2] > 0 ? b[2] / a[2] : 0
    printf "%-34s %-6s %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f | %5.2fx (goal <= %s)\n",
      n, u, a[1], a[2], a[3], b[1], b[2], b[3], ratio, g }'
}
echo
echo "over $runs runs, $seconds s each           reference: min   median      max |     kx72: min   median      max | ratio"
figure "start: exec to first window" ms 1 5 1.3
figure "idle CPU, port open" "%" 3 7 1.1
figure "idle wake-ups, port open" "/s" 4 8 -
figure "  idle CPU, the caret at rest" "%" 3 13 -
figure "resident memory at 10 s" MiB 2 6 1.4
figure "live readings at 100 ms (CPU)" "%" 9 11 2
figure "live readings wake-ups" "/s" 10 12 -
echo "(references: the bare window; for idle, it polls the port every 50 ms; for live, the tool"
echo " with 实时数据 open and idle.)"
