#!/usr/bin/env bash
# Installs the Debian 12 packages that Quorbel needs, skipping those already there. Runs
# apt-get as root, or through sudo otherwise.
#   bash tools/setup-deps.sh game   what building and running the game needs (tools/play.sh)
#   bash tools/setup-deps.sh        that, and everything the tests, the benchmark, the style
#                                   checks and the Debian package need (tools/test.sh)
#   bash tools/setup-deps.sh windows  all that, and the cross compilers, library build tools,
#                                   NSIS and Wine of the Windows edition (tools/windows.sh)
#   bash tools/setup-deps.sh web    what building the game needs, and emscripten, the library
#                                   build tools and the Ogg encoder of the web edition
#                                   (tools/web.sh: no browser, nothing of the tests)
#   bash tools/setup-deps.sh web-test  all that the tests need, that, and the browsers the
#                                   page's tests run in (tools/web.sh --all)
set -euo pipefail

game_packages=(
  # build
  cmake ninja-build g++ pkgconf
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev libsqlite3-dev
  # asset baking: SVG rendering and the font the game reads
  librsvg2-bin fonts-freefont-ttf
)
test_packages=(
  # tests and benchmark
  libgtest-dev libbenchmark-dev sqlite3 python3
  xvfb xauth evilwm xdotool x11-utils imagemagick
  # the core X fonts: evilwm does not start without its font
  xfonts-base xfonts-75dpi
  # fuzz targets (clang's libFuzzer) and the valgrind run of the game
  clang libclang-rt-14-dev valgrind
  # style checks of the sources
  clang-format clang-tidy
  # packaging: the .deb (dpkg-shlibdeps), its checks, and the checks of the desktop files
  dpkg-dev fakeroot lintian desktop-file-utils appstream groff-base
  # the package test: a game killed in the middle of its write
  strace
)

windows_packages=(
  # cross compilers with the posix thread model, and the tools of the library build
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  dpkg-dev tcl make
  # the setup program
  nsis
  # running and testing the Windows edition: 64-bit Wine with its fonts (the message boxes'
  # text); inotifywait watches the score folder while the installed game plays
  wine wine64 fonts-wine inotify-tools
)

web_packages=(
  # emscripten (it brings clang, lld and binaryen) and the tools of the library build; the
  # node on the path runs it (the machine's own node and npm are kept: Debian's npm package
  # is not installed beside them)
  emscripten nodejs dpkg-dev tcl make
  # the sounds as Ogg Vorbis; emscripten's file packager and the folder's last step
  vorbis-tools python3
)
web_test_packages=(
  # the browsers the page's tests run in (driven by playwright-core and puppeteer-core from
  # npm, which download none)
  chromium firefox-esr
)

case "${1:-all}" in
  game) packages=("${game_packages[@]}") ;;
  all) packages=("${game_packages[@]}" "${test_packages[@]}") ;;
  windows) packages=("${game_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
  web) packages=("${game_packages[@]}" "${web_packages[@]}") ;;
  web-test)
    packages=("${game_packages[@]}" "${test_packages[@]}" "${web_packages[@]}"
      "${web_test_packages[@]}")
    ;;
  *) echo "usage: $0 [game|all|windows|web|web-test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# Another install running at the same time (a second build) is waited for, not failed on.
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q \
  --no-install-recommends "${missing[@]}"
