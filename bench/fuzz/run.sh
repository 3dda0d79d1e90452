#!/usr/bin/env bash
# Long fuzzing runs: builds the fuzz targets (preset fuzz) and runs each for <seconds>
# (default 3600) over its corpus, one after another at the lowest priority, then prints
# per target the executions, executions per second and coverage (edges, features) at the
# end. New inputs and any crash land in build/fuzz/long/<target>/; logs beside them.
#   bench/fuzz/run.sh [seconds] [target ...]
# QUORLIN_FUZZ_RUNS=<n> also stops each target after n executions. New inputs stay below
# QUORLIN_FUZZ_MAX_LEN bytes (default 8192; corpus files are cut to it): the crash inputs
# kept in the corpora are hundreds of kilobytes, and inputs that size would slow the search
# a hundredfold. The regression run of the test command replays them whole.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-3600}
shift || true
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find build/fuzz/tests/fuzz -maxdepth 1 -type f -name '*_fuzz' -perm -u+x -printf '%f\n' | sort)
fi

work=build/fuzz/long
mkdir -p "$work"
options=("-max_len=${QUORLIN_FUZZ_MAX_LEN:-8192}")
[ -n "${QUORLIN_FUZZ_RUNS:-}" ] && options+=("-runs=$QUORLIN_FUZZ_RUNS")

failed=0
summary="$work/summary.txt"
printf '%-32s %14s %10s %8s %8s  %s\n' target executions exec/s cov ft result | tee "$summary"
for target in "${targets[@]}"; do
  log="$work/$target.log"
  result=ok
  nice -n 19 tests/fuzz/run_target.sh "build/fuzz/tests/fuzz/$target" "$seconds" "$work" "${options[@]}" >"$log" 2>&1 ||
    { result="FAILED (see $log)"; failed=1; }
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  printf '%-32s %14s %10s %8s %8s  %s\n' "$target" "${executions:-?}" "${speed:-?}" \
    "$(awk '{print $2}' <<<"$coverage")" "$(awk '{print $4}' <<<"$coverage")" "$result" | tee -a "$summary"
done
exit $failed
