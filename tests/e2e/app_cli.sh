#!/usr/bin/env bash
# The app's command line: help, refused options and configuration, a clean start and end, and
# a quit by SIGTERM while a .mpu is being extracted.
# Usage: app_cli.sh PATH_TO_TOVIKMOOR
set -u
app=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/lib.sh"

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
echo '{"http_timeout": "soon"}' >"$work/bad-type.json"
echo '{"no_such_key": 1}' >"$work/unknown.json"
echo '{"http_timeout": 12}' >"$work/good.json"
echo '{"http_timeout": 1e13}' >"$work/huge-timeout.json"
mkfifo "$work/fifo.json"

expect help 0 "--data-dir" -- "$app" --help
expect unknown-option 2 "no-such-option" -- "$app" --no-such-option
expect missing-value 2 "log" -- "$app" --log
expect wrong-type 2 'key "http_timeout"' -- "$app" --headless --config "$work/bad-type.json"
expect unknown-key 2 'unknown key "no_such_key"' -- "$app" --headless --config "$work/unknown.json"
expect missing-config 2 "missing.json" -- "$app" --headless --config "$work/missing.json"
expect huge-timeout 2 'key "http_timeout" must be from 0.01 to 86400 seconds' -- "$app" --headless --config "$work/huge-timeout.json"
expect fifo-config 2 "fifo.json: it is a FIFO, not a regular file" -- timeout 60 "$app" --headless --config "$work/fifo.json"
printf 'frames 3\nquit\n' >"$work/quit.txt"
expect clean-run 0 "first scene: LogoScene_1" -- "$app" --headless --config "$work/good.json" \
  --data-dir "$work/data-dir" --resources "$work" --log "$work/app.log" --script "$work/quit.txt"
if grep -q '^\[info\] first scene: LogoScene_1' "$work/app.log"; then
  pass log-file
else
  fail "log-file: $(cat "$work/app.log" 2>/dev/null)"
fi
# SIGTERM while a .mpu is being extracted: the app quits with 0 and leaves nothing but the .mpu
# (no .part, no finished extraction).
mkdir -p "$work/long"
head -c 512 /dev/zero >"$work/long/long.mpu"
truncate -s $((512 + (4 << 30))) "$work/long/long.mpu"  # a hole: seconds of copying, no disk
XDG_CACHE_HOME="$work/cache" "$app" --headless --play "$work/long/long.mpu" >"$work/long.log" 2>&1 &
pid=$!
for _ in $(seq 500); do
  compgen -G "$work/long/*.part" >/dev/null && break
  sleep 0.02
done
kill -TERM "$pid"
wait "$pid"
rc=$?
left=$(find "$work/long" "$work/cache" -type f ! -name long.mpu 2>/dev/null)
if [ "$rc" -eq 0 ] && [ -z "$left" ]; then
  pass quit-during-extraction
else
  fail "quit-during-extraction: exit $rc, left: $left"
  sed 's/^/    /' "$work/long.log" | tail -20
fi
finish
