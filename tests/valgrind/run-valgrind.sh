#!/usr/bin/env bash
# Plays a short scripted game of the real executable under valgrind's memcheck on its own
# Xvfb display (with evilwm): start, a few answers, the help page, back to the start page,
# a typed name, Escape. Fails on any memcheck error or definite leak that the suppressions
# in quorbel.supp (X and driver libraries only) do not cover.
# Usage: tests/valgrind/run-valgrind.sh <build folder>   (a build without sanitizers)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
for tool in valgrind Xvfb evilwm xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "run-valgrind: $tool is missing" >&2; exit 2; }
done

display=""
for n in $(seq 140 199); do
  if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "run-valgrind: no free X display" >&2; exit 2; }

log="$build/valgrind.log"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# -r: no auto-repeat, so a key release that valgrind's slowness delays is not a second press.
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -r >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
evilwm >/dev/null 2>&1 &
pids+=($!)

start=$(date +%s)
cd "$build"
# The software renderer and an unaccelerated window surface keep the GL driver (and its
# own allocations and errors) out of the run.
SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
  valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=3 \
  --num-callers=30 --gen-suppressions=all --suppressions="$here/quorbel.supp" --log-file="$log" ./quorbel &
game=$!

window=""
for _ in $(seq 120); do
  window=$(xdotool search --name '^Quorbel$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
if [ -z "$window" ]; then
  echo "run-valgrind: the game's window did not appear" >&2
  kill "$game" 2>/dev/null || true
  tail -n 30 "$log" >&2
  exit 1
fi

key() { xdotool key --window "$window" --delay 150 "$@"; sleep 0.5; }
sleep 2
xdotool windowfocus --sync "$window" 2>/dev/null || true
key F5
key 1 2 space 7 space
sleep 8 # apples sink and the witch blinks
key 5 space
key F1
sleep 1
key F1
key F2
xdotool type --window "$window" --delay 200 "Anna"
sleep 1
key BackSpace
key Escape

status=0
wait "$game" || status=$?
echo "run-valgrind: the game ended with $status after $(( $(date +%s) - start )) s; log in $log"
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost' "$log" || true
if [ "$status" -ne 0 ]; then
  sed -n '/^==[0-9]*== [^ ]/,$p' "$log" | grep -v '^==[0-9]*== *$' | head -n 80 >&2
fi
exit "$status"
