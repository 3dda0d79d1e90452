#!/usr/bin/env bash
# Renders the live dubbing page (idle, and running with caption lines, their delays and an
# error), the transcript page, the caption overlay and the settings page in Persian and
# English, wide and narrow, to PNG files (default folder: build/screenshots).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/screenshots}"
cd "$root"
[ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
cmake --build --preset dev --target quorlin_screenshots
build/dev/tests/app/ui/quorlin_screenshots "$out"
