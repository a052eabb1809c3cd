#!/usr/bin/env bash
# Installs what is missing, builds Quorbel and runs the whole test suite: the unit tests
# on SDL's dummy drivers and the end-to-end tests, which start their own Xvfb servers.
# With QUORBEL_SANITIZE_SUITE=1 (as in CI) the suite runs a second time under the
# AddressSanitizer/UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
if [ "${QUORBEL_SANITIZE_SUITE:-0}" = 1 ]; then
  cmake --preset asan
  cmake --build --preset asan
  ctest --preset asan
fi
