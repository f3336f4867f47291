#!/bin/sh
# Runs every fuzz target of a folder for a while, some at a time, each from a scratch folder
# (libFuzzer writes crash files there): run-fuzz.sh FOLDER SECONDS [AT_ONCE].
# A target starts from a scratch copy of its seeds, so that what the run adds to its corpus goes
# away with the scratch folder: those the build made (FOLDER/seeds/<target>/) and the committed
# finds (fuzz/corpus/<target>/). One with open finds (fuzz/open-finds/<target>/) starts without
# them, unless VNT_FUZZ_SEEDS=all.
# A target that fails shows the end of its log and its crash inputs; the run then fails.
set -eu
seeds=$(cd "$(dirname "$0")/../fuzz/corpus" 2>/dev/null && pwd || true)
open_finds=$(cd "$(dirname "$0")/../fuzz/open-finds" 2>/dev/null && pwd || true)
folder=$1
made=$(cd "$folder/seeds" 2>/dev/null && pwd || true)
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
  if [ -n "$open_finds" ] && [ -d "$open_finds/$name" ] && [ "${VNT_FUZZ_SEEDS:-}" != all ]; then
    : # known failures the seeds reach at once: the brief run starts from nothing
  else
    for from in "$made" "$seeds"; do
      if [ -n "$from" ] && [ -d "$from/$name" ]; then
        cp "$from/$name"/* "$dir/corpus/" 2>/dev/null || true
      fi
    done
  fi
  (cd "$dir" && "$target" -max_total_time="$seconds" corpus >log 2>&1) || status=$?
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
