#!/usr/bin/env bash
# Runs a benchmark's short form (VEMTRIX_BENCH_SHORT=1: small sizes, seconds)
# for the test run, and fails when the benchmark does not end well or leaves
# a figure out. The figures themselves are not judged.
#
#   bench/short_form.sh --google PROGRAM
#       a Google Benchmark program: each benchmark it lists must report its
#       time, and none an error
#   bench/short_form.sh [--figure REGEX]... -- COMMAND...
#       each REGEX (extended) must match a line of the command's output
set -uo pipefail

google=""
figures=()
while [ $# -gt 0 ]; do
  case "$1" in
    --google) google=$2; shift 2 ;;
    --figure) figures+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "short_form.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

export VEMTRIX_BENCH_SHORT=1
output=$(mktemp "${TMPDIR:-/tmp}/short-form.XXXXXX")
trap 'rm -f "$output"' EXIT
if [ -n "$google" ]; then
  names=$("$google" --benchmark_list_tests) || { echo "short_form.sh: $google lists no benchmarks" >&2; exit 1; }
  set -- "$google"
fi
"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
sed -i 's/\r$//' "$output"  # a Windows program's line ends
if [ "$status" -ne 0 ]; then
  echo "short_form.sh: the benchmark ended with status $status" >&2
  exit 1
fi

missing=0
if [ -n "$google" ]; then
  if grep -q "ERROR OCCURRED" "$output"; then
    echo "short_form.sh: a benchmark reported an error" >&2
    missing=1
  fi
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    # A reported benchmark's line: its name, then its time.
    if ! awk -v name="$name" 'index($0, name " ") == 1 && $2 ~ /^[0-9.e+-]+$/ { found = 1 } END { exit !found }' \
        "$output"; then
      echo "short_form.sh: no figures for $name" >&2
      missing=1
    fi
  done <<<"$names"
fi
for figure in "${figures[@]}"; do
  if ! grep -Eq -- "$figure" "$output"; then
    echo "short_form.sh: no line matches \"$figure\"" >&2
    missing=1
  fi
done
exit "$missing"
