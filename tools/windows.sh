#!/usr/bin/env bash
# Builds the Windows edition on this Debian machine and leaves in build/windows/:
#   Quorbel/                        quorbel.exe with ImgData, Sound, fonts and the licences
#   Quorbel-<version>-setup.exe     the setup program
# Steps: installs the packages it needs (the native ones through tools/setup-deps.sh), adds a
# deb-src entry for the Debian archive apt already uses, builds the Windows libraries from
# Debian's source packages (tools/windows/build-libs.sh) or reuses them from the cache, bakes
# the pictures and sounds with the native tools, and cross-builds with the "windows" preset.
#
# The libraries are kept outside the clone, in
#   ${QUORBEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorbel/windows-libs}/<key>/
# where <key> is a hash of the Debian versions of the library sources and of the tools that
# build them (MinGW-w64 compilers, headers and run-time, binutils, CMake, Tcl), the build
# scripts and the toolchain file: a change of any of them builds a fresh set beside the old one.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"


# --- packages ---------------------------------------------------------------------------
bash tools/setup-deps.sh windows

# --- deb-src ----------------------------------------------------------------------------
# shellcheck source=debian-sources.sh
. tools/debian-sources.sh
quorbel_add_deb_src windows.sh

# --- libraries --------------------------------------------------------------------------
# The libraries are built from the very Debian source versions of the -dev packages the
# Linux build links, fetched as "apt-get source pkg=version".
mapfile -t source_versions < <(quorbel_source_versions)
# Everything else that goes into them: the MinGW-w64 compilers, headers and run-time
# libraries, binutils, CMake and the tclsh that makes SQLite's amalgamation, each by its
# Debian version.
tool_packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
               gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev mingw-w64-common
               binutils-mingw-w64-x86-64 cmake tcl8.6)
cache_root="${QUORBEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorbel/windows-libs}"
key=$(
  {
    printf '%s\n' "${source_versions[@]}"
    dpkg-query -W -f='${Package}=${Version}\n' "${tool_packages[@]}"
    x86_64-w64-mingw32-gcc-posix -dumpfullversion
    sha256sum tools/windows/build-libs.sh tools/debian-sources.sh cmake/mingw-w64-x86_64.cmake |
      cut -d' ' -f1
  } | sha256sum | cut -c1-16
)
prefix="$cache_root/$key"
quorbel_cached_libraries windows.sh "$prefix" tools/windows/build-libs.sh "${source_versions[@]}"

# --- assets with the native tools -------------------------------------------------------
cmake -S . -B build/windows-host -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORBEL_BUILD_TESTS=OFF -DQUORBEL_BUILD_BENCH=OFF >/dev/null
cmake --build build/windows-host --target quorbel_assets

# --- the Windows edition ----------------------------------------------------------------
cmake --preset windows -DQUORBEL_WINDOWS_PREFIX="$prefix"
cmake --build --preset windows

# Only DLLs of Windows itself may be imported.
echo "windows.sh: quorbel.exe imports: $(x86_64-w64-mingw32-objdump -p build/windows/Quorbel/quorbel.exe |
  sed -n 's/^\tDLL Name: //p' | tr '\n' ' ')"
ls -l "$root"/build/windows/Quorbel-*-setup.exe
