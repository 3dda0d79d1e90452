#!/usr/bin/env bash
# Builds the Debian package build/<preset>/quorlin_<version>_<arch>.deb and checks it as a
# distribution would (tests/package/check_package.py): desktop-file-validate, appstreamcli,
# lintian, and an install into a fresh folder whose program is started on a private X server.
#   scripts/package.sh        from the release preset (the program alone, optimised)
#   scripts/package.sh ci     from the ci build, the binary every test ran (the test command)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"

scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
rm -f build/"$preset"/quorlin_*.deb
(cd build/"$preset" && cpack --config CPackConfig.cmake)
deb="$(ls build/"$preset"/quorlin_*.deb)"
/usr/bin/python3 tests/package/check_package.py "$deb"
echo "package: $deb"
