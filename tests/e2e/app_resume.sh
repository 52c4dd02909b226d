#!/usr/bin/env bash
# Where each episode was left, across runs of the real app (headless, on 60 s generated clips):
#
#   restart   episode 3 left at 0:40 (lockstep), the app quit and started again on the same data
#             folder: its card shows the progress and it starts at 0:38
#   kill      episode 2 playing on the real clock, the app killed with SIGKILL once it has kept
#             its place twice: the next run starts it 2 s before the place kept last
#   language  the list, an episode and the exit question with language "en" and "ko": every
#             picture's texts differ (the Korean words are drawn)
#
# The scripts and their checks ("#>" lines, tests/e2e/shots.py) are in resume/.
# Usage: app_resume.sh PATH_TO_TOVIKMOOR BUILD_DIR
set -u
app=$(realpath "$1")
build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
flow_work
flows="$here/resume"

if ! flow_resources "$build" "$work" 60; then
  finish
  exit
fi
for language in en ko; do
  cat >"$work/config-$language.json" <<JSON
{"event_server": "https://127.0.0.1:9/", "storage_host": "https://127.0.0.1:9/", "ads_enabled": false, "language": "$language"}
JSON
done
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# run_app DIR DATA FLOW LANGUAGE [OPTION...]: one run of resume/FLOW.txt in DIR; its exit code.
run_app() {
  local dir=$1 data=$2 flow=$3 language=$4
  shift 4
  mkdir -p "$dir"
  (cd "$dir" && XDG_DATA_HOME="$dir/xdg-data" XDG_CONFIG_HOME="$dir/xdg-config" XDG_DATA_DIRS="$dir/none" \
    timeout 120 "$app" --headless --size 640x360 --config "$work/config-$language.json" --data-dir "$data" \
    --resources "$work/resources" --log "$dir/app.log" --script "$flows/$flow.txt" "$@" >"$dir/output.txt" 2>&1)
}

# ---- restart: left at 0:40, resumed at 0:38 ----
run_app "$work/first" "$work/data" leave_at_40 en --lockstep
verify "restart: the first run keeps 0:40" "$flows/leave_at_40.txt" "$work/first" $?
run_app "$work/second" "$work/data" resume_after_restart en --lockstep
code=$?
verify "restart: the second run shows the progress and resumes at 0:38" "$flows/resume_after_restart.txt" "$work/second" $code

# ---- kill: SIGKILL while playing loses at most the last 5 s ----
killed="$work/killed"
mkdir -p "$killed"
(cd "$killed" && exec "$app" --headless --size 640x360 --config "$work/config-en.json" --data-dir "$work/data-kill" \
  --resources "$work/resources" --log "$killed/app.log" --script "$flows/kill_playing.txt" >"$killed/output.txt" 2>&1) &
app_pid=$!
for _ in $(seq 600); do  # at most 60 s
  kept=$(grep -c 'resume: kept entry 2 at' "$killed/app.log" 2>/dev/null)
  [ "${kept:-0}" -ge 2 ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -KILL "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
code=$?
last=$(sed -n 's/.*resume: kept entry 2 at \([0-9.]*\) s.*/\1/p' "$killed/app.log" | tail -n 1)
if [ "$code" -ne 137 ] || [ -z "$last" ]; then
  fail "kill: the app ended with $code, last place kept: '${last}'"
  tail -n 10 "$killed/output.txt" | sed 's/^/      /'
else
  pass "kill: SIGKILL while episode 2 plays, after it kept ${last} s"
  run_app "$work/after-kill" "$work/data-kill" resume_after_kill en --lockstep
  verify "kill: the next run plays episode 2" "$flows/resume_after_kill.txt" "$work/after-kill" $?
  from=$(sed -n 's/.*resume: entry 2 from \([0-9.]*\) s.*/\1/p' "$work/after-kill/app.log" | head -n 1)
  # The place kept last (both logged to a tenth), or one more kept between the log line and the
  # kill (5 s of playing later).
  if awk -v from="${from:-x}" -v last="$last" 'BEGIN { d = from - (last - 2); exit !(from != "x" && ((d > -0.11 && d < 0.11) || (d > 4.85 && d < 5.25))) }'; then
    pass "kill: episode 2 starts at ${from} s, 2 s before the place kept last (${last} s)"
  else
    fail "kill: episode 2 starts at '${from}' s; the killed run kept ${last} s last"
  fi
fi

# ---- language: the same pictures in English and in Korean ----
run_app "$work/en" "$work/data-en" texts en --lockstep
verify "language: the English run" "$flows/texts.txt" "$work/en" $?
run_app "$work/ko" "$work/data-ko" texts ko --lockstep
code=$?
mkdir -p "$work/ko/shots"
for shot in list player exit; do
  cp "$work/en/shots/$shot.png" "$work/ko/shots/$shot-en.png" 2>/dev/null
done
verify "language: the Korean run draws other words in the same places" "$flows/texts_korean.txt" "$work/ko" $code
finish
