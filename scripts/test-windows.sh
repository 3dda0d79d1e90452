#!/usr/bin/env bash
# Cross-builds the Windows host (channel core, host core, Windows platform services and
# the program's Windows steps, with their tests) with MinGW-w64 and runs the tests under
# Wine in a private prefix, so nothing of the user's own Wine is touched.
# Extra arguments go to ctest, e.g. `scripts/test-windows.sh -R windows_platform`.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows-cross

echo "== windows-cross build"
cmake --preset windows-cross
cmake --build --preset windows-cross

# The same settings as the test preset, for the commands that prepare the prefix.
export WINEPREFIX="$PWD/build/windows-cross/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=

# One wineserver for the whole run (otherwise each test program pays for starting one),
# ended however this script ends.
trap 'wineserver -k 2>/dev/null || true' EXIT

if [ ! -e "$WINEPREFIX/.quorlin-prepared" ]; then
  echo "== preparing the Wine prefix"
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wineboot -i >/dev/null 2>&1
  # No display (windows are created but not shown), and no crash debugger: a crashing
  # test must fail, not wait in winedbg.
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
  wineserver -k
  wineserver -w
  touch "$WINEPREFIX/.quorlin-prepared"
fi

wineserver -p
# Wine's own services start with the first program; started here, with their output
# going nowhere, they cannot hold on to ctest's pipes.
wineboot >/dev/null 2>&1

echo "== windows-cross tests (Wine)"
ctest --preset windows-cross "$@"
