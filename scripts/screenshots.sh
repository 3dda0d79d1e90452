#!/usr/bin/env bash
# Renders the live dubbing page (idle, and running with caption lines, their delays and an
# error), the transcript page, the caption overlay and the settings page in Persian and
# English, wide and narrow, to PNG files (default folder: build/screenshots).
# With --store it also copies the four that the package's metainfo shows into
# host/resources/screenshots, the images published under https://quorlin.app/screenshots/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
store=""
if [ "${1:-}" = "--store" ]; then
  store=1
  shift
fi
out="${1:-$root/build/screenshots}"
cd "$root"
[ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
cmake --build --preset dev --target quorlin_screenshots
build/dev/tests/app/ui/quorlin_screenshots "$out"

if [ -n "$store" ]; then
  # <rendered screen> <name in the metainfo>
  while read -r screen name; do
    cp "$out/$screen.png" "host/resources/screenshots/$name.png"
  done <<'LIST'
en-1280-live-running live
en-1280-transcript transcript
en-1280-settings settings
fa-1280-live-running live-persian
LIST
  echo "screenshots: stored in host/resources/screenshots"
fi
