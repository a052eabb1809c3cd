# The art manifest (assets/images/manifest.txt) read at configure time, for every build of
# the game, native or cross: the list of baked pictures (QUORBEL_IMAGE_FILES, which
# tools/artbake makes) and the header assets/BakedPictures.h of the game's code.
set(QUORBEL_ART_DIR "${CMAKE_SOURCE_DIR}/assets/images")
set(QUORBEL_ART_MANIFEST "${QUORBEL_ART_DIR}/manifest.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUORBEL_ART_MANIFEST}")

# The baker's outputs are the first words of the manifest's picture lines. The manifest is
# also the one place that states each picture's frame geometry: the game's code reads it from
# the header BakedPictures.h, written here from the same lines (only when they change), so the
# baker and the drawing code cannot disagree about a sheet.
file(STRINGS "${QUORBEL_ART_MANIFEST}" _art_lines)
set(QUORBEL_IMAGE_FILES "")
set(_pictures "")
foreach(_line IN LISTS _art_lines)
  if(NOT _line MATCHES "^[A-Za-z0-9_]+\\.bmp[ \t]")
    continue()
  endif()
  # <output.bmp> <template.svg> <frameW>x<frameH> <frames> <perRow> keyed|#rrggbb [mirror]
  if(NOT _line MATCHES "^(([A-Za-z0-9_]+)\\.bmp)[ \t]+[^ \t]+[ \t]+([0-9]+)x([0-9]+)[ \t]+([0-9]+)[ \t]+([0-9]+)[ \t]+([^ \t]+)")
    message(FATAL_ERROR "${QUORBEL_ART_MANIFEST}: cannot read the picture line '${_line}'")
  endif()
  set(_file "${CMAKE_MATCH_1}")
  set(_base "${CMAKE_MATCH_2}")
  set(_geometry "${CMAKE_MATCH_3}, ${CMAKE_MATCH_4}, ${CMAKE_MATCH_5}, ${CMAKE_MATCH_6}")
  if(CMAKE_MATCH_7 STREQUAL "keyed")
    set(_keyed true)
  else()
    set(_keyed false)
  endif()
  list(APPEND QUORBEL_IMAGE_FILES "${QUORBEL_STAGE_DIR}/ImgData/${_file}")
  # apple5 -> kApple5, helpscreen_back -> kHelpscreenBack
  string(REPLACE "_" ";" _words "${_base}")
  set(_name "k")
  foreach(_word IN LISTS _words)
    string(SUBSTRING "${_word}" 0 1 _first)
    string(SUBSTRING "${_word}" 1 -1 _rest)
    string(TOUPPER "${_first}" _first)
    string(APPEND _name "${_first}${_rest}")
  endforeach()
  string(APPEND _pictures
    "inline constexpr BakedPicture ${_name}{\"ImgData/${_file}\", ${_geometry}, ${_keyed}};\n")
endforeach()
set(QUORBEL_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
file(CONFIGURE OUTPUT "${QUORBEL_GENERATED_DIR}/assets/BakedPictures.h" CONTENT [=[
// Written by cmake/BakedPictures.cmake from assets/images/manifest.txt; edit the manifest.
// Every picture the baker puts into ImgData/, with its frame geometry and colour key.
#pragma once

struct BakedPicture
{
    const char* file; // relative to the working directory
    int frameWidth;
    int frameHeight;
    int frameCount;
    int framesPerRow;
    bool keyed; // magenta is transparent
};

namespace BakedPictures
{
@_pictures@} // namespace BakedPictures
]=] @ONLY)
target_include_directories(quorbel_core PUBLIC "${QUORBEL_GENERATED_DIR}")
