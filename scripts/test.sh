#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: the CI build
# (optimised, warnings as errors) and the AddressSanitizer + UBSan build.
# Extra arguments go to ctest, e.g. `scripts/test.sh -L unit` runs one layer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

for preset in ci asan; do
  echo "== $preset build"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  echo "== $preset tests"
  ctest --preset "$preset" "$@"
done
