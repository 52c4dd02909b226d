#!/usr/bin/env bash
# The app as the package installs it: the .deb of package_build.sh unpacked into a scratch root
# (dpkg -x), started from there headless, where it must find its resources next to itself; and,
# where Xvfb and xprop are installed, in a window whose class is the desktop entry's
# StartupWMClass and whose icon is the packaged 256 px one.
# Usage: package_run.sh OUT_DIR
set -u
out=$1
. "$(dirname "$0")/../e2e/lib.sh"
. "$(dirname "$0")/lib.sh"
package_deb "$out"
work=$(mktemp -d)
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
root="$work/root"
dpkg -x "$deb" "$root"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
entry="$root/usr/share/applications/com.Tovikmooreng.du02.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
app="$root/usr/bin/$exec_line"  # the menu's command, found in the scratch root's bin
check exec-is-the-binary [ -x "$app" ]

printf 'waitfor "AdsControl awake()" 60\nframes 3\nquit\n' >"$work/play-scene.txt"
(cd "$work" && timeout 120 "$app" --headless --lockstep --script "$work/play-scene.txt" --log "$work/app.log" \
  >"$work/terminal.txt" 2>&1)
check headless-exit [ $? -eq 0 ]
if grep -q 'resources: no folder\|SceneArt: .* is missing' "$work/app.log"; then
  fail "resources: the unpacked app does not find $root/usr/share/tovikmoor:"
  grep 'resources: no folder\|SceneArt' "$work/app.log" | head -n 5 | sed 's/^/    /'
else
  pass resources-found
fi
check play-scene grep -q '^\[info\] AdsControl awake()$' "$work/app.log"
check no-server grep -qx '\[info\] event_server and storage_host are not configured: no reports are sent and no featured link is fetched' "$work/app.log"
if grep -q '^\[info\]' "$work/terminal.txt"; then fail "quiet: info lines on the terminal"; else pass quiet; fi

if ! command -v Xvfb >/dev/null || ! command -v xprop >/dev/null; then
  echo "skipped the window checks: Xvfb or xprop is not installed (xvfb, x11-utils)"
  finish
  exit
fi
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
unset SDL_VIDEODRIVER
printf 'waitfor "AdsControl awake()" 60\nwait 30\nquit\n' >"$work/window.txt"
(cd "$work" && timeout 120 "$app" --script "$work/window.txt" >/dev/null 2>&1) &
app_pid=$!
window=
for _ in $(seq 200); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"Tovikmoor"/ { print $1; exit }')
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  fail "window: no window named Tovikmoor appeared"
else
  class=$(sed -n 's/^StartupWMClass=//p' "$entry")
  check window-class sh -c "xprop -id $window WM_CLASS | grep -q '= \"$class\", \"$class\"\$'"
  check window-icon sh -c "xprop -id $window -notype 32c _NET_WM_ICON | grep -q '^_NET_WM_ICON = 256, 256,'"
fi
kill "$app_pid" 2>/dev/null
wait "$app_pid" 2>/dev/null
finish
