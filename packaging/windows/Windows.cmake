# The Windows edition, included from the top-level CMakeLists.txt when cross-building with
# cmake/mingw-w64-x86_64.cmake. It makes <build>/Quorbel/, a folder that runs as it is
# (quorbel.exe, ImgData, Sound, fonts, licences), and <build>/Quorbel-<version>-setup.exe.
#
# quorbel.exe is a GUI-subsystem program entered through SDL2main (WinMain calls
# SDL_SetMainReady, then the game's main), linked statically so that it imports only DLLs
# of Windows itself. Its resources carry the icon, the version information and the
# manifest. The pictures and sounds are baked by the native tools of a Linux build of the
# same tree (QUORBEL_HOST_ASSETS_DIR); tools/windows.sh makes that build first.

enable_language(RC)

set(QUORBEL_HOST_ASSETS_DIR "" CACHE PATH
    "Native build folder whose ImgData, Sound and fonts the Windows edition ships")
if(NOT IS_DIRECTORY "${QUORBEL_HOST_ASSETS_DIR}/ImgData" OR
   NOT IS_DIRECTORY "${QUORBEL_HOST_ASSETS_DIR}/Sound" OR
   NOT EXISTS "${QUORBEL_HOST_ASSETS_DIR}/fonts/FreeSans.ttf")
  message(FATAL_ERROR "QUORBEL_HOST_ASSETS_DIR ('${QUORBEL_HOST_ASSETS_DIR}') holds no baked "
                      "ImgData, Sound and fonts: build the native assets first (tools/windows.sh)")
endif()

set(QUORBEL_PUBLISHER "The Quorbel developers")
set(QUORBEL_STAGE_DIR "${CMAKE_BINARY_DIR}/Quorbel")
set(_win_src "${CMAKE_CURRENT_LIST_DIR}")
set(_win_out "${CMAKE_BINARY_DIR}/packaging")

# One executable (and test runner) that needs no DLL of MinGW's: libstdc++, libgcc and
# winpthreads go in statically as well.
target_link_options(quorbel_options INTERFACE -static)
target_link_libraries(quorbel_core PUBLIC shlwapi)

set_target_properties(quorbel PROPERTIES
  WIN32_EXECUTABLE ON
  RUNTIME_OUTPUT_DIRECTORY "${QUORBEL_STAGE_DIR}")
# SDL2main's WinMain calls into SDL2, so SDL2 follows it on the link line.
target_link_libraries(quorbel PRIVATE SDL2::SDL2main SDL2::SDL2-static)

# The icon: the same drawing as the Linux icons, rendered at the sizes Windows asks for.
find_program(QUORBEL_RSVG_CONVERT rsvg-convert REQUIRED
  DOC "rsvg-convert from librsvg (Debian package librsvg2-bin)")
find_program(QUORBEL_PYTHON python3 REQUIRED)
set(QUORBEL_ICON_SVG "${CMAKE_SOURCE_DIR}/assets/icons/quorbel.svg")
set(_ico "${_win_out}/quorbel.ico")
set(_ico_pngs "")
set(_ico_commands "")
foreach(_size 16 20 24 32 40 48 64 256)
  set(_png "${_win_out}/icon/quorbel-${_size}.png")
  list(APPEND _ico_pngs "${_png}")
  list(APPEND _ico_commands
    COMMAND "${QUORBEL_RSVG_CONVERT}" -w ${_size} -h ${_size} -o "${_png}" "${QUORBEL_ICON_SVG}")
endforeach()
add_custom_command(
  OUTPUT "${_ico}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_win_out}/icon"
  ${_ico_commands}
  COMMAND "${QUORBEL_PYTHON}" "${_win_src}/make-ico.py" "${_ico}" ${_ico_pngs}
  DEPENDS "${QUORBEL_ICON_SVG}" "${_win_src}/make-ico.py"
  COMMENT "Rendering quorbel.ico"
  VERBATIM)

