#!/usr/bin/env bash
# The app's command line: help, version, refused options and configuration, a clean start and
# end that prints nothing on the terminal, --verbose, --play of a file that is not there, and a
# quit by SIGTERM while a .mpu is being extracted.
# Usage: app_cli.sh PATH_TO_TOVIKMOOR BUILD_DIR
set -u
app=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/lib.sh"

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
echo '{"http_timeout": "soon"}' >"$work/bad-type.json"
echo '{"no_such_key": 1}' >"$work/unknown.json"
echo '{"http_timeout": 12}' >"$work/good.json"
echo '{"http_timeout": 1e13}' >"$work/huge-timeout.json"
mkfifo "$work/fifo.json"
echo '{"language": "fr"}' >"$work/bad-language.json"

expect help 0 "--data-dir" -- "$app" --help
help=$("$app" --help 2>&1)
# A person's options come first, then the automation ones; the keys are listed; none of CLI11's
# notes on the options ("Excludes: --play", "WxH:WIDTHxHEIGHT", "TEXT") are left in.
if [ "$(grep -n '^Options:' <<<"$help" | cut -d: -f1)" -lt "$(grep -n '^For automation and tests:' <<<"$help" | cut -d: -f1)" ] &&
  grep -q '^  --fullscreen ' <<<"$help" && grep -q '^Keys' <<<"$help" && grep -q 'Space .*play or pause' <<<"$help" &&
  ! grep -Eq 'Excludes|:WIDTH|TEXT|INT' <<<"$help"; then
  pass help-layout
else
  fail "help-layout:"
  sed 's/^/    /' <<<"$help"
fi
expect version 0 '^tovikmoor [0-9][0-9.]*\( (git [0-9A-Za-z._+-]*)\)\?$' -- "$app" --version
expect unknown-option 2 "no-such-option" -- "$app" --no-such-option
expect missing-value 2 "log" -- "$app" --log
expect wrong-type 2 'key "http_timeout"' -- "$app" --headless --config "$work/bad-type.json"
expect unknown-key 2 'unknown key "no_such_key"' -- "$app" --headless --config "$work/unknown.json"
expect bad-language 2 'key "language"' -- "$app" --headless --config "$work/bad-language.json"
expect missing-config 2 "missing.json" -- "$app" --headless --config "$work/missing.json"
expect huge-timeout 2 'key "http_timeout" must be from 0.01 to 86400 seconds' -- "$app" --headless --config "$work/huge-timeout.json"
expect fifo-config 2 "fifo.json: it is a FIFO, not a regular file" -- timeout 60 "$app" --headless --config "$work/fifo.json"
printf 'frames 3\nquit\n' >"$work/quit.txt"
# The build's artwork and two short logo clips: resources where nothing is missing.
mkdir -p "$work/resources/Logo"
ln -s "$build/share/tovikmoor/UI" "$work/resources/UI"
for n in 1 2; do
  ffmpeg -v error -f lavfi -i color=c=blue:s=64x36:d=0.2:r=10 -pix_fmt yuv420p "$work/resources/Logo/logo_$n.mp4"
done
# Up to the play scene, whose controller says that no server is configured.
printf 'waitfor "AdsControl awake()" 60\nframes 3\nquit\n' >"$work/to-play-scene.txt"
out=$(SDL_AUDIODRIVER=dummy "$app" --headless --data-dir "$work/data-dir" --resources "$work/resources" \
  --log "$work/app.log" --script "$work/to-play-scene.txt" 2>&1)
check clean-run-exit [ $? -eq 0 ]
if [ -z "$out" ]; then pass quiet-start; else fail "quiet-start: the terminal showed:"; sed 's/^/    /' <<<"$out"; fi
if grep -q '^\[info\] first scene: LogoScene_1' "$work/app.log" &&
  grep -qx '\[info\] event_server and storage_host are not configured: no reports are sent and no featured link is fetched' "$work/app.log"; then
  pass log-file
else
  fail "log-file: $(cat "$work/app.log" 2>/dev/null)"
fi
expect verbose 0 "^\[info\] first scene: LogoScene_1" -- "$app" --headless --config "$work/good.json" \
  --data-dir "$work/data-dir" --resources "$work/resources" --verbose --script "$work/quit.txt"
expect play-missing 1 "^\[error\] play: there is no file at $work/missing.mp4" -- \
  "$app" --headless --play "$work/missing.mp4"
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
