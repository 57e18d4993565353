#!/bin/sh
# Runs the benchmarks of a program that FILTER selects, briefly, and fails when a log line of the
# program stands among the results or when a selected benchmark gave no result.
# Usage: check_results_alone.sh PROGRAM FILTER
set -u
program=$1
filter=$2
if ! out=$("$program" --benchmark_filter="$filter" --benchmark_min_time=0.001 2>&1); then
  printf '%s\n' "$out"
  exit 1
fi
if printf '%s\n' "$out" | grep -E '^\[[0-9]{4}-[0-9]{2}-[0-9]{2}\]\['; then
  echo "log lines stand among the results of $program"
  exit 1
fi
if ! printf '%s\n' "$out" | grep -Eq "^${filter%%/*}"; then
  printf '%s\n' "$out"
  echo "no result for $filter"
  exit 1
fi
