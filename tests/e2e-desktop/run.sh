#!/bin/sh
# Runs a Node script against the real desktop program: under Xvfb when there is no display, inside a
# private D-Bus session with its own unlocked GNOME Keyring (the master key's store), in a throw-away
# home directory. Each test then gives the program a fresh profile of its own.
# Usage: run.sh <node arguments...>
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvalin-window-run.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
export HOME="$tmp/home"
export XDG_RUNTIME_DIR="$tmp/run"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
unset WAYLAND_DISPLAY GNOME_KEYRING_CONTROL
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
inner='printf %s orvalin-e2e | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
exec node "$@"'
cd "$here"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- sh -c "$inner" sh "$@"
else
  exec dbus-run-session -- sh -c "$inner" sh "$@"
fi
