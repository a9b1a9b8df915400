# Sourced by scripts/test: run_ctest DIR LABEL runs a build's tests and adds them to the tallies
# passed, failed and skipped; status becomes 1 when a stage fails. A window test that skips while
# the X server of DISPLAY runs counts as failed.
passed=0; failed=0; skipped=0; status=0
run_ctest() {  # run_ctest DIR LABEL
  local out; out=$(mktemp)
  set +e
  ctest --test-dir "$1" --output-on-failure -j "$ORV_JOBS" 2>&1 | tee "$out"
  local rc=${PIPESTATUS[0]}
  set -e
  local line; line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out" | tail -1 || true)
  if [ -n "$line" ]; then
    local f t; f=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + t - f)); failed=$((failed + f))
  fi
  # The tests that skipped themselves, which ctest lists as "N - NAME (Skipped)" and counts among
  # the passed ones. A window test may skip only where no X server runs.
  local skips; skips=$(sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) \(Skipped\)$/\1/p' "$out")
  if [ -n "$skips" ]; then
    passed=$((passed - $(wc -l <<<"$skips")))
    local windowed=""
    if [ -n "${DISPLAY:-}" ]; then
      windowed=$(ctest --test-dir "$1" -N -L '^window$' | sed -nE 's/^ *Test +#[0-9]+: ([^ ]+)$/\1/p' \
        | grep -Fx -f - <(printf '%s\n' "$skips") || true)
    fi
    if [ -n "$windowed" ]; then
      echo "[test] $2: window tests skipped although the X server $DISPLAY runs:" >&2
      sed 's/^/  /' <<<"$windowed" >&2
      failed=$((failed + $(wc -l <<<"$windowed"))); status=1
    fi
    local others=$skips
    [ -z "$windowed" ] || others=$(grep -Fxv -f <(printf '%s\n' "$windowed") <<<"$skips" || true)
    if [ -n "$others" ]; then
      skipped=$((skipped + $(wc -l <<<"$others")))
      echo "[test] $2: skipped: $(tr '\n' ' ' <<<"$others")"
    fi
  fi
  [ "$rc" -eq 0 ] || { echo "[test] $2 stage failed" >&2; status=1; }
  rm -f "$out"
}
