#!/usr/bin/env bash
# Plays a short scripted game of the real executable under valgrind's memcheck on its own
# Xvfb display (with evilwm): start, a few answers, the help page, back to the start page,
# a typed name, Escape. Fails on any memcheck error or definite leak that the suppressions
# in quorbel.supp (X and driver libraries only) do not cover.
# Usage: tests/valgrind/run-valgrind.sh <build folder>   (a build without sanitizers)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
for tool in valgrind Xvfb evilwm xdotool; do
  command -v "$tool" >/dev/null || { echo "run-valgrind: $tool is missing" >&2; exit 2; }
done

log="$build/valgrind.log"
work=$(mktemp -d /tmp/quorbel-valgrind.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and names it on the pipe once it takes clients (no
# $(...): Xvfb would hold that open). -r: no auto-repeat, so a key release that valgrind's
# slowness delays is not a second press.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -r 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
pids+=("$xvfb")
number=""
read -r -t 60 number <"$work/displayfd" || true
if [ -z "$number" ] || ! kill -0 "$xvfb" 2>/dev/null; then
  echo "run-valgrind: Xvfb did not start" >&2
  exit 2
fi
export DISPLAY=":$number"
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
timeout 10 xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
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

# Escape until the game has gone: one that a loaded machine lets the game miss is sent again.
# The bound covers valgrind's leak check at the exit too.
deadline=$(($(date +%s) + 150))
while kill -0 "$game" 2>/dev/null; do
  if [ "$(date +%s)" -ge "$deadline" ]; then
    echo "run-valgrind: the game did not end within 150 s of Escape" >&2
    kill "$game" 2>/dev/null || true
    break
  fi
  xdotool key --window "$window" Escape >/dev/null 2>&1 || true
  for _ in $(seq 10); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.5
  done
done
status=0
wait "$game" || status=$?
echo "run-valgrind: the game ended with $status after $(( $(date +%s) - start )) s; log in $log"
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost' "$log" || true
if [ "$status" -ne 0 ]; then
  sed -n '/^==[0-9]*== [^ ]/,$p' "$log" | grep -v '^==[0-9]*== *$' | head -n 80 >&2
fi
exit "$status"
