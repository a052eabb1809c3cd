# debian-sources.sh: the Debian source packages of the libraries that the Windows and the web
# editions build themselves, and how they are fetched. Sourced (bash) by tools/windows.sh,
# tools/web.sh and their build-libs.sh, so that both editions are built from the very
# sources of the libraries the Linux build links.

# Debian source package, the -dev package of the Linux build that it made, and the upstream
# version it must carry.
quorbel_library_sources=(
  "libsdl2 libsdl2-dev 2.26.5"
  "freetype libfreetype-dev 2.12.1"
  "libsdl2-ttf libsdl2-ttf-dev 2.20.1"
  "libsdl2-mixer libsdl2-mixer-dev 2.6.2"
  "sqlite3 libsqlite3-dev 3.40.1"
  "googletest libgtest-dev 1.12.1"
)

# quorbel_add_deb_src SCRIPT: apt-get source needs the source indexes of the archive the
# binaries come from. When it has none, the Debian entries of the deb822 .sources files and
# of a one-line sources.list are copied as deb-src (/etc/apt/sources.list.d/quorbel-deb-src.*).
quorbel_add_deb_src() {
  local sudo_cmd=() f
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  if apt-get source --print-uris -q libsdl2 >/dev/null 2>&1; then
    return 0
  fi
  echo "$1: adding deb-src entries (/etc/apt/sources.list.d/quorbel-deb-src.*)"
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
}

# quorbel_source_versions: prints SOURCE=VERSION for each library, the Debian source version
# of the -dev package the Linux build links (dpkg-query's source:Version).
quorbel_source_versions() {
  local entry pkg dev upstream
  for entry in "${quorbel_library_sources[@]}"; do
    read -r pkg dev upstream <<<"$entry"
    echo "$pkg=$(dpkg-query -W -f='${source:Version}' "$dev")"
  done
}

# The Debian version each source is fetched at, SOURCE -> VERSION (quorbel_pin_sources).
declare -A quorbel_pinned=()

# quorbel_pin_sources SOURCE=VERSION...: the versions quorbel_fetch_source fetches.
quorbel_pin_sources() {
  local pinned
  for pinned in "$@"; do
    quorbel_pinned[${pinned%%=*}]=${pinned#*=}
  done
}

# quorbel_fetch_source WORKDIR SOURCE: unpacks the source package at its pinned Debian version
# under WORKDIR/src/SOURCE (once) and prints its folder. Stops the script when no version was
# pinned, when it cannot be had, or when it is not of the upstream version the build expects.
quorbel_fetch_source() {
  local work=$1 pkg=$2 version upstream="" entry name dev expected dir
  version=${quorbel_pinned[$pkg]:-}
  if [ -z "$version" ]; then
    echo "build-libs: no Debian version given for $pkg (pass $pkg=VERSION)" >&2
    exit 1
  fi
  for entry in "${quorbel_library_sources[@]}"; do
    read -r name dev expected <<<"$entry"
    if [ "$name" = "$pkg" ]; then upstream=$expected; fi
  done
  mkdir -p "$work/src/$pkg"
  dir=$(find "$work/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  if [ -z "$dir" ]; then
    if ! (cd "$work/src/$pkg" && apt-get source -q --only-source "$pkg=$version" >&2); then
      echo "build-libs: apt-get source $pkg=$version failed; the archive may have moved on" \
        "(apt-get upgrade brings the -dev packages to the version it serves)" >&2
      exit 1
    fi
    dir=$(find "$work/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  fi
  case "$(basename "$dir")" in
    *-"$upstream"*) ;;
    *)
      echo "build-libs: $pkg source is $(basename "$dir"), expected upstream $upstream" >&2
      exit 1
      ;;
  esac
  echo "$dir"
}

# quorbel_sqlite_amalgamation WORKDIR JOBS PREFIX: SQLite's source package has no
# amalgamation. Generates sqlite3.c with the host's tools (tclsh) once, under
# WORKDIR/build/sqlite3-host, installs sqlite3.h and sqlite3ext.h into PREFIX/include and
# prints that folder, where the caller compiles the one file for its target. The log goes to
# WORKDIR/build-sqlite3.log. (Run in $(...), where errexit does not hold: each step checked.)
quorbel_sqlite_amalgamation() {
  local work=$1 jobs=$2 prefix=$3 src host=$1/build/sqlite3-host
  echo "== sqlite3" >&2
  src="$(quorbel_fetch_source "$work" sqlite3)" || return 1
  mkdir -p "$host" || return 1
  if [ ! -f "$host/sqlite3.c" ]; then
    (cd "$host" && "$src/configure" --disable-tcl >"$work/build-sqlite3.log" 2>&1 &&
      make -j "$jobs" sqlite3.c >>"$work/build-sqlite3.log" 2>&1) || return 1
  fi
  install -D -m 644 "$host/sqlite3.h" "$prefix/include/sqlite3.h" || return 1
  install -D -m 644 "$src/src/sqlite3ext.h" "$prefix/include/sqlite3ext.h" || return 1
  echo "$host"
}

# quorbel_cached_libraries LABEL PREFIX SCRIPT SOURCE=VERSION...: runs the edition's
# build-libs SCRIPT into PREFIX (a cache folder named by the key of what it is built from)
# unless a complete build is there already; a build cut short is started again from scratch.
quorbel_cached_libraries() {
  local label=$1 prefix=$2 script=$3 start
  shift 3
  if [ -f "$prefix/.complete" ]; then
    echo "$label: reusing the libraries in $prefix"
    return 0
  fi
  echo "$label: building the libraries into $prefix (SDL2's configuration takes minutes)"
  echo "$label: sources $*"
  start=$(date +%s)
  rm -rf "$prefix" "$prefix.work"
  bash "$script" "$prefix" "$prefix.work" "$@"
  rm -rf "$prefix.work"
  touch "$prefix/.complete"
  echo "$label: libraries built in $(($(date +%s) - start)) s"
}
