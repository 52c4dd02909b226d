#!/usr/bin/env bash
# Builds the Debian package of the already-built tree BUILD_DIR into OUT_DIR (emptied first),
# with CPack, as `cpack -G DEB` does for a release. The payload is compressed with gzip rather
# than xz: the test build's binary is large, and xz would cost most of the test's time.
# Usage: package_build.sh BUILD_DIR OUT_DIR
set -u
build=$1
out=$2
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done
rm -rf "$out"
mkdir -p "$out"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
  >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
ls "$out"/tovikmoor_*.deb
