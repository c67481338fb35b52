#!/usr/bin/env bash
# Renders assets/icons/png/ from the Material Design icon font of Debian's
# fonts-material-design-icons-iconfont (Apache-2.0), with a small Qt program.
# Needs: g++, pkg-config, qt6-base-dev, fonts-material-design-icons-iconfont.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
font=$(dpkg -L fonts-material-design-icons-iconfont | grep 'MaterialIcons-Regular\.ttf$' | head -1)
codes=$(dpkg -L fonts-material-design-icons-iconfont | grep 'scss/_variables\.scss$' | head -1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -fPIC -O1 "$root/scripts/render_icons.cpp" -o "$work/render_icons" \
  $(pkg-config --cflags --libs Qt6Gui)
"$work/render_icons" "$font" "$codes" "$root/assets/icons/png"
echo "icons written to $root/assets/icons/png"
