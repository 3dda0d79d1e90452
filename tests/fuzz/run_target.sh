#!/usr/bin/env bash
# Runs one fuzz target for <seconds> over its corpus and dictionary (found beside this
# script by the target's name). New inputs go to <work>/<name>/corpus, never into the
# repository's corpus; crashes, leaks and hangs end the run with a failure and leave their
# input in <work>/<name>/. Further arguments go to libFuzzer.
#   run_target.sh <target binary> <seconds> <work folder> [libFuzzer options...]
set -euo pipefail
binary=$1
seconds=$2
work=$3
shift 3
here="$(cd "$(dirname "$0")" && pwd)"
name="$(basename "$binary")"
mkdir -p "$work/$name/corpus"

dictionary=()
[ -f "$here/dict/$name.dict" ] && dictionary=("-dict=$here/dict/$name.dict")

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/$name/" "${dictionary[@]}" "$@" "$work/$name/corpus" "$here/corpus/$name"
