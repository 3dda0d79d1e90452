#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that building, running and testing Quorlin need.
# Only packages that are missing are installed; a machine that has them all is left alone.
#   scripts/install-deps.sh                  the program and its Linux tests
#   scripts/install-deps.sh --windows-cross  also MinGW-w64 and Wine, for the Windows host's tests
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-websockets-dev qt6-svg-dev qcoro-qt6-dev
  # lrelease compiles the interface translations; lupdate checks them in a test
  qt6-l10n-tools
  nlohmann-json3-dev libsecret-1-dev libpulse-dev libssl-dev libsoundtouch-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # checks: formatting, the QML linter
  clang-format qt6-declarative-dev-tools
  # the Debian package: its dependencies, its manual page (from --help), the checks
  # distributions run on packages, desktop entries and AppStream metadata
  dpkg-dev help2man lintian desktop-file-utils appstream
  # fuzzing: clang with libFuzzer and the sanitizers' runtime
  clang libclang-rt-14-dev
  # run: Qt Quick, fonts, the X11 platform
  qt6-qpa-plugins libgl1-mesa-dri fonts-noto-core
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml
  qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qttest
  qml6-module-qtwebsockets libqt6svg6
  # the save dialog of the transcript page (Qt's own where the desktop offers none)
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  # tests: a private X server, D-Bus session with a Secret Service, a private audio server
  xvfb xauth x11-utils dbus dbus-x11 gnome-keyring libsecret-tools
  pulseaudio pulseaudio-utils espeak-ng sox openssl ca-certificates procps
  # tests of the program: a tray on the private X server, clicks into it, slow sockets
  trayer xdotool strace
  # the exported subtitles are read back by a parser we did not write (ffprobe); a window
  # manager keeps the caption overlay above the other windows
  ffmpeg openbox
  # end-to-end tests: the accessibility bus and its Python client, window messages,
  # private network namespaces
  at-spi2-core gir1.2-atspi-2.0 python3-gi python3-xlib iproute2 util-linux
  # a Secret Service that never answers, for the silent-keyring test
  python3-dbus
)

# The audio tests also run against PipeWire's pulse server. Installing pipewire-pulse on a
# desktop that runs PulseAudio would take over the user's sound server at the next login, so
# it is installed only on CI and on machines without systemd (containers); elsewhere those
# tests skip unless PipeWire is already there.
if [ -n "${CI:-}" ] || [ ! -d /run/systemd/system ]; then
  packages+=(pipewire pipewire-pulse wireplumber)
fi

# The Windows program is cross-built with MinGW-w64 (posix threads) against the unpacked
# Qt for Windows (zstd), deployed (objdump, strip), packaged (makensis, zip) and tested
# under Wine; only the test command needs them.
if [ "${1:-}" = --windows-cross ]; then
  packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools wine wine64 googletest
    zstd nsis)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is present"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
