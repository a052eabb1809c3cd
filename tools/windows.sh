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
# script and the toolchain file: a change of any of them builds a fresh set beside the old one.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# --- packages ---------------------------------------------------------------------------
bash tools/setup-deps.sh windows

# --- deb-src ----------------------------------------------------------------------------
# apt-get source needs the source indexes of the archive the binaries come from: the Debian
# entries of the deb822 .sources files and of a one-line sources.list, copied as deb-src.
if ! apt-get source --print-uris -q libsdl2 >/dev/null 2>&1; then
  echo "windows.sh: adding deb-src entries (/etc/apt/sources.list.d/quorbel-deb-src.*)"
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
  "${sudo_cmd[@]}" apt-get update -q
fi

# --- libraries --------------------------------------------------------------------------
# The libraries are built from the very Debian source versions of the -dev packages the
# Linux build links (dpkg-query's source:Version), fetched as "apt-get source pkg=version".
source_versions=()
for pair in libsdl2:libsdl2-dev freetype:libfreetype-dev libsdl2-ttf:libsdl2-ttf-dev \
            libsdl2-mixer:libsdl2-mixer-dev sqlite3:libsqlite3-dev googletest:libgtest-dev; do
  version=$(dpkg-query -W -f='${source:Version}' "${pair#*:}")
  source_versions+=("${pair%%:*}=$version")
done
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
    sha256sum tools/windows/build-libs.sh cmake/mingw-w64-x86_64.cmake | cut -d' ' -f1
  } | sha256sum | cut -c1-16
)
prefix="$cache_root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "windows.sh: reusing the libraries in $prefix"
else
  echo "windows.sh: building the libraries into $prefix (SDL2 takes a few minutes)"
  echo "windows.sh: sources ${source_versions[*]}"
  start=$(date +%s)
  rm -rf "$prefix" "$prefix.work"
  bash tools/windows/build-libs.sh "$prefix" "$prefix.work" "${source_versions[@]}"
  rm -rf "$prefix.work"
  touch "$prefix/.complete"
  echo "windows.sh: libraries built in $(($(date +%s) - start)) s"
fi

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
