# Shared by the end-to-end shell tests: counted results and a few ways to check a command.
# Source it after `set -u`; end the test with `finish`, whose status is the test's.

failures=0
passes=0

pass() { echo "ok   $1"; passes=$((passes + 1)); }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

# check NAME COMMAND...: passes when the command succeeds.
check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

# expect NAME CODE PATTERN -- COMMAND...: the command exits with CODE and its output (stdout
# and stderr) holds PATTERN (grep); else the output is shown.
expect() {
  local name=$1 code=$2 pattern=$3
  shift 4
  local out rc
  out=$("$@" 2>&1)
  rc=$?
  if [ "$rc" -ne "$code" ] || ! grep -q -- "$pattern" <<<"$out"; then
    fail "$name: exit $rc (wanted $code), output:"
    sed 's/^/    /' <<<"$out"
  else
    pass "$name"
  fi
}

# png_size FILE: the width and height in a PNG's header, as WIDTHxHEIGHT.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }'
}

# flow_work: $work, a new temporary folder for the runs, removed at the exit unless KEEP_FLOWS
# is set (then its path is printed).
flow_work() {
  work=$(mktemp -d)
  if [ -n "${KEEP_FLOWS:-}" ]; then
    echo "runs in $work"
  else
    trap 'rm -rf "$work"' EXIT
  fi
}

# flow_resources BUILD DIR [SECONDS]: DIR/resources holds the build's artwork and the flows' clips
# (tests/e2e/shots.py; episodes SECONDS long, default 10); false, after a failed check, without.
flow_resources() {
  local art="$1/share/tovikmoor/UI"
  if [ ! -d "$art" ]; then
    fail "artwork: no $art (build the artwork target)"
    return 1
  fi
  mkdir -p "$2/resources"
  ln -s "$art" "$2/resources/UI"
  if ! python3 "$(dirname "${BASH_SOURCE[0]}")/shots.py" clips "$2/resources" ${3:+"$3"}; then
    fail "clips: shots.py could not make the clips"
    return 1
  fi
}

# verify NAME FLOW DIR CODE: the checks of FLOW (tests/e2e/shots.py) against the app's run in
# DIR, which ended with CODE; on a failure the failed checks and the end of the run's output.
verify() {
  if python3 "$(dirname "${BASH_SOURCE[0]}")/shots.py" verify "$2" "$3" "$4" >"$3/checks.txt" 2>&1; then
    pass "$1"
  else
    grep -v '^ok' "$3/checks.txt" | sed 's/^/    /'
    tail -n 10 "$3/output.txt" 2>/dev/null | sed 's/^/      /'
    fail "$1"
  fi
}

finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
