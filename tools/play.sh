#!/usr/bin/env bash
# Installs what is missing, builds Quorbel and starts it from its build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake --preset dev
cmake --build --preset dev
cd build/dev
exec ./quorbel
