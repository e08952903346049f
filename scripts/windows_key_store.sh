#!/usr/bin/env bash
# Builds the Windows Credential Manager key store with mingw-w64, with a small check program, and runs
# that program under Wine when Wine is installed. Usage: scripts/windows_key_store.sh <output folder>
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/windows}
mkdir -p "$out/include"
# Only the JSON library's headers are shared with the Linux build; the rest of /usr/include is not.
ln -sfn /usr/include/nlohmann "$out/include/nlohmann"

cxx=x86_64-w64-mingw32-g++
flags=(-std=c++2b -O1 -Wall -Wextra -Wshadow -Werror -DUNICODE -D_UNICODE -Isrc -isystem "$out/include")
sources=(src/storage/key_store.cpp src/storage/master_key.cpp src/storage/windows/key_store_windows.cpp
         tests/storage/windows/credential_manager_check.cpp)
"$cxx" "${flags[@]}" "${sources[@]}" -o "$out/credential_manager_check.exe" \
  -static -ladvapi32 -lbcrypt
echo "windows key store: built $out/credential_manager_check.exe"

wine_cmd=$(command -v wine64 || command -v wine || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
if [ -z "$wine_cmd" ]; then
  echo "windows key store: Wine is not installed; the Credential Manager check was compiled but not run"
  exit 0
fi
case $out in /*) prefix="$out/wineprefix" ;; *) prefix="$PWD/$out/wineprefix" ;; esac
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
timeout 300 "$wine_cmd" "$out/credential_manager_check.exe"
