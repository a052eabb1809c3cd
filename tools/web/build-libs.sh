#!/usr/bin/env bash
# Builds the game's libraries for the browser with Debian's emscripten, from Debian's own
# source packages, so the web edition runs the same library code as the Linux one: SDL2,
# freetype, SDL2_ttf, SDL2_mixer (WAV, and Ogg Vorbis through its built-in stb_vorbis
# decoder, for the compressed music), SQLite and, for the tests, GoogleTest. All static
# wasm archives; nothing is taken from emscripten's "ports", which download from the net.
#
#   build-libs.sh PREFIX WORKDIR SOURCE=VERSION...
#
# Each SOURCE=VERSION names a Debian source package of tools/debian-sources.sh by its exact
# Debian version, fetched with "apt-get source SOURCE=VERSION"; tools/web.sh passes the
# versions of the -dev packages the Linux build uses. Installs into PREFIX (lib/, include/,
# lib/cmake/); WORKDIR holds the downloaded sources and the build trees and may be deleted
# afterwards. Needs the deb-src entry and the packages tools/web.sh installs. A source package
# of another upstream version than tools/debian-sources.sh expects stops the build.
set -euo pipefail

prefix=$1
work=$2
shift 2
jobs=$(nproc)
# emcc's JavaScript tools need Debian's node modules (acorn) when the node on the path is
# not Debian's own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# shellcheck source=../debian-sources.sh
. "$(dirname "$0")/../debian-sources.sh"
quorbel_pin_sources "$@"

mkdir -p "$prefix" "$work"
prefix="$(cd "$prefix" && pwd)"
work="$(cd "$work" && pwd)"

cmake_build() { # name source-dir cmake-options...
  local name=$1 src=$2 start
  shift 2
  start=$(date +%s)
  echo "== $name" >&2
  # The prefix joins emscripten's sysroot as a root of every find_package and find_library,
  # so SDL2_ttf finds this freetype and SDL2_mixer this SDL2.
  if ! emcmake cmake -S "$src" -B "$work/build/$name" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DCMAKE_FIND_ROOT_PATH="$prefix" \
      -DBUILD_SHARED_LIBS=OFF \
      "$@" >"$work/build-$name.log" 2>&1 ||
    ! cmake --build "$work/build/$name" -j "$jobs" >>"$work/build-$name.log" 2>&1 ||
    ! cmake --install "$work/build/$name" >>"$work/build-$name.log" 2>&1; then
    tail -n 40 "$work/build-$name.log" >&2
    echo "build-libs: $name failed; the whole log is $work/build-$name.log" >&2
    exit 1
  fi
  echo "   $name: $(($(date +%s) - start)) s" >&2
}

for entry in "${quorbel_library_sources[@]}"; do
  read -r pkg _ _ <<<"$entry"
  quorbel_fetch_source "$work" "$pkg" >/dev/null
done

# SDL2 without threads (the page has one) and without SDL2main (the browser calls main). Its
# configuration links a program for each of its checks, one after the other, for minutes:
# it runs beside the libraries that do not need it (freetype, SQLite, GoogleTest).
cmake_build sdl2 "$(quorbel_fetch_source "$work" libsdl2)" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF &
sdl_job=$!
# A failure on this side ends the script; SDL2's job goes with it.
trap 'kill "$sdl_job" 2>/dev/null || true' EXIT

cmake_build freetype "$(quorbel_fetch_source "$work" freetype)" \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON

# The Vorbis decoder compiled into SDL2_mixer, whose header the page's start uses to unpack
# the sounds (the package carries them as Ogg Vorbis; the game reads WAV files).
mixer_src="$(quorbel_fetch_source "$work" libsdl2-mixer)"
install -D -m 644 "$mixer_src/src/codecs/stb_vorbis/stb_vorbis.h" \
  "$prefix/include/stb_vorbis/stb_vorbis.h"

# SQLite: the amalgamation made on the host (quorbel_sqlite_amalgamation),
# compiled as one file with emcc. One thread, no extensions to load, no write-ahead log
# and no fsync: the score folder lives in the page's memory, where a shared-memory index has
# nothing to share, and the game saves it to IndexedDB itself after every write (emscripten
# would make each fsync a wait for IndexedDB, deep inside SQLite where the game's loop cannot
# pause).
sqlite_host="$(quorbel_sqlite_amalgamation "$work" "$jobs" "$prefix")"
(
  cd "$sqlite_host"
  emcc -O2 -c sqlite3.c -o sqlite3.o \
    -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL -DSQLITE_NO_SYNC \
    >>"$work/build-sqlite3.log" 2>&1
  rm -f libsqlite3.a
  emar rcs libsqlite3.a sqlite3.o
)
install -D -m 644 "$sqlite_host/libsqlite3.a" "$prefix/lib/libsqlite3.a"

# GoogleTest for the unit suite run under node (no threads in this build).
cmake_build googletest "$(quorbel_fetch_source "$work" googletest)" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
  -Dgtest_disable_pthreads=ON

if ! wait "$sdl_job"; then
  echo "build-libs: SDL2 failed" >&2
  exit 1
fi
trap - EXIT

cmake_build sdl2-ttf "$(quorbel_fetch_source "$work" libsdl2-ttf)" \
  -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_INSTALL=ON

# WAV, and Ogg Vorbis through the bundled stb_vorbis (no libogg, no libvorbis): the web
# edition ships its sounds compressed.
cmake_build sdl2-mixer "$(quorbel_fetch_source "$work" libsdl2-mixer)" \
  -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_INSTALL=ON \
  -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
  -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF

# The licence texts of what the page ships.
mkdir -p "$prefix/share/licenses"
for pkg in libsdl2 freetype libsdl2-ttf libsdl2-mixer sqlite3; do
  src=$(find "$work/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  cp "$src/debian/copyright" "$prefix/share/licenses/$pkg.txt"
done
echo "build-libs: done in $prefix" >&2
