#!/usr/bin/env bash
# Checks that the fuzz driver reports every kind of fault, saves the input that caused it and
# passes a clean run: a driver that missed faults would let every target pass.
# Usage: check.sh <fuzz_driver_check executable>
set -uo pipefail
exe=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
crashes=$(mktemp -d)
trap 'rm -rf "$crashes"' EXIT

failures=0
# case file | exit status | what the closing line names
while IFS='|' read -r case status fault; do
  input="$here/cases/$case"
  out=$("$exe" --crashes "$crashes" "$input" 2>&1)
  rc=$?
  line=$(grep -E "^fuzz driver_check: .*(no fault|fault \()" <<<"$out" | tail -n 1)
  saved=$(sed -n 's/.*saved to \(.*\)$/\1/p' <<<"$line")
  problem=""
  if [[ $rc != "$status" ]]; then
    problem="exit status $rc, not $status"
  elif [[ "$line" != *"$fault"* ]]; then
    problem="closing line does not name \"$fault\""
  elif [[ $status != 0 ]] && ! cmp -s "$input" "$saved"; then
    problem="the saved input ($saved) is not the input"
  fi
  if [[ -n "$problem" ]]; then
    echo "driver check $case: $problem" >&2
    tail -n 20 <<<"$out" >&2
    failures=$((failures + 1))
  fi
done <<'CASES'
clean|0|no fault
read-past-input|1|fault (sanitizer report)
signed-overflow|1|fault (sanitizer report)
null-write|1|fault (sanitizer report)
abort|1|fault (sanitizer report)
spin|1|fault (slow input
one-large-allocation|1|fault (memory: one allocation
resident-memory|1|resident size of
CASES

if ((failures)); then
  echo "fuzz driver: $failures of its checks failed" >&2
  exit 1
fi
echo "fuzz driver: reports every kind of fault"
