#!/usr/bin/env bash
# Set-up for a fresh Debian 12 machine: installs the Debian packages the program
# needs, builds it, then either starts the program (run) or runs every test (test).
set -euo pipefail
mode=${1:-run}
cd "$(dirname "$0")/.."

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  libsqlite3-dev sqlite3 nlohmann-json3-dev libcups2-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-noto-cjk fonts-material-design-icons-iconfont qt6-translations-l10n
  cups cups-bsd socat xvfb xauth openssl
)
installed=$(dpkg-query -W -f='${Status}\n' "${PACKAGES[@]}" 2>/dev/null | grep -c '^install ok installed$' || true)
if [ "$installed" -ne "${#PACKAGES[@]}" ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"
fi

cmake --preset default
cmake --build --preset default

case "$mode" in
  run)
    exec build/default/bin/velto-pos
    ;;
  test)
    ctest --preset default
    ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
