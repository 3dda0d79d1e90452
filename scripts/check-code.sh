#!/usr/bin/env bash
# The checks that keep the tree in shape, beside the tests:
#   - C++ formatting (.clang-format) of every tracked C++ file, or with `--changed <base>`
#     only of the files changed since <base>;
#   - the layering rule: app/ and channel/ never include host/, and only the program's
#     entry (host/program/main.cpp) includes app/;
#   - qmllint over the QML module, with the build directory given by QUORLIN_BUILD_DIR
#     (default build/ci; it must be configured).
set -euo pipefail
cd "$(dirname "$0")/.."

failed=0

if [ "${1:-}" = "--changed" ]; then
  mapfile -t sources < <(git diff --name-only --diff-filter=d "${2:?base commit}" -- '*.cpp' '*.h')
else
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
fi
echo "== format: ${#sources[@]} files"
for file in "${sources[@]}"; do
  if ! clang-format --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" -; then
    failed=1
  fi
done

echo "== layering"
if grep -rnE '#include +"host/' app channel; then
  echo "layering: app/ and channel/ must not include host/" >&2
  failed=1
fi
if grep -rlE '#include +"app/' host | grep -vx 'host/program/main.cpp'; then
  echo "layering: only host/program/main.cpp may include app/" >&2
  failed=1
fi

echo "== qmllint"
build_dir="${QUORLIN_BUILD_DIR:-build/ci}"
if ! cmake --build "$build_dir" --target quorlin_app_ui_qmllint; then
  failed=1
fi

if [ "$failed" -ne 0 ]; then
  echo "check-code: failed" >&2
  exit 1
fi
echo "check-code: all checks passed"
