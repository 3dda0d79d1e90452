#!/usr/bin/env bash
# Cross-builds Quorlin for Windows with MinGW-w64 and runs its tests under Wine in a private
# prefix, so nothing of the user's own Wine is touched. Wine plays and records through a
# private PulseAudio server started here.
#
#   scripts/test-windows.sh [ctest arguments]            the Windows host without Qt (windows-cross):
#                                                        channel and host cores, platform services,
#                                                        native audio, the program's Win32 steps
#   scripts/test-windows.sh --program [ctest arguments]  the whole program (windows-mingw) against
#                                                        Qt for Windows: the same host tests plus the
#                                                        Qt-based unit, integration and view tests,
#                                                        the program deployed into a runnable folder,
#                                                        packaged (installer and zip), started under
#                                                        Wine on a private X server, installed and
#                                                        uninstalled; what scripts/test.sh runs
# --program needs the Qt for Windows archive (QUORLIN_QT_MINGW_ARCHIVE, by default
# ../shared/toolchains/qt-6.4.2-mingw-x86_64.tar.zst beside the checkout); without it the
# whole program is skipped with a message and the host without Qt is tested instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --windows-cross

preset=windows-cross
if [ "${1:-}" = --program ]; then
  shift
  archive="${QUORLIN_QT_MINGW_ARCHIVE:-$PWD/../shared/toolchains/qt-6.4.2-mingw-x86_64.tar.zst}"
  if [ -f "$archive" ]; then
    preset=windows-mingw
  else
    echo "== SKIPPED: the whole Windows program: Qt for Windows not found at $archive (set QUORLIN_QT_MINGW_ARCHIVE); testing the Windows host without Qt instead"
  fi
fi
build="$PWD/build/$preset"

echo "== $preset build"
if [ "$preset" = windows-mingw ]; then
  # Unpacked into the build folder, again only when the archive changed (about a second).
  stamp="$(stat -c '%s %Y' "$archive")"
  if [ "$(cat "$build/prefix/.quorlin-archive" 2>/dev/null)" != "$stamp" ]; then
    echo "== unpacking Qt for Windows"
    rm -rf "$build/prefix"
    mkdir -p "$build"
    zstd -dc "$archive" | tar -x -C "$build"
    echo "$stamp" >"$build/prefix/.quorlin-archive"
  fi
  cmake --preset "$preset"
  # The runnable folder, and from it the installer and the portable zip.
  cmake --build --preset "$preset" -j 2 --target quorlin_deploy
  (cd "$build" && cpack --config CPackConfig.cmake)
  # The rest: the host, channel and Qt-based tests.
  cmake --build --preset "$preset" -j 2
else
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j 2
fi

# The same settings as the test preset, for the commands that prepare the prefix.
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=

# A private PulseAudio server with one null sink: what Wine plays goes there, and its
# monitor is Wine's default capture device. Short folder: socket paths are cut at 107 bytes.
pulse_dir=$(mktemp -d /tmp/quorlin-wine-pa.XXXXXX)
mkdir -p "$pulse_dir/run" "$pulse_dir/home"
chmod 700 "$pulse_dir/run"
PULSE_RUNTIME_PATH="$pulse_dir/run" HOME="$pulse_dir/home" setpriv --pdeathsig TERM -- \
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --disallow-exit=yes --realtime=no --high-priority=no \
  --log-target=file:"$pulse_dir/pa.log" \
  --load="module-null-sink sink_name=virt format=float32le rate=48000 channels=2" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$pulse_dir/run/native" &
pulse_pid=$!
export PULSE_SERVER="unix:$pulse_dir/run/native"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done

# Qt's Schannel backend cannot serve TLS under Wine, so the fakes of Google's services and
# of the update service have TLS served for them by this Linux process (the programs
# under test still speak TLS through Schannel with the test authority).
front_pid=
if [ "$preset" = windows-mingw ]; then
  python3 tests/support/tls_front.py "$pulse_dir/tls-front-port" &
  front_pid=$!
  for _ in $(seq 200); do [ -s "$pulse_dir/tls-front-port" ] && break; sleep 0.05; done
  export QUORLIN_TEST_TLS_FRONT="127.0.0.1:$(cat "$pulse_dir/tls-front-port")"
fi

# One wineserver for the whole run (otherwise each test program pays for starting one);
# the servers end however this script ends.
trap 'wineserver -k 2>/dev/null || true; kill "$pulse_pid" "$front_pid" 2>/dev/null || true; wait "$pulse_pid" "$front_pid" 2>/dev/null || true; rm -rf "$pulse_dir"' EXIT

if [ ! -e "$WINEPREFIX/.quorlin-prepared" ]; then
  echo "== preparing the Wine prefix"
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wineboot -i >/dev/null 2>&1
  # No display (windows are created but not shown), and no crash debugger: a crashing
  # test must fail, not wait in winedbg.
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1
  wineserver -k
  wineserver -w
  touch "$WINEPREFIX/.quorlin-prepared"
fi

if [ "$preset" = windows-mingw ]; then
  # Qt's offscreen platform, which the Qt-based tests use, reads fonts from one folder.
  mkdir -p "$build/test-fonts"
  cp -u /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf \
    /usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf "$build/test-fonts/"
fi

wineserver -p
# Wine's own services start with the first program; started here, with their output
# going nowhere, they cannot hold on to ctest's pipes.
wineboot >/dev/null 2>&1

# The test certificate authority among the prefix's trusted roots: Wine's Schannel does
# not find an issuer among the authorities a program adds for itself (Qt's way), only
# among the system's.
if [ "$preset" = windows-mingw ]; then
  /usr/bin/python3 -c 'import sys; sys.path.insert(0, "tests/system/windows"); import program_under_wine
program_under_wine.trust_test_authority(sys.argv[1])' "$WINEPREFIX"
fi

echo "== $preset tests (Wine)"
# Each test program runs once, its whole suite in one Wine process, two programs at a time
# (the presets' jobs); tests/support/gtest_under_wine.py leaves out what
# tests/support/not_under_wine.txt lists, each with its reason, and lists every case.
rm -rf "$build/wine-cases"
status=0
ctest --preset "$preset" "$@" || status=$?
if [ -d "$build/wine-cases" ]; then
  echo "== $preset cases under Wine: $(cat "$build/wine-cases"/*.txt | cut -d' ' -f1 | sort | uniq -c | xargs)"
  grep -h '^FAIL ' "$build/wine-cases"/*.txt || true
fi
exit "$status"
