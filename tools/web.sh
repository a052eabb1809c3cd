#!/usr/bin/env bash
# Builds the web edition on this Debian machine and leaves build/web/, a static folder that
# any web server can serve: index.html with its style and script, the game (quorbel.js,
# quorbel.wasm), its data package (quorbel-data.js, quorbel.data: ImgData, Sound as Ogg
# Vorbis, fonts), the icon and the licences.
# Steps: installs the packages it needs (tools/setup-deps.sh web), adds a deb-src entry for
# the Debian archive apt already uses, builds the libraries for the browser from Debian's
# source packages with Debian's emscripten (tools/web/build-libs.sh) or reuses them from the
# cache, bakes the pictures and sounds with the native tools, and builds with the "web"
# preset through emcmake.
#
# The libraries are kept outside the clone, in
#   ${QUORBEL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorbel/web-libs}/<key>/
# where <key> is a hash of the source versions, emscripten's version and the build script:
# a change of any of them builds a fresh set beside the old one.
# With --all it also builds the unit tests (tools/test.sh does, for QUORBEL_WEB_TEST=1).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
targets=(--target quorbel quorbel_web_page)
if [ "${1:-}" = --all ]; then targets=(); fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# emcc's JavaScript tools need Debian's node modules (acorn) when the node on the path is
# not Debian's own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# --- packages ---------------------------------------------------------------------------
bash tools/setup-deps.sh web

# --- deb-src ----------------------------------------------------------------------------
# apt-get source needs the source indexes of the archive the binaries come from: the Debian
# entries of the deb822 .sources files and of a one-line sources.list, copied as deb-src.
if ! apt-get source --print-uris -q libsdl2 >/dev/null 2>&1; then
  echo "web.sh: adding deb-src entries (/etc/apt/sources.list.d/quorbel-deb-src.*)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$(basename "$f")" != quorbel-deb-src.sources ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[ \t]*deb[ \t]*(\n|$)/ && /URIs:[^\n]*debian/ {
           sub(/Types:[ \t]*deb/, "Types: deb-src"); print }' "$f"
  done | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quorbel-deb-src.sources >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quorbel-deb-src.list >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
fi

# --- libraries --------------------------------------------------------------------------
cache_root="${QUORBEL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorbel/web-libs}"
key=$(
  {
    apt-cache showsrc libsdl2 libsdl2-ttf libsdl2-mixer freetype sqlite3 googletest |
      grep -E '^(Package|Version):' | sort -u
    emcc --version | head -n 1
    sha256sum tools/web/build-libs.sh | cut -d' ' -f1
  } | sha256sum | cut -c1-16
)
prefix="$cache_root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "web.sh: reusing the libraries in $prefix"
else
  echo "web.sh: building the libraries into $prefix (SDL2's configuration takes minutes)"
  start=$(date +%s)
  rm -rf "$prefix" "$prefix.work"
  bash tools/web/build-libs.sh "$prefix" "$prefix.work"
  rm -rf "$prefix.work"
  touch "$prefix/.complete"
  echo "web.sh: libraries built in $(($(date +%s) - start)) s"
fi

# --- assets with the native tools -------------------------------------------------------
cmake -S . -B build/web-host -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORBEL_BUILD_TESTS=OFF -DQUORBEL_BUILD_BENCH=OFF >/dev/null
cmake --build build/web-host --target quorbel_assets

# --- the web edition --------------------------------------------------------------------
emcmake cmake --preset web -DQUORBEL_WEB_PREFIX="$prefix" >/dev/null
cmake --build --preset web "${targets[@]}"

# What a visitor downloads: each file as it is and as a server sends it with gzip.
raw=0
gzipped=0
while IFS= read -r -d '' file; do
  raw=$((raw + $(stat -c %s "$file")))
  gzipped=$((gzipped + $(gzip -9 -c "$file" | wc -c)))
done < <(find "$root/build/web" -type f -print0)
echo "web.sh: build/web holds $(find "$root/build/web" -type f | wc -l) files," \
  "$((raw / 1024)) KiB, $((gzipped / 1024)) KiB with gzip"
