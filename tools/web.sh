#!/usr/bin/env bash
# Builds the web edition on this Debian machine and leaves build/web/, a static folder that
# any web server can serve: index.html with its style and script, the game (quorbel.js,
# quorbel.wasm, compressed), its data package (quorbel-data.js, quorbel.data, compressed:
# ImgData, Sound as Ogg Vorbis, fonts), the manifest, the service worker, the icons and the
# licences, each (but index.html and the worker) named after its content.
# Steps: installs the packages it needs (tools/setup-deps.sh web, and web-test for --all:
# the browsers of the tests), adds a deb-src entry for
# the Debian archive apt already uses, builds the libraries for the browser from Debian's
# source packages with Debian's emscripten (tools/web/build-libs.sh) or reuses them from the
# cache, bakes the pictures and sounds with the native tools, and builds with the "web"
# preset through emcmake.
#
# The libraries are kept outside the clone, in
#   ${QUORBEL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorbel/web-libs}/<key>/
# where <key> is a hash of the Debian versions of the library sources and of the tools that
# build them, emscripten's version and the build scripts: a change of any of them builds a
# fresh set beside the old one.
# With --all it also builds the unit tests and configures the page's tests (tools/test.sh
# does, for QUORBEL_WEB_TEST=1); without it, nothing of the tests is needed or built.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
targets=(--target quorbel_web_site)
tests=OFF
deps=web
if [ "${1:-}" = --all ]; then
  targets=()
  tests=ON
  deps=web-test
fi

# emcc's JavaScript tools need Debian's node modules (acorn) when the node on the path is
# not Debian's own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# --- packages ---------------------------------------------------------------------------
bash tools/setup-deps.sh "$deps"

# --- deb-src ----------------------------------------------------------------------------
# shellcheck source=debian-sources.sh
. tools/debian-sources.sh
quorbel_add_deb_src web.sh

# --- libraries --------------------------------------------------------------------------
# The libraries are built from the very Debian source versions of the -dev packages the
# Linux build links, fetched as "apt-get source pkg=version"; the key also holds the Debian
# versions of the tools that build them (emscripten with its clang, lld and binaryen, CMake,
# the tclsh that makes SQLite's amalgamation).
mapfile -t source_versions < <(quorbel_source_versions)
tool_packages=(emscripten clang-14 lld-14 binaryen cmake tcl8.6)
cache_root="${QUORBEL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorbel/web-libs}"
key=$(
  {
    printf '%s\n' "${source_versions[@]}"
    dpkg-query -W -f='${Package}=${Version}\n' "${tool_packages[@]}"
    emcc --version | head -n 1
    sha256sum tools/web/build-libs.sh tools/debian-sources.sh | cut -d' ' -f1
  } | sha256sum | cut -c1-16
)
prefix="$cache_root/$key"
quorbel_cached_libraries web.sh "$prefix" tools/web/build-libs.sh "${source_versions[@]}"

# --- assets with the native tools -------------------------------------------------------
cmake -S . -B build/web-host -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORBEL_BUILD_TESTS=OFF -DQUORBEL_BUILD_BENCH=OFF >/dev/null
cmake --build build/web-host --target quorbel_assets

# --- the web edition --------------------------------------------------------------------
emcmake cmake --preset web -DQUORBEL_WEB_PREFIX="$prefix" -DQUORBEL_BUILD_TESTS="$tests" >/dev/null
cmake --build --preset web "${targets[@]}"

# What a visitor downloads: each file as it is and as a server sends it with gzip (the game's
# largest files are compressed already).
raw=0
gzipped=0
while IFS= read -r -d '' file; do
  raw=$((raw + $(stat -c %s "$file")))
  gzipped=$((gzipped + $(gzip -9 -c "$file" | wc -c)))
done < <(find "$root/build/web" -type f -print0)
echo "web.sh: build/web holds $(find "$root/build/web" -type f | wc -l) files," \
  "$((raw / 1024)) KiB, $((gzipped / 1024)) KiB with gzip"
