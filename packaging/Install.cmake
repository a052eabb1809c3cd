# Install rules: where `cmake --install` puts the game, and the files that make it a
# well-behaved desktop game (launcher, desktop entry, icons, AppStream metainfo, manual
# pages, licence notes) plus the machine-wide score folder. Included from the top-level
# CMakeLists.txt after the game and its asset targets exist.
#
# Layout under the prefix (Debian's layout for games):
#   games/quorbel                         launcher on the PATH (POSIX sh)
#   libexec/quorbel/quorbel               the executable
#   libexec/quorbel/quorbel-scores        the score keeper (a build with QUORBEL_SCORE_KEEPER;
#                                         setgid games when installed as root)
#   share/games/quorbel/{ImgData,Sound}   baked pictures and sounds
#   share/games/quorbel/fonts/FreeSans.ttf  link to fonts-freefont-ttf's file (or a copy)
#   share/applications, share/icons/hicolor, share/metainfo, share/man, share/doc/quorbel
# and, outside the prefix, <QUORBEL_COMMON_APPDATA>/Quorbel/score for the score database.
#
# Components: "game" is everything under the prefix, "scores" the score folder (the Debian
# package leaves that one to its postinst), "debian" the Debian changelog (only the package
# installs it).

set(QUORBEL_INSTALL_GAMESDIR "games" CACHE STRING
    "Folder of the launcher, relative to the prefix (Debian: games, i.e. /usr/games)")
# Not lib/games/quorbel, where versions before the score keeper put a setgid game: dpkg
# would give a new file at that path the old statoverride during the upgrade.
set(QUORBEL_INSTALL_PROGRAMDIR "${CMAKE_INSTALL_LIBEXECDIR}/quorbel" CACHE STRING
    "Folder of the executable and the score keeper, relative to the prefix")
set(QUORBEL_INSTALL_DATADIR "${CMAKE_INSTALL_DATAROOTDIR}/games/quorbel" CACHE STRING
    "Folder of ImgData, Sound and fonts, relative to the prefix; the game runs in it")
set(QUORBEL_GAMES_GROUP "games" CACHE STRING
    "Group that owns the score folder and that the score keeper runs setgid as")
option(QUORBEL_INSTALL_FONT_LINK
       "Install fonts/FreeSans.ttf as a link to the system's FreeSans instead of a copy" ON)
set(QUORBEL_APPSTREAM_ID "io.github.quorbel.Quorbel")
set(QUORBEL_SCORE_DIR "${QUORBEL_COMMON_APPDATA}/Quorbel/score")
set(QUORBEL_DATA_FULLDIR "${CMAKE_INSTALL_PREFIX}/${QUORBEL_INSTALL_DATADIR}")

set(_pkg_src "${CMAKE_CURRENT_LIST_DIR}")
set(_pkg_out "${CMAKE_BINARY_DIR}/packaging")

# The launcher finds the executable and the data folder relative to its own place, so the
# same script works installed, staged under DESTDIR and inside the .deb.
set(_games_abs "${CMAKE_INSTALL_PREFIX}/${QUORBEL_INSTALL_GAMESDIR}")
file(RELATIVE_PATH QUORBEL_LAUNCHER_TO_PROGRAM "${_games_abs}"
     "${CMAKE_INSTALL_PREFIX}/${QUORBEL_INSTALL_PROGRAMDIR}/quorbel")
file(RELATIVE_PATH QUORBEL_LAUNCHER_TO_DATA "${_games_abs}"
     "${CMAKE_INSTALL_PREFIX}/${QUORBEL_INSTALL_DATADIR}")
configure_file("${_pkg_src}/quorbel.sh.in" "${_pkg_out}/quorbel" @ONLY)

install(TARGETS quorbel RUNTIME DESTINATION "${QUORBEL_INSTALL_PROGRAMDIR}" COMPONENT game)
# The score keeper goes beside the executable, which starts it by its installed path.
set(QUORBEL_KEEPER_FULLPATH
    "${CMAKE_INSTALL_PREFIX}/${QUORBEL_INSTALL_PROGRAMDIR}/quorbel-scores")
if(QUORBEL_SCORE_KEEPER)
  install(TARGETS quorbel_scores RUNTIME DESTINATION "${QUORBEL_INSTALL_PROGRAMDIR}" COMPONENT game)
  target_compile_definitions(quorbel_core PRIVATE
    QUORBEL_SCORE_KEEPER_PROGRAM="${QUORBEL_KEEPER_FULLPATH}")
endif()
install(PROGRAMS "${_pkg_out}/quorbel" DESTINATION "${QUORBEL_INSTALL_GAMESDIR}" COMPONENT game)
install(DIRECTORY "${QUORBEL_STAGE_DIR}/ImgData" "${QUORBEL_STAGE_DIR}/Sound"
        DESTINATION "${QUORBEL_INSTALL_DATADIR}" COMPONENT game)

# The font: Debian wants packages to use the font package's file rather than a copy. The
# link is relative when the font lies under the prefix (lintian's rule for links inside
# /usr), absolute otherwise (e.g. a /usr/local or a test prefix).
if(QUORBEL_INSTALL_FONT_LINK)
  set(_font_dir "${CMAKE_INSTALL_PREFIX}/${QUORBEL_INSTALL_DATADIR}/fonts")
  string(FIND "${QUORBEL_FREESANS}" "${CMAKE_INSTALL_PREFIX}/" _font_under_prefix)
  if(_font_under_prefix EQUAL 0)
    file(RELATIVE_PATH _font_target "${_font_dir}" "${QUORBEL_FREESANS}")
  else()
    set(_font_target "${QUORBEL_FREESANS}")
  endif()
  file(MAKE_DIRECTORY "${_pkg_out}/fontlink")
  file(CREATE_LINK "${_font_target}" "${_pkg_out}/fontlink/FreeSans.ttf" SYMBOLIC)
  install(FILES "${_pkg_out}/fontlink/FreeSans.ttf"
          DESTINATION "${QUORBEL_INSTALL_DATADIR}/fonts" COMPONENT game)
