#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the CI build (optimised,
# warnings as errors) with the code checks (format, layering, qmllint), the
# AddressSanitizer + UBSan build, the ThreadSanitizer build of the modules whose work
# crosses threads (channel, host core, host audio), a short run of every fuzz target over
# its corpus (clang; bench/fuzz/run.sh runs them for long), and the whole program
# cross-built for Windows with MinGW-w64 against Qt for Windows, its tests, the program and
# its installer under Wine (without the Qt for Windows archive: the Windows host without Qt).
# After the CI build's tests, its program is packaged and the package checked
# (scripts/package.sh ci).
# Extra arguments go to ctest, e.g. `scripts/test.sh -L unit` runs one layer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

for preset in ci asan tsan fuzz; do
  echo "== $preset build"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  if [ "$preset" = ci ]; then
    QUORLIN_BUILD_DIR=build/ci scripts/check-code.sh
  fi
  echo "== $preset tests"
  ctest --preset "$preset" "$@"
  if [ "$preset" = ci ]; then
    echo "== package"
    scripts/package.sh ci
  fi
done

scripts/test-windows.sh --program "$@"
