#!/usr/bin/env bash
# The Debian package that package_build.sh made in OUT_DIR: its file list and control fields,
# and, with the validators that scripts/install-deps installs, its desktop entry, AppStream
# metainfo and lintian's verdict.
# Usage: package_contents.sh OUT_DIR PROJECT_VERSION
set -u
out=$1
version=$2
. "$(dirname "$0")/../e2e/lib.sh"
. "$(dirname "$0")/lib.sh"
package_deb "$out"
root="$out/contents"
rm -rf "$root"
dpkg-deb -x "$deb" "$root"

files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
for path in /usr/bin/tovikmoor /usr/share/tovikmoor/UI/btn_play.png /usr/share/tovikmoor/icons/tovikmoor-256.png \
  /usr/share/applications/com.Tovikmooreng.du02.desktop /usr/share/metainfo/com.tovikmooreng.du02.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/tovikmoor.svg /usr/share/icons/hicolor/64x64/apps/tovikmoor.png \
  /usr/share/icons/hicolor/128x128/apps/tovikmoor.png /usr/share/icons/hicolor/256x256/apps/tovikmoor.png \
  /usr/share/man/man1/tovikmoor.1.gz /usr/share/doc/tovikmoor/copyright /usr/share/doc/tovikmoor/changelog.gz; do
  if grep -qx "$path" <<<"$files"; then pass "file $path"; else fail "file $path is not in the package"; fi
done
outside=$(grep -v '^/usr/' <<<"$files" | grep -v '^/$')
if [ -z "$outside" ]; then pass only-under-usr; else fail "files outside /usr: $outside"; fi
for size in 64 128 256; do
  got=$(png_size "$root/usr/share/icons/hicolor/${size}x${size}/apps/tovikmoor.png")
  if [ "$got" = "${size}x${size}" ]; then pass "icon-$size"; else fail "icon-$size: the PNG is $got"; fi
done

field() { dpkg-deb -f "$deb" "$1"; }
check package-name [ "$(field Package)" = tovikmoor ]
check package-version [ "$(field Version)" = "$version" ]
check package-section [ "$(field Section)" = video ]
depends=$(field Depends)
# The fonts and xdg-utils by name; the libraries as dpkg-shlibdeps finds them in the binary.
for needed in fonts-dejavu-core fonts-nanum xdg-utils 'libsdl2-2.0-0 (>=' 'libavcodec[0-9]* (>=' 'libc6 (>='; do
  if grep -q -- "$needed" <<<"$depends"; then pass "depends $needed"; else fail "depends $needed: Depends is $depends"; fi
done

entry="$root/usr/share/applications/com.Tovikmooreng.du02.desktop"
if command -v desktop-file-validate >/dev/null; then
  check desktop-entry-valid desktop-file-validate "$entry"
else
  echo "skipped desktop-file-validate: not installed (desktop-file-utils)"
fi
check desktop-entry-exec grep -qx 'Exec=tovikmoor' "$entry"
check desktop-entry-icon grep -qx 'Icon=tovikmoor' "$entry"
check desktop-entry-wmclass grep -qx 'StartupWMClass=tovikmoor' "$entry"
metainfo="$root/usr/share/metainfo/com.tovikmooreng.du02.metainfo.xml"
if command -v appstreamcli >/dev/null; then
  check metainfo-valid appstreamcli validate --no-net "$metainfo"
else
  echo "skipped appstreamcli validate: not installed (appstream)"
fi
check metainfo-release grep -q "<release version=\"$version\"" "$metainfo"
check metainfo-launchable grep -q '<launchable type="desktop-id">com.Tovikmooreng.du02.desktop</launchable>' "$metainfo"
check man-page sh -c "gzip -dc '$root/usr/share/man/man1/tovikmoor.1.gz' | grep -q '^\\.SH EXIT STATUS'"
if command -v lintian >/dev/null; then
  # Errors fail the test; warnings are shown.
  if lintian --no-cfg --fail-on error "$deb" >"$out/lintian.txt" 2>&1; then
    pass lintian
  else
    fail lintian
  fi
  grep -v 'running with root privileges' "$out/lintian.txt" | sed 's/^/    /'
else
  echo "skipped lintian: not installed"
fi
finish
