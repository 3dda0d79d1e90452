#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release

program=build/release/host/program/quorlin
if [ ! -x "$program" ]; then
  echo "run: the build is complete, but this version has no program to start yet" >&2
  exit 1
fi
exec "$program" "$@"
