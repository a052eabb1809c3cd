#!/usr/bin/env bash
# Installs what is missing, builds Quorbel and runs the whole test suite: the unit tests
# on SDL's dummy drivers and the end-to-end tests, which start their own Xvfb servers, after
# a short check of the frame benchmark, so that the run ends in CTest's summary.
# With QUORBEL_PACKAGE_TEST=1 (CI, as root) it then builds the Debian package, lints it
# and tests it installed (packaging/test-deb.sh). With QUORBEL_SANITIZE_SUITE=1 (as in CI)
# the suite finally runs a second time under the AddressSanitizer/UBSan build.
# The dev suite includes a 10 s run of each fuzz target and a valgrind run of a scripted
# game. With QUORBEL_LONG_TESTS=1 it adds two simulated hours of soak and five minutes
# per fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake --preset dev
cmake --build --preset dev
# The frame benchmark's short check: reports each frame as a multiple of a memcpy and fails
# on heap allocations in a steady frame, or on a frame or start-up beyond twice its goal.
(cd build/dev && ./bench/quorbel_bench --check)
# The simulated child's short check: fails when Üben does not bring a child who misses 20 of
# the 100 problems of the Einmaleins to all green within 50 games in at most a third of the
# apples of normal play, or strikes fewer than 75 % or more than 90 % of the apples.
./build/dev/bench/quorbel_child --check
ctest --preset dev
if [ "${QUORBEL_LONG_TESTS:-0}" = 1 ]; then
  (cd build/dev && QUORBEL_SOAK_MINUTES=120 ./tests/quorbel_tests --gtest_filter='SoakTest.*')
  bash tests/fuzz/run-fuzzers.sh build/dev 300
fi
if [ "${QUORBEL_PACKAGE_TEST:-0}" = 1 ]; then
  bash packaging/test-deb.sh
fi
# With QUORBEL_WINDOWS_TEST=1 (as in CI) it builds the Windows edition (tools/windows.sh:
# the libraries from Debian's sources, cached outside the clone; the folder and the setup
# program) and runs its tests under Wine: the unit suite, the executable's checks, the game
# in Xvfb and the setup program in a fresh prefix.
if [ "${QUORBEL_WINDOWS_TEST:-0}" = 1 ]; then
  windows_start=$(date +%s)
  bash tools/windows.sh
  ctest --preset windows
  echo "test.sh: Windows build and tests took $(($(date +%s) - windows_start)) s"
fi
# With QUORBEL_WEB_TEST=1 (as in CI) it builds the web edition (tools/web.sh: the libraries
# from Debian's sources with Debian's emscripten, cached outside the clone; the page's folder
# build/web) and runs its tests: the unit suite under node, the page in headless Chromium
# (and the whole game in headless Firefox).
if [ "${QUORBEL_WEB_TEST:-0}" = 1 ]; then
  web_start=$(date +%s)
  bash tools/web.sh --all
  ctest --preset web
  sed 's/^/test.sh: web: /' build/web-wasm/e2e-artifacts/figures.txt
  echo "test.sh: web build and tests took $(($(date +%s) - web_start)) s"
fi
if [ "${QUORBEL_SANITIZE_SUITE:-0}" = 1 ]; then
  cmake --preset asan
  cmake --build --preset asan
  ctest --preset asan
fi
