#!/bin/sh
# Builds the Java call benchmark (optimised, in build-bench/) and runs it: one Java virtual
# machine, 10^6 calls from Java through CFunctions and 10^4 sm_obj_call from KSL.
#   bench/java_calls.sh [CALLS]
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVNT_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target vnt_java_bench
exec "$build/bench/vnt_java_bench" "$@"
