#!/usr/bin/env bash
# Builds every libFuzzer target (each CMake target named fuzz_*) with clang in
# build-fuzz/ and runs each for SECONDS (default 60) from its seed corpus,
# tests/fuzz-seeds/<target>/. Prints one table: target, runs, result. An
# input that crashes, leaks or hangs a target is kept in build-fuzz/crashes/.
# New inputs the fuzzers find go to build-fuzz/corpus/, never into the seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
BUILD_DIR=${BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-8}              # build steps at once
PARALLEL=${FUZZ_PARALLEL:-4} # fuzzers at once
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Configured every time, so that targets added since the last run are found.
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
targets=$(cd "$BUILD_DIR" && ninja -t targets all | sed -n 's/^\(fuzz_[a-z0-9_]*\): .*/\1/p' | grep -v '_autogen' | sort -u)
if [ -z "$targets" ]; then
  echo "no fuzz_* targets (they are built only with clang)" >&2
  exit 1
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target $targets
crashes=$PWD/$BUILD_DIR/crashes
logs=$PWD/$BUILD_DIR/fuzz-logs
mkdir -p "$crashes" "$logs"
rm -f "$logs"/*.log "$logs"/*.rc

run_one() {
  local t=$1 seeds=tests/fuzz-seeds/$1 corpus=$BUILD_DIR/corpus/$1
  mkdir -p "$corpus"
  local dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  set +e
  # halt_on_error: an undefined-behaviour report is a finding like a crash.
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
    "$BUILD_DIR/bin/$t" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$crashes/$t-" "${dirs[@]}" >"$logs/$t.log" 2>&1
  echo $? >"$logs/$t.rc"
}

echo "running $(wc -w <<<"$targets") fuzz targets for ${seconds} s each, $PARALLEL at once" >&2
running=0
for t in $targets; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-28s %12s  %s\n' target runs result
for t in $targets; do
  rc=$(cat "$logs/$t.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log" | tail -1)
  [ -n "$runs" ] || runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$logs/$t.log" | tail -1)
  seeds=""
  [ -d "tests/fuzz-seeds/$t" ] || seeds=" (no seeds)"
  if [ "$rc" = 0 ]; then
    result="nothing found$seeds"
  else
    failed=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$logs/$t.log" | tail -1)
    result="FOUND (exit $rc): ${artifact:-see $logs/$t.log}"
  fi
  printf '%-28s %12s  %s\n' "$t" "${runs:-?}" "$result"
done
if [ "$failed" != 0 ]; then
  echo "crash inputs are kept in $crashes; the fuzzers' output in $logs" >&2
fi
exit "$failed"