else()
  install(FILES "${QUORBEL_STAGE_DIR}/fonts/FreeSans.ttf"
          DESTINATION "${QUORBEL_INSTALL_DATADIR}/fonts" COMPONENT game)
endif()

# Icons: the hicolor sizes rendered from assets/icons/quorbel.svg, and the SVG itself.
find_program(QUORBEL_RSVG_CONVERT rsvg-convert REQUIRED
  DOC "rsvg-convert from librsvg (Debian package librsvg2-bin)")
set(QUORBEL_ICON_SVG "${CMAKE_SOURCE_DIR}/assets/icons/quorbel.svg")
set(_icon_pngs "")
foreach(_size 16 32 48 64 128 256)
  set(_png "${_pkg_out}/icons/hicolor/${_size}x${_size}/apps/quorbel.png")
  add_custom_command(
    OUTPUT "${_png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_pkg_out}/icons/hicolor/${_size}x${_size}/apps"
    COMMAND "${QUORBEL_RSVG_CONVERT}" -w ${_size} -h ${_size} -o "${_png}" "${QUORBEL_ICON_SVG}"
    DEPENDS "${QUORBEL_ICON_SVG}"
    COMMENT "Rendering the ${_size}x${_size} icon"
    VERBATIM)
  list(APPEND _icon_pngs "${_png}")
  install(FILES "${_png}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${_size}x${_size}/apps"
          COMPONENT game)
endforeach()
install(FILES "${QUORBEL_ICON_SVG}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps"
        COMPONENT game)

# Manual pages (English and German, section 6), with this build's paths filled in and
# compressed the way Debian ships them (gzip -9n: no name or time stamp inside).
find_program(QUORBEL_GZIP gzip REQUIRED)
# A path as the manual pages print it: in roff a plain "-" may print as a hyphen, so paths
# need the ASCII minus "\-". A path may be longer than a line (a packager's deep build
# folder): "\:" after each slash lets it break there, printing nothing where it does not,
# and "\%" before each part keeps troff from hyphenating it. The pages print paths with
# adjusting switched off (.na), since a line without spaces cannot be adjusted.
function(quorbel_man_path out path)
  string(REPLACE "-" "\\-" path "${path}")
  string(REPLACE "/" "/\\:\\%" path "${path}")
  set(${out} "\\%${path}" PARENT_SCOPE)
endfunction()
quorbel_man_path(QUORBEL_MAN_APPDATA "${QUORBEL_COMMON_APPDATA}")
quorbel_man_path(QUORBEL_MAN_DATADIR "${QUORBEL_DATA_FULLDIR}")
quorbel_man_path(QUORBEL_MAN_KEEPER "${QUORBEL_KEEPER_FULLPATH}")
set(_man_gz "")
foreach(_lang en de)
  if(_lang STREQUAL en)
    set(_man_dest "${CMAKE_INSTALL_MANDIR}/man6")
  else()
    set(_man_dest "${CMAKE_INSTALL_MANDIR}/${_lang}/man6")
  endif()
  configure_file("${_pkg_src}/man/quorbel.${_lang}.6.in" "${_pkg_out}/man/${_lang}/quorbel.6" @ONLY)
  set(_gz "${_pkg_out}/man/${_lang}/quorbel.6.gz")
  add_custom_command(
    OUTPUT "${_gz}"
    COMMAND "${QUORBEL_GZIP}" -9n -c "${_pkg_out}/man/${_lang}/quorbel.6" > "${_gz}"
    DEPENDS "${_pkg_out}/man/${_lang}/quorbel.6"
    COMMENT "Compressing the ${_lang} manual page")
  list(APPEND _man_gz "${_gz}")
  install(FILES "${_gz}" DESTINATION "${_man_dest}" COMPONENT game)
endforeach()

# The Debian changelog, compressed the same way; only the package installs it.
set(_changelog_gz "${_pkg_out}/changelog.Debian.gz")
add_custom_command(
  OUTPUT "${_changelog_gz}"
  COMMAND "${QUORBEL_GZIP}" -9n -c "${_pkg_src}/deb/changelog" > "${_changelog_gz}"
  DEPENDS "${_pkg_src}/deb/changelog"
  COMMENT "Compressing the Debian changelog")
install(FILES "${_changelog_gz}" DESTINATION "${CMAKE_INSTALL_DOCDIR}"
        COMPONENT debian EXCLUDE_FROM_ALL)

add_custom_target(quorbel_install_files ALL DEPENDS ${_icon_pngs} ${_man_gz} "${_changelog_gz}")

install(FILES "${_pkg_src}/quorbel.desktop" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications"
        COMPONENT game)
install(FILES "${_pkg_src}/${QUORBEL_APPSTREAM_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo" COMPONENT game)
install(FILES "${_pkg_src}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT game)

# The score folder comes last, so that the keeper it may make setgid is already there.
# The permission scheme itself lives in one shell file shared with the Debian postinst.
set(QUORBEL_SHARE_SCORES_SH "${_pkg_src}/share-scores.sh")
configure_file("${_pkg_src}/InstallScores.cmake.in" "${_pkg_out}/InstallScores.cmake" @ONLY)
install(SCRIPT "${_pkg_out}/InstallScores.cmake" COMPONENT scores)
