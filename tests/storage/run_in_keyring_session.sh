#!/bin/sh
# Runs a program inside a private D-Bus session with its own unlocked GNOME Keyring, in a throw-away
# home directory, so the Secret Service tests never touch a real user's keyring. With
# ORVALIN_TEST_KEYRING=none the keyring daemon runs with no keyring at all, as on a first use.
# Usage: run_in_keyring_session.sh <program> [arguments...]
set -eu
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvalin-keyring.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
export HOME="$tmp/home"
export XDG_RUNTIME_DIR="$tmp/run"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c '
  if [ "${ORVALIN_TEST_KEYRING:-}" = none ]; then
    gnome-keyring-daemon --start --components=secrets >/dev/null || exit 1
  else
    printf %s orvalin-test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
  fi
  exec "$@"
' sh "$@" 2> "$tmp/stderr" || { status=$?; grep -v "Failed to set fd limit" "$tmp/stderr" >&2 || true; exit $status; }
grep -v "Failed to set fd limit" "$tmp/stderr" >&2 || true
