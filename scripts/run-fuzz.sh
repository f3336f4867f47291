#!/bin/sh
# Runs every fuzz target of a folder for a while, some at a time, each from a scratch folder
# (libFuzzer writes crash files there): run-fuzz.sh FOLDER SECONDS [AT_ONCE].
# A target that fails shows the end of its log and its crash inputs; the run then fails.
# A target with seed inputs in fuzz/corpus/NAME starts from them (read only: what the run finds
# goes to its scratch folder).
set -eu
seeds_root=$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus
folder=$1
seconds=$2
at_once=${3:-1}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

run_one() {
  target=$1
  name=$(basename "$target")
  dir=$(mktemp -d)
  status=0
  mkdir "$dir/corpus"
  seeds=
  [ -d "$seeds_root/$name" ] && seeds="$seeds_root/$name"
  (cd "$dir" && "$target" -max_total_time="$seconds" corpus $seeds >log 2>&1) || status=$?
  {
    echo "fuzz: $name for ${seconds}s"
    tail -n 3 "$dir/log"
    if [ "$status" -ne 0 ]; then
      tail -n 60 "$dir/log"
      for crash in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-*; do
        [ -f "$crash" ] && { echo "input $(basename "$crash"):"; od -An -tx1 -v "$crash"; }
      done
      echo "fuzz: $name failed ($status)"
    fi
  } >"$logs/$name.out"
  rm -rf "$dir"
  [ "$status" -eq 0 ] || touch "$logs/$name.failed"
}

running=0
for target in "$folder"/*_fuzz; do
  [ -x "$target" ] || continue
  target=$(cd "$(dirname "$target")" && pwd)/$(basename "$target")
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$at_once" ]; then
    wait
    running=0
  fi
done
wait
cat "$logs"/*.out 2>/dev/null || true
if ls "$logs"/*.failed >/dev/null 2>&1; then
  exit 1
fi
