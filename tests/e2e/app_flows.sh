#!/usr/bin/env bash
# The real app, headless and in lockstep, through every flow of the player: each script in
# flows/ is an automation script whose "#>" comments are the checks of its run (log lines,
# screenshots; tests/e2e/shots.py), run on short silent clips that shots.py makes, whose
# pictures tell which clip plays and how far.
#
# The lockstep clock waits while a clip opens (app/AUTOMATION.md), so a chosen clip has started
# after the same frames on every machine. A flow that needs the controls some time after a clip
# has started lets them hide (wait 3.2) and taps them back.
#
# Lines of a flow read by this runner besides the script itself:
#   #! size WxH          the window size (default 640x360: small, so decoding stays cheap)
#   #! reference WxH     first run the same script at this size into reference/ (for "fit")
#   #! sibling           the sibling app is installed (a desktop entry of the user's)
#   #! args ARGS         more command-line options for the app (e.g. --fullscreen)
#   #! opener fails      the URL opener fails after starting (exits 4, as xdg-open does when
#                        the browser cannot be started)
#
# flows/monkey_locked.txt, random taps and keys with the lock on, is written by monkey.py.
#
# Every frame is drawn by its damage and again in full (TOVIK_DAMAGE_CHECK=1), and a flow in
# which the two ever differ fails: damage tracking must never leave a stale pixel.
#
# With FLOWS_RENDERER=DRIVER (an accelerated SDL render driver: opengl, opengles2) the flows run
# in windows on one Xvfb screen with that renderer instead of headless, and a flow whose app did
# not draw with it fails; without Xvfb, or where the renderer cannot be made, the run is skipped
# (exit 77) with a line that says why.
#
# Usage: app_flows.sh PATH_TO_TOVIKMOOR BUILD_DIR [FLOW_NAME...]   (default: every flow)
# With KEEP_FLOWS=1 the runs' folders (logs, screenshots, checks) are kept and named.
set -u
app=$(realpath "$1")
build=$(realpath "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
if [ -n "${KEEP_FLOWS:-}" ]; then  # keeps the runs' logs and screenshots for a look
  echo "runs in $work"
else
  trap 'rm -rf "$work"' EXIT
fi
. "$here/lib.sh"

if ! flow_resources "$build" "$work"; then
  finish
  exit
fi
# Nothing listens on port 9: the launch report fails at once and no ad is ever loaded.
cat >"$work/config.json" <<'JSON'
{"event_server": "https://127.0.0.1:9/", "storage_host": "https://127.0.0.1:9/", "ads_enabled": false,
 "store_host": "https://store.example"}
JSON
# The system's URL opener, as the app finds it on PATH: it writes down what it was asked to open.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<'SH'
#!/bin/sh
printf '%s\n' "$1" >>"$OPENED_URLS"
[ -z "${OPENER_FAILS:-}" ] || exit 4
SH
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TOVIK_DAMAGE_CHECK=1

renderer=${FLOWS_RENDERER:-}
window_args=(--headless)
display=()  # the command that gives a run its display
# in_xvfb DIR SIZE COMMAND...: COMMAND on an Xvfb screen of its own (a window of another run on
# the same screen would move the pointer under this one's clicks) of the run's window size, so
# that the full-screen layout keeps the size, as headless. Xvfb's pid is kept in DIR/xvfb.pid,
# for the exit to end it.
in_xvfb() {
  local dir=$1 size=$2 code
  shift 2
  # From a subshell, so that waiting for the flows' runs does not wait for it.
  (Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
    echo $! >"$dir/xvfb.pid")
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  DISPLAY=":$(cat "$dir/display")" "$@"
  code=$?
  kill "$(cat "$dir/xvfb.pid")" 2>/dev/null
  return $code
}
if [ -n "$renderer" ]; then
  if ! command -v Xvfb >/dev/null; then
    echo "skipped: the flows on SDL's $renderer renderer need Xvfb (package xvfb)"
    exit 77
  fi
  trap 'cat "$work"/xvfb.pid "$work"/*/xvfb.pid "$work"/*/reference/xvfb.pid 2>/dev/null | xargs -r kill 2>/dev/null; [ -n "${KEEP_FLOWS:-}" ] || rm -rf "$work"' EXIT
  export SDL_RENDER_DRIVER="$renderer"
  unset SDL_VIDEODRIVER
  # Leaks are the headless runs' to find: here Mesa's GL driver, unloaded before the leak check
  # at exit, leaves a few hundred bytes whose stacks LeakSanitizer cannot name.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  window_args=()
  display=(in_xvfb)
  printf 'frames 2\nquit\n' >"$work/probe.txt"
  (cd "$work" && in_xvfb "$work" 320x240 timeout 60 "$app" --lockstep --size 320x240 --config "$work/config.json" \
    --data-dir "$work/probe" --resources "$work/resources" --log "$work/probe.log" --script "$work/probe.txt" \
    >/dev/null 2>&1)
  if ! grep -q "Graphics: GPU ($renderer" "$work/probe.log"; then
    echo "skipped: SDL's $renderer renderer cannot be made here:"
    grep "Graphics:" "$work/probe.log" | sed 's/^/    /'
    exit 77
  fi
fi

setting() {  # setting FLOW NAME: the value of the flow's "#! NAME VALUE" line
  sed -n "s/^#! $2 *//p" "$1" | head -n 1
}

# run_app FLOW DIR SIZE: one run of the flow's script in DIR (its working folder); the exit code.
run_app() {
  local flow=$1 dir=$2 size=$3 args
  read -r -a args <<<"$(setting "$flow" args)"
  mkdir -p "$dir/xdg-data/applications" "$dir/xdg-config"
  if grep -qx '#! sibling' "$flow"; then
    printf '[Desktop Entry]\nType=Application\nName=Tovikmoor 14-26\nExec=true\n' \
      >"$dir/xdg-data/applications/com.Tovikmoor.du02.desktop"
  fi
  # The system's application folders are left out (XDG_DATA_DIRS names none that exists), so
  # only the flow decides whether the sibling app is installed.
  local fails=""
  if grep -qx '#! opener fails' "$flow"; then fails=1; fi
  (cd "$dir" && OPENER_FAILS="$fails" OPENED_URLS="$dir/opened.txt" XDG_DATA_HOME="$dir/xdg-data" XDG_CONFIG_HOME="$dir/xdg-config" XDG_DATA_DIRS="$dir/none" \
    ${display[@]+"${display[@]}" "$dir" "$size"} timeout 120 "$app" "${window_args[@]}" --lockstep --size "$size" --config "$work/config.json" --data-dir "$dir/data" \
    --resources "$work/resources" --log "$dir/app.log" --script "$flow" "${args[@]}" >"$dir/output.txt" 2>&1)
}

run_flow() {  # run_flow FLOW: runs it and its checks into WORK/NAME/; writes WORK/NAME.status
  local flow=$1 name dir size reference code
  name=$(basename "$flow" .txt)
  dir="$work/$name"
  size=$(setting "$flow" size)
  reference=$(setting "$flow" reference)
  mkdir -p "$dir"
  if [ -n "$reference" ]; then
    run_app "$flow" "$dir/reference" "$reference"
  fi
  run_app "$flow" "$dir" "${size:-640x360}"
  code=$?
  python3 "$here/shots.py" verify "$flow" "$dir" "$code" >"$dir/checks.txt" 2>&1
  local status=$?
  if grep -h "differs from a full redraw" "$dir/app.log" "$dir"/reference/app.log 2>/dev/null | head -n 3 >"$dir/damage.txt" &&
    [ -s "$dir/damage.txt" ]; then
    sed 's/^/FAIL damage: /' "$dir/damage.txt" >>"$dir/checks.txt"
    status=1
  fi
  if [ -n "$renderer" ] && ! grep -q "Graphics: GPU ($renderer" "$dir/app.log"; then
    echo "FAIL renderer: the app did not draw with SDL's $renderer renderer" >>"$dir/checks.txt"
    status=1
  fi
  echo $status >"$work/$name.status"
}

flows=()
if [ $# -gt 0 ]; then
  for name in "$@"; do flows+=("$here/flows/$name.txt"); done
else
  flows=("$here"/flows/*.txt)
fi

# Two runs at a time: each is mostly one thread, and CI machines have two cores.
running=0
for flow in "${flows[@]}"; do
  if [ ! -f "$flow" ]; then
    fail "$(basename "$flow" .txt): no such flow"
    continue
  fi
  run_flow "$flow" &
  running=$((running + 1))
  if [ "$running" -ge 2 ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

for flow in "${flows[@]}"; do
  [ -f "$flow" ] || continue
  name=$(basename "$flow" .txt)
  if [ "$(cat "$work/$name.status" 2>/dev/null)" = 0 ]; then
    pass "$name"
  else
    sed 's/^/    /' "$work/$name/checks.txt" 2>/dev/null | grep -v '^    ok'
    echo "    the app's output, last lines:"
    tail -n 15 "$work/$name/output.txt" 2>/dev/null | sed 's/^/      /'
    fail "$name"
  fi
done
finish
