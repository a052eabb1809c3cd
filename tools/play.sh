#!/usr/bin/env bash
# Installs what building and running the game needs, builds the game and its assets (no
# tests, no benchmark) and starts it from its build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh game
cmake --preset play
cmake --build --preset play
cd build/play
exec ./quorbel
