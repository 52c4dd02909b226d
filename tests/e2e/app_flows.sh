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
    timeout 120 "$app" --headless --lockstep --size "$size" --config "$work/config.json" --data-dir "$dir/data" \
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
