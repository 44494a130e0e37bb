#!/usr/bin/env bash
# Installs the Debian packages that one of the two commands needs, when any
# is missing (as root, or through sudo).
#
#   scripts/deps.sh run    building and starting the viewer (scripts/run.sh)
#   scripts/deps.sh test   that, and everything the tests need (scripts/test.sh)
set -euo pipefail

# The compiler and CMake; Boost's headers, whose fixed-width integers decide
# what the engine's floating-point predicates cannot, and GMP, whose
# rationals decide the rest; the X, Xt, Athena and Xmu development
# files; the menu buttons' standard bitmap and the widgets' fonts; cairo
# (found through pkg-config), which the viewer's Export draws with; Xvfb and
# ImageMagick for a machine without a display, where run.sh saves a
# screenshot.
run_packages=(
  g++ make cmake pkg-config libboost-dev libgmp-dev
  libx11-dev libxt-dev libxaw7-dev libxmu-dev xbitmaps xfonts-base
  libcairo2-dev
  xvfb imagemagick
)

# GoogleTest and Google Benchmark; Boost's and CGAL's exact Voronoi
# diagrams as oracles; poppler and libxml2 to read drawings written to files
# back; clang with its runtime for libFuzzer; xdotool and xwd to drive and
# see the viewer; apache2 and iproute2 to run the launcher under a real web
# server in a network of its own; dpkg-dev and file to build the Debian
# package (CPack finds its run-time dependencies with both), and
# desktop-file-utils, man-db and groff to check what it installs. The
# launcher's browser mode, end to end: tigervnc-standalone-server (Xvnc, the
# session's X server with its VNC front), websockify (the WebSocket bridge
# the page connects through), novnc (the page's VNC client, served by
# Apache) and chromium (the visitor's browser, headless, driven over its
# DevTools pipe); Apache's mod_proxy_wstunnel comes with apache2.
test_packages=(
  libgtest-dev libbenchmark-dev
  libboost-dev libcgal-dev
  poppler-utils libxml2-dev
  clang libclang-rt-14-dev
  xdotool x11-apps
  apache2 iproute2
  tigervnc-standalone-server websockify novnc chromium
  dpkg-dev file desktop-file-utils man-db groff-base
)

case "${1:-}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
  echo "usage: $0 run|test" >&2
  exit 2
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "Need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
