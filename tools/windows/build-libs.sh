#!/usr/bin/env bash
# Cross-builds the Windows libraries of the game from Debian's own source packages, so the
# Windows edition runs the same library code as the Linux one: SDL2 (with SDL2main), freetype,
# SDL2_ttf, SDL2_mixer (WAV only), SQLite and, for the tests, GoogleTest. All static, for
# x86_64-w64-mingw32 with the -posix thread model.
#
#   build-libs.sh PREFIX WORKDIR SOURCE=VERSION...
#
# Each SOURCE=VERSION names a Debian source package of tools/debian-sources.sh by its exact
# Debian version (e.g.
# libsdl2=2.26.5+dfsg-1), fetched with "apt-get source SOURCE=VERSION"; tools/windows.sh passes
# the versions of the -dev packages the Linux build uses.
# Installs into PREFIX (lib/, include/, lib/cmake/, lib/pkgconfig/); WORKDIR holds the
# downloaded sources and the build trees and may be deleted afterwards. Needs the deb-src
# entry and the packages tools/windows.sh installs. A source package of another upstream
# version than tools/debian-sources.sh expects stops the build.
set -euo pipefail

prefix=$1
work=$2
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
toolchain="$here/../../cmake/mingw-w64-x86_64.cmake"
jobs=$(nproc)
# shellcheck source=../debian-sources.sh
. "$here/../debian-sources.sh"
quorbel_pin_sources "$@"

mkdir -p "$prefix" "$work"
prefix="$(cd "$prefix" && pwd)"
work="$(cd "$work" && pwd)"

cmake_build() { # name source-dir cmake-options...
  local name=$1 src=$2
  shift 2
  echo "== $name" >&2
  cmake -S "$src" -B "$work/build/$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQUORBEL_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF \
    "$@" >"$work/build-$name.log"
  cmake --build "$work/build/$name" -j "$jobs" >>"$work/build-$name.log"
  cmake --install "$work/build/$name" >>"$work/build-$name.log"
}

for entry in "${quorbel_library_sources[@]}"; do
  read -r pkg _ _ <<<"$entry"
  quorbel_fetch_source "$work" "$pkg" >/dev/null
done

# SDL2 with its SDL2main library; the static archive only.
cmake_build sdl2 "$(quorbel_fetch_source "$work" libsdl2)" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF

# freetype on its own: the game's font needs none of its optional companions.
cmake_build freetype "$(quorbel_fetch_source "$work" freetype)" \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON

# Debian's SDL2_ttf and SDL2_mixer tarballs carry no bundled externals: vendoring stays off.
cmake_build sdl2-ttf "$(quorbel_fetch_source "$work" libsdl2-ttf)" \
  -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_INSTALL=ON

cmake_build sdl2-mixer "$(quorbel_fetch_source "$work" libsdl2-mixer)" \
  -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_INSTALL=ON \
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OGG=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_VORBIS=OFF

# SQLite's amalgamation made on the host, cross-compiled as one file.
sqlite_host="$(quorbel_sqlite_amalgamation "$work" "$jobs" "$prefix")"
(
  cd "$sqlite_host"
  x86_64-w64-mingw32-gcc-posix -O2 -c sqlite3.c -o sqlite3.o \
    -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION >>"$work/build-sqlite3.log" 2>&1
  rm -f libsqlite3.a
  x86_64-w64-mingw32-gcc-ar-posix rcs libsqlite3.a sqlite3.o
)
install -D -m 644 "$sqlite_host/libsqlite3.a" "$prefix/lib/libsqlite3.a"

# GoogleTest for the cross-built test suite.
cmake_build googletest "$(quorbel_fetch_source "$work" googletest)" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

# The licence texts of what the game ships, for the Windows folder.
mkdir -p "$prefix/share/licenses"
for pkg in libsdl2 freetype libsdl2-ttf libsdl2-mixer sqlite3; do
  src=$(find "$work/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  cp "$src/debian/copyright" "$prefix/share/licenses/$pkg.txt"
done
echo "build-libs: done in $prefix" >&2
