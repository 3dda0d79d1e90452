#!/usr/bin/env bash
# Runs a command on a private D-Bus session with an unlocked GNOME Keyring as its
# Secret Service, in a private home folder that is removed afterwards.
set -uo pipefail

if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
  echo "with-secret-service: dbus-run-session and gnome-keyring-daemon are needed (scripts/install-deps.sh)" >&2
  exit 1
fi

work=$(mktemp -d /tmp/quorlin-secrets.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data" "$work/config" "$work/run"
chmod 700 "$work/run"
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run

timeout -k 5 300 dbus-run-session -- bash -c '
  printf "quorlin-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
  "$@"' _ "$@"
