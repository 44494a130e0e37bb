#!/usr/bin/env bash
# Builds the viewer and starts it on your display.
#
#   scripts/run.sh [viewer options]
#
# Installs what is missing first (through scripts/deps.sh, as root or with
# sudo), then configures and builds the viewer alone (no tests, no
# benchmarks) in build-run/. Without DISPLAY it starts a private Xvfb, starts
# the viewer there, saves a screenshot and says where; the viewer keeps
# running until you press Ctrl-C.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-run"

bash "$root/scripts/deps.sh" run

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUOREL_TESTS=OFF -DQUOREL_BENCH=OFF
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

# import finds the window by its name; while there is none yet it waits for a
# click instead, so each try gets a second.
shot="$build/quorel-screenshot.png"
deadline=$((SECONDS + 30))
until timeout 1 import -window quorel "$shot" 2>/dev/null; do
  if ! kill -0 "$viewer" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
    echo "the viewer did not open its window" >&2
    exit 1
  fi
done
echo "The viewer runs on $DISPLAY (pid $viewer); screenshot saved to $shot"
echo "Press Ctrl-C to stop it."
wait "$viewer"
