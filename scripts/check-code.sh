#!/usr/bin/env bash
# The checks that keep the tree in shape, beside the tests:
#   - C++ formatting (.clang-format) of every tracked C++ file, or with `--changed <base>`
#     only of the files changed since <base>;
#   - the layering rule: app/ and channel/ never include host/, and only the program's
#     entry (host/program/main.cpp) includes app/;
#   - the OS rule: in app/, channel/ and host/, an OS header (POSIX, Win32/COM, the Linux
#     sound and desktop libraries) is included only inside an OS folder (.../linux/,
#     .../windows/), so what differs per OS sits behind a plain interface;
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

echo "== OS headers"
os_headers='unistd\.h|fcntl\.h|pwd\.h|poll\.h|dlfcn\.h|pthread\.h|termios\.h|sys/[^>]*|arpa/[^>]*|netinet/[^>]*|netdb\.h'
os_headers+='|pulse/[^>]*|pipewire/[^>]*|spa/[^>]*|libsecret/[^>]*|glib\.h|gio/[^>]*|X11/[^>]*|xcb/[^>]*|wayland-[^>]*'
os_headers+='|windows\.h|winsock2?\.h|ws2tcpip\.h|io\.h|unknwn\.h|objbase\.h|ole2\.h|propidl\.h|shlobj\.h|shellapi\.h'
os_headers+='|knownfolders\.h|wincred\.h|dwmapi\.h|shellscalingapi\.h|mmsystem\.h|mmreg\.h|mmdeviceapi\.h'
os_headers+='|audioclient[^>]*|audiopolicy\.h|ks\.h|ksmedia\.h|wrl/[^>]*|winrt/[^>]*'
if git grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($os_headers)>" -- app channel host \
  ':!:*/linux/*' ':!:*/windows/*'; then
  echo "OS headers: include these only in an OS folder (e.g. host/program/linux/) behind an interface" >&2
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
