#!/usr/bin/env bash
# The real app, headless: the window and clock options, automation scripts on the first logo
# scene (exit codes, log lines, a screenshot of the asked size), and an installed tree that
# finds its resources and carries the desktop entry and its icon.
# Usage: app_automation.sh PATH_TO_TOVIKMOOR BUILD_DIR
set -u
app=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/lib.sh"

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
cd "$work"

expect size-malformed 2 "--size: expected WIDTHxHEIGHT" -- "$app" --headless --size 1280by720
expect size-range 2 "--size: 100x100 is out of range" -- "$app" --headless --size 100x100
expect fps-range 2 "--fps" -- "$app" --headless --fps 500
expect script-missing 2 "script $work/none.txt: cannot be read" -- "$app" --headless --script "$work/none.txt"
expect script-with-play 2 "--script" -- "$app" --play x.mp4 --script s.txt

printf 'frames 2\n\n# waits, then a bad line\nwait 0.1\njump 3\n' >bad-syntax.txt
expect script-syntax 2 "\[error\] script line 5: unknown command \"jump\"" -- "$app" --headless --script bad-syntax.txt

cat >run.txt <<'SCRIPT'
waitfor "first scene: LogoScene_1" 5   # the first scene's line
frames 2
screenshot shots/empty.png
key space                       # no button answers on the logo scene
quit
SCRIPT
expect script-run 0 "script: quit at line 5" -- "$app" --headless --verbose --lockstep --size 640x480 --script run.txt --log run.log
if [ "$(png_size shots/empty.png 2>/dev/null)" = "640x480" ]; then pass screenshot-size; else fail "screenshot-size: $(png_size shots/empty.png 2>&1)"; fi
if grep -q '^\[info\] script: screenshot shots/empty.png$' run.log; then pass log-file; else fail "log-file: $(cat run.log)"; fi

printf 'frames 1\ntap VideoPlayerBackground\nquit\n' >no-target.txt
expect script-target 2 "\[error\] script line 2: no active component of type VideoPlayerBackground" -- \
  "$app" --headless --lockstep --script no-target.txt
printf 'waitfor "never written" 0.3\n' >timeout.txt
expect script-timeout 2 "script line 1: waitfor: no log line containing \"never written\" within 0.3 seconds" -- \
  "$app" --headless --lockstep --script timeout.txt
printf 'frames 3\n' >no-quit.txt
expect script-end-headless 0 "script: finished" -- "$app" --headless --verbose --script no-quit.txt

# An installed tree runs from its prefix and finds its resources next to it.
prefix="$work/prefix"
if cmake --install "$build" --prefix "$prefix" >install.log 2>&1; then
  pass install
  printf 'frames 2\nquit\n' >quit.txt
  expect installed-run 0 "first scene: LogoScene_1" -- "$prefix/bin/tovikmoor" --headless --verbose --script quit.txt
  if "$prefix/bin/tovikmoor" --headless --script quit.txt 2>&1 | grep -q "resources: no folder"; then
    fail "installed-resources: the installed app does not find $prefix/share/tovikmoor"
  else
    pass installed-resources
  fi
  entry="$prefix/share/applications/com.Tovikmooreng.du02.desktop"
  if grep -qx 'Exec=tovikmoor' "$entry" && grep -qx 'Type=Application' "$entry" && grep -qx 'Icon=tovikmoor' "$entry"; then
    pass desktop-entry
  else
    fail "desktop-entry: $(cat "$entry" 2>&1)"
  fi
  icon="$prefix/share/icons/hicolor/256x256/apps/tovikmoor.png"
  if [ "$(png_size "$icon" 2>/dev/null)" = "256x256" ]; then pass icon; else fail "icon: no 256x256 PNG at $icon"; fi
else
  fail "install: $(cat install.log)"
fi

finish
