#!/usr/bin/env bash
# Runs every fuzz target of a build folder for a given number of seconds each (default
# 300), one after another, each on its own corpus under <build>/tests/fuzz/corpus, and
# prints libFuzzer's final figures (executions and time) per target.
# Usage: tests/fuzz/run-fuzzers.sh <build folder> [seconds]
set -euo pipefail
build="${1:?build folder}"
seconds="${2:-300}"
dir="$build/tests/fuzz"
status=0
for exe in "$dir"/fuzz_*; do
  name="${exe##*/fuzz_}"
  mkdir -p "$dir/corpus/$name" "$dir/artifacts"
  echo "== $name: $seconds s"
  if ! "$exe" -max_total_time="$seconds" -max_len=256 -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/$name-" "$dir/corpus/$name" 2>"$dir/$name.log"; then
    status=1
    tail -n 40 "$dir/$name.log"
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|^Done' \
    "$dir/$name.log" || true
done
exit $status