# Version information, the manifest and the icon, compiled into the executable.
set(QUORBEL_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(QUORBEL_ICO_PATH "${_ico}")
set(QUORBEL_MANIFEST_PATH "${_win_out}/quorbel.manifest")
configure_file("${_win_src}/quorbel.manifest" "${QUORBEL_MANIFEST_PATH}" COPYONLY)
configure_file("${_win_src}/quorbel.rc.in" "${_win_out}/quorbel.rc" @ONLY)
add_custom_target(quorbel_icon DEPENDS "${_ico}")
target_sources(quorbel PRIVATE "${_win_out}/quorbel.rc")
set_source_files_properties("${_win_out}/quorbel.rc" PROPERTIES
  OBJECT_DEPENDS "${_ico};${_win_out}/quorbel.manifest")
add_dependencies(quorbel quorbel_icon)

# The run-time folders, copied from the native build.
add_custom_target(quorbel_assets ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${QUORBEL_HOST_ASSETS_DIR}/ImgData" "${QUORBEL_STAGE_DIR}/ImgData"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${QUORBEL_HOST_ASSETS_DIR}/Sound" "${QUORBEL_STAGE_DIR}/Sound"
  COMMAND ${CMAKE_COMMAND} -E copy "${QUORBEL_HOST_ASSETS_DIR}/fonts/FreeSans.ttf" "${QUORBEL_STAGE_DIR}/fonts/FreeSans.ttf"
  COMMENT "Staging ImgData, Sound and fonts from ${QUORBEL_HOST_ASSETS_DIR}"
  VERBATIM)
add_dependencies(quorbel quorbel_assets)

# The licence texts of everything the folder holds: the game, the font, the libraries built
# into quorbel.exe (from their Debian source packages) and MinGW's run-time parts, and the
# GPL that the font's and GCC's texts name by a Debian path. The game's text gets a note on
# what the Windows edition ships (and FreeType's credit), the font's where its source is.
find_program(QUORBEL_DPKG_QUERY dpkg-query REQUIRED)
execute_process(COMMAND "${QUORBEL_DPKG_QUERY}" -W "-f=\${Version}|\${source:Version}" fonts-freefont-ttf
  OUTPUT_VARIABLE _font_versions RESULT_VARIABLE _font_rc)
if(NOT _font_rc EQUAL 0 OR NOT _font_versions MATCHES "^([^|]+)\\|(.+)$")
  message(FATAL_ERROR "The version of fonts-freefont-ttf cannot be read: ${_font_versions}")
endif()
set(QUORBEL_FONT_VERSION "${CMAKE_MATCH_1}")
set(QUORBEL_FONT_SOURCE_VERSION "${CMAKE_MATCH_2}")
set(QUORBEL_FREETYPE_YEAR 2022) # the release year of FreeType 2.12.1, which build-libs.sh pins
set(_notes "${_win_out}/licenses")
configure_file("${_win_src}/licenses/Quorbel-Windows.txt.in" "${_notes}/Quorbel-Windows.txt" @ONLY)
configure_file("${_win_src}/licenses/FreeSans-source.txt.in" "${_notes}/FreeSans-source.txt" @ONLY)
set(_licences
  "${CMAKE_SOURCE_DIR}/packaging/copyright+${_notes}/Quorbel-Windows.txt|Quorbel.txt"
  "/usr/share/doc/fonts-freefont-ttf/copyright+${_notes}/FreeSans-source.txt|FreeSans.txt"
  "/usr/share/common-licenses/GPL-3|GPL-3.txt"
  "${QUORBEL_WINDOWS_PREFIX}/share/licenses/libsdl2.txt|SDL2.txt"
  "${QUORBEL_WINDOWS_PREFIX}/share/licenses/libsdl2-ttf.txt|SDL2_ttf.txt"
  "${QUORBEL_WINDOWS_PREFIX}/share/licenses/libsdl2-mixer.txt|SDL2_mixer.txt"
  "${QUORBEL_WINDOWS_PREFIX}/share/licenses/freetype.txt|FreeType.txt"
  "${QUORBEL_WINDOWS_PREFIX}/share/licenses/sqlite3.txt|SQLite.txt"
  "/usr/share/doc/gcc-mingw-w64-base/copyright|GCC-runtime.txt"
  "/usr/share/doc/mingw-w64-common/copyright|MinGW-w64-runtime.txt")
foreach(_entry ${_licences})
  # "<text>[+<appended note>]|<name in licenses/>"
  string(REPLACE "|" ";" _entry "${_entry}")
  list(GET _entry 0 _from)
  list(GET _entry 1 _to)
  string(REPLACE "+" ";" _from "${_from}")
  set(_text "")
  foreach(_part ${_from})
    if(NOT EXISTS "${_part}")
      message(FATAL_ERROR "Licence text missing: ${_part}")
    endif()
    file(READ "${_part}" _part_text)
    string(APPEND _text "${_part_text}")
  endforeach()
  # Windows' editor wants CRLF line ends.
  string(REPLACE "\r\n" "\n" _text "${_text}")
  string(REPLACE "\n" "\r\n" _text "${_text}")
  file(WRITE "${QUORBEL_STAGE_DIR}/licenses/${_to}" "${_text}")
endforeach()

# The setup program (NSIS): per machine into Program Files, Start-menu entry, optional desktop
# shortcut, uninstaller in Add/Remove Programs, and the shared score folder.
# Its helper share-scores.exe makes the score folder and its files and sets their access
# rules (ScoreFolder.cpp, which the Windows tests build too); the empty database it copies
# into a new score folder is made here, already in write-ahead-log mode.
# The repair (ScoreRepair.cpp) reads a database any player may have written with the game's
# own schema check and statement bound (scores/ScoreSchema.cpp) and the practice record's
# rules (scores/PracticeTable.cpp, learn/); every file and folder it touches is opened as
# itself (NoFollow.cpp, which lists folders through ntdll), its copies lie in a folder of its
# own (WorkFolder.cpp). The helper also removes an earlier installation and, for the
# removal, the score folder.
add_library(quorbel_score_folder STATIC "${_win_src}/ScoreFolder.cpp" "${_win_src}/ScoreRepair.cpp"
  "${_win_src}/NoFollow.cpp" "${_win_src}/WorkFolder.cpp"
  "${CMAKE_SOURCE_DIR}/scores/ScoreSchema.cpp" "${CMAKE_SOURCE_DIR}/scores/PracticeTable.cpp"
  "${CMAKE_SOURCE_DIR}/learn/Learning.cpp" "${CMAKE_SOURCE_DIR}/learn/PracticeRules.cpp")
target_include_directories(quorbel_score_folder PUBLIC "${_win_src}" "${CMAKE_SOURCE_DIR}")
target_link_libraries(quorbel_score_folder PUBLIC quorbel_options advapi32 ntdll SQLite::SQLite3)
add_executable(quorbel_share_scores WIN32 "${_win_src}/ShareScores.cpp")
target_link_libraries(quorbel_share_scores PRIVATE quorbel_score_folder shell32)
set_target_properties(quorbel_share_scores PROPERTIES OUTPUT_NAME share-scores)
set(QUORBEL_SHARE_SCORES_EXE "$<TARGET_FILE:quorbel_share_scores>")
set(QUORBEL_EMPTY_DATABASE "${_win_out}/scores-empty.db")
add_custom_command(
  OUTPUT "${QUORBEL_EMPTY_DATABASE}"
  COMMAND "${QUORBEL_PYTHON}" "${_win_src}/make-empty-db.py" "${QUORBEL_EMPTY_DATABASE}"
  DEPENDS "${_win_src}/make-empty-db.py"
  COMMENT "Making the empty score database"
  VERBATIM)
add_custom_target(quorbel_empty_database DEPENDS "${QUORBEL_EMPTY_DATABASE}")

find_program(QUORBEL_MAKENSIS makensis REQUIRED DOC "makensis from Debian's nsis package")
set(QUORBEL_SETUP_EXE "${CMAKE_BINARY_DIR}/Quorbel-${PROJECT_VERSION}-setup.exe")
file(TO_NATIVE_PATH "${_ico}" _ico_native)
# The size Apps & Features shows, in KiB: the assets, the executable being about 4 MiB.
file(GLOB_RECURSE _staged_assets "${QUORBEL_HOST_ASSETS_DIR}/ImgData/*" "${QUORBEL_HOST_ASSETS_DIR}/Sound/*"
     "${QUORBEL_HOST_ASSETS_DIR}/fonts/*")
set(_bytes 4194304)
foreach(_file ${_staged_assets})
  file(SIZE "${_file}" _size)
  math(EXPR _bytes "${_bytes} + ${_size}")
endforeach()
math(EXPR QUORBEL_INSTALLED_KB "${_bytes} / 1024")
# The script names the helper by its generator expression: file(GENERATE) resolves it.
configure_file("${_win_src}/installer.nsi.in" "${_win_out}/installer.nsi.configured" @ONLY)
file(GENERATE OUTPUT "${_win_out}/installer.nsi" INPUT "${_win_out}/installer.nsi.configured")
add_custom_command(
  OUTPUT "${QUORBEL_SETUP_EXE}"
  COMMAND "${QUORBEL_MAKENSIS}" -V2 -NOCD "${_win_out}/installer.nsi"
  DEPENDS quorbel quorbel_assets quorbel_share_scores "$<TARGET_FILE:quorbel>"
          "$<TARGET_FILE:quorbel_share_scores>" "${_win_out}/installer.nsi" "${_ico}"
          "${QUORBEL_EMPTY_DATABASE}"
          ${_staged_assets}
  WORKING_DIRECTORY "${_win_out}"
  COMMENT "Making Quorbel-${PROJECT_VERSION}-setup.exe"
  VERBATIM)
add_custom_target(quorbel_setup ALL DEPENDS "${QUORBEL_SETUP_EXE}")
