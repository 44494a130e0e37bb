#!/usr/bin/env bash
# Builds the viewer and starts it on your display.
#
#   scripts/run.sh [viewer options]
#
# Installs what is missing first (through scripts/deps.sh, as root or with
# sudo), then configures and builds in build/. Without DISPLAY it starts a
# private Xvfb, starts the viewer there, saves a screenshot and says where;
# the viewer keeps running until you press Ctrl-C.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

bash "$root/scripts/deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)" --target quorel
quorel="$build/viewer/quorel"

if [ -n "${DISPLAY:-}" ]; then
  exec "$quorel" "$@"
fi

# No display: a private Xvfb on a free display number of its own choosing.
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo"
rm -f "$fifo"
export DISPLAY=":$number"
echo "DISPLAY is not set: started a private Xvfb on $DISPLAY (pid $xvfb)."

"$quorel" "$@" &
viewer=$!
cleanup() {
  kill "$viewer" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

if ! timeout 30 xdotool search --sync --name '^quorel$' >/dev/null; then
  echo "the viewer did not open its window" >&2
  exit 1
fi
shot="$build/quorel-screenshot.png"
xwd -silent -name quorel | convert xwd:- "$shot"
echo "The viewer runs on $DISPLAY (pid $viewer); screenshot saved to $shot"
echo "Press Ctrl-C to stop it."
wait "$viewer"
