# Shared by the package tests, after tests/e2e/lib.sh.
# package_deb OUT_DIR: sets `deb` to the .deb that package_build.sh made there, or ends the test
# as failed when there is none.
package_deb() {
  deb=$(ls "$1"/tovikmoor_*.deb 2>/dev/null | head -n 1)
  if [ -z "$deb" ]; then
    fail "no package in $1 (package_build)"
    finish
    exit
  fi
}
