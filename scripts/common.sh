# Pieces the scripts share: sourced, not run. Every process started here is stopped by its
# own id (stop_pid); the callers keep the ids and stop them in their EXIT traps.

# script_folder NAME: a temporary folder for a script's own files in tmp, and an EXIT trap that
# stops the screen, the module and the tool it started (xvfb_pid, sim_pid, tool_pid) by their
# ids and removes the folder. fail MESSAGE then says NAME: MESSAGE, with what they wrote.
script_folder() {
  script_name=$1
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx72-$1.XXXXXX")
  xvfb_pid="" sim_pid="" tool_pid=""
  trap script_cleanup EXIT
  trap 'exit 130' INT TERM
}
script_cleanup() {
  stop_pid "$tool_pid"
  stop_pid "$sim_pid"
  stop_pid "$xvfb_pid"
  rm -rf "$tmp"
}
fail() {
  echo "$script_name: $*" >&2
  for f in "$tmp"/*.out; do
    [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; cat "$f" >&2; }
  done
  exit 1
}

# stop_pid PID: SIGTERM, then wait for it to end. An empty PID does nothing.
stop_pid() {
  if [ -n "$1" ]; then
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}

# start_xvfb DIR: a virtual screen on a free display number (Xvfb picks it and writes it to
# fd 3). Sets xvfb_pid and exports DISPLAY and QT_QPA_PLATFORM=xcb. Fails after 10 s.
start_xvfb() {
  local dir=$1
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.out" 2>&1 &
  xvfb_pid=$!
  local _
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; return 1; }
    sleep 0.1
  done
  [ -s "$dir/display" ] || { echo "Xvfb gave no display number within 10 s" >&2; return 1; }
  DISPLAY=":$(head -n1 "$dir/display")"
  export DISPLAY QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}

# start_sim SIM LINK LOG [OPTIONS...]: the simulated module with its pseudo-terminal at LINK,
# its output in LOG. Sets sim_pid. Fails, showing LOG, when it does not come up within 10 s.
start_sim() {
  local sim=$1 link=$2 log=$3
  shift 3
  "$sim" --link "$link" "$@" >"$log" 2>&1 &
  sim_pid=$!
  local _
  for _ in $(seq 100); do
    [ -e "$link" ] && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the simulated module did not come up on $link:" >&2
  cat "$log" >&2
  return 1
}

# write_pinned_settings CONFIG_HOME LINK [LANGUAGE]: the tool's settings with COM1 pinned to
# LINK and COM1 at 9600 bit/s chosen (positions 0 and 5 of the lists); LANGUAGE (zh_CN or en)
# is the settings' Config/Language, none when not given.
write_pinned_settings() {
  mkdir -p "$1/kx72"
  cat >"$1/kx72/kx72.ini" <<INI
[Config]
${3:+Language=$3}
ComPort=0
Baudrate=5

[Ports]
COM1=$2
INI
}
