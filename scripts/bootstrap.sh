#!/usr/bin/env bash
# Installs what the build and the tests need and is not on the machine yet: Debian packages
# (through apt, as root or with sudo) and the pinned npm packages. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  libssl-dev nlohmann-json3-dev libsecret-1-dev libbrotli-dev libwebkit2gtk-4.1-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  xvfb xauth webkit2gtk-driver gnome-keyring dbus-x11 libsecret-tools xdotool
  chromium g++-mingw-w64-x86-64 wine64 fonts-dejavu-core
  clang-16 libclang-rt-16-dev poppler-utils python3-icalendar dosfstools fusefat
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Node.js 20.19 or newer is needed by the front end's build tools; Debian 12's own nodejs is older.
if ! command -v node >/dev/null 2>&1; then
  echo "bootstrap: Node.js 20.19 or newer is required (with npm) and was not found" >&2
  exit 1
fi
node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)' || {
  echo "bootstrap: Node.js $(node --version) is too old; 20.19 or newer is required" >&2
  exit 1
}

install_npm() {
  local dir=$1
  local stamp="$dir/node_modules/.bootstrap-stamp"
  if [ ! -f "$stamp" ] || [ "$dir/package-lock.json" -nt "$stamp" ]; then
    echo "bootstrap: npm ci in $dir"
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund)
    touch "$stamp"
  fi
}
install_npm deps
install_npm frontend
install_npm tests/e2e-desktop
