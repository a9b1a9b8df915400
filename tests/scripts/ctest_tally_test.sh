#!/usr/bin/env bash
# Cases for scripts/ctest-tally.sh: a small ctest project with a passing test, a window test
# that skips and another test that skips, tallied as scripts/test tallies its stages, with and
# without an X server named in DISPLAY.
#   ctest_tally_test.sh PATH/TO/ctest-tally.sh
set -uo pipefail
tally=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(tally NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "exit 0")
add_test(NAME window_skips COMMAND sh -c "exit 77")
set_tests_properties(window_skips PROPERTIES SKIP_RETURN_CODE 77 LABELS window)
add_test(NAME plain_skips COMMAND sh -c "exit 77")
set_tests_properties(plain_skips PROPERTIES SKIP_RETURN_CODE 77 LABELS windowless)
CMAKE
cmake -S "$work/project" -B "$work/build" >/dev/null || { echo "FAIL the project does not configure"; exit 1; }

# check NAME DISPLAY EXPECTED: the tallies "passed failed skipped status" after one stage.
check() {
    local name=$1 display=$2 want=$3 got
    got=$(bash -c 'set -euo pipefail; ORV_JOBS=2; source "$1"; if [ -n "$2" ]; then export DISPLAY=$2; else unset DISPLAY; fi
                   run_ctest "$3" main >/dev/null 2>"$4"; echo "$passed $failed $skipped $status"' \
          _ "$tally" "$display" "$work/build" "$work/$name.err")
    if [ "$got" != "$want" ]; then
        echo "FAIL $name: tallies $got (want $want)"; cat "$work/$name.err"; failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# Without an X server both skips count as skipped; with one, the window test's skip fails the
# stage and is named.
check no_display "" "1 0 2 0"
check display ":77" "1 1 1 1"
grep -q "^  window_skips$" "$work/display.err" || { echo "FAIL display: the window test is not named"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ]
