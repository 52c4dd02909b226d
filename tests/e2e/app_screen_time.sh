#!/usr/bin/env bash
# Screen time across runs of the real app (headless, lockstep, on 30 s generated clips), with
# the wall clock set for the run (TOVIK_TEST_LOCAL_TIME) and a 15-minute limit in the data
# folder's preferences, 14:50 of it watched that day:
#
#   limit     the episode playing when the limit comes plays to its end, then the break screen
#             covers the list (screen_time/limit_reached.txt)
#   restart   the next run the same day shows the break at once; a grown-up's gate lifts it
#             (screen_time/after_restart.txt)
#   next day  a run on the next day shows the list
#   settings  on a new data folder, the grown-ups' settings behind the gate store the limit and
#             the bedtime (screen_time/settings.txt)
#
# Usage: app_screen_time.sh PATH_TO_TOVIKMOOR BUILD_DIR
set -u
app=$(realpath "$1")
build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
flow_work
flows="$here/screen_time"

if ! flow_resources "$build" "$work" 30; then
  
run_app "$work/fourth" settings 2026-12-25T10:00 "$work/data-settings"
verify "settings: behind the gate, the limit and the bedtime chosen" "$flows/settings.txt" "$work/fourth" $?
check "settings: both keys stored" \
  bash -c 'grep -q "\"screen_time_limit\": *15" "$1" && grep -q "\"bedtime\": *\"20:00-07:00\"" "$1"' _ "$work/data-settings/prefs.json"
finish
  exit
fi
cat >"$work/config.json" <<JSON
{"event_server": "https://127.0.0.1:9/", "storage_host": "https://127.0.0.1:9/", "ads_enabled": false}
JSON
# 2026-12-25 10:00 local is 1798192800 local seconds (20812 days after 1970-01-01); 890000 ms
# watched that day, nothing lifted.
mkdir -p "$work/data"
cat >"$work/data/prefs.json" <<JSON
{"app_start": 1, "screen_time_limit": 15, "screen_time": "1798192800/890000/0"}
JSON
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# run_app DIR FLOW TIME [DATA]: one run of screen_time/FLOW.txt in DIR at local time TIME on the
# data folder DATA (default $work/data); its exit code.
run_app() {
  local dir=$1 flow=$2 time=$3 data=${4:-$work/data}
  mkdir -p "$dir"
  (cd "$dir" && XDG_DATA_HOME="$dir/xdg-data" XDG_CONFIG_HOME="$dir/xdg-config" XDG_DATA_DIRS="$dir/none" \
    TOVIK_TEST_LOCAL_TIME="$time" timeout 120 "$app" --headless --size 640x360 --config "$work/config.json" \
    --data-dir "$data" --resources "$work/resources" --log "$dir/app.log" --script "$flows/$flow.txt" \
    --lockstep >"$dir/output.txt" 2>&1)
}

run_app "$work/first" limit_reached 2026-12-25T10:00
verify "limit: the episode playing ends, then the break screen" "$flows/limit_reached.txt" "$work/first" $?
run_app "$work/second" after_restart 2026-12-25T16:00
verify "restart: the break stays the same day until a grown-up lifts it" "$flows/after_restart.txt" "$work/second" $?
# The lift was for that day; the next day starts afresh with nothing watched.
printf '%s\n' '{"app_start": 1, "screen_time_limit": 15, "screen_time": "1798192800/900000/0"}' >"$work/data/prefs.json"
run_app "$work/third" next_day 2026-12-26T08:00
verify "next day: the list, no break" "$flows/next_day.txt" "$work/third" $?

run_app "$work/fourth" settings 2026-12-25T10:00 "$work/data-settings"
verify "settings: behind the gate, the limit and the bedtime chosen" "$flows/settings.txt" "$work/fourth" $?
check "settings: both keys stored" \
  bash -c 'grep -q "\"screen_time_limit\": *15" "$1" && grep -q "\"bedtime\": *\"20:00-07:00\"" "$1"' _ "$work/data-settings/prefs.json"
finish
