# The web edition, included from the top-level CMakeLists.txt when building with Emscripten.
# It makes QUORBEL_WEB_SITE_DIR (tools/web.sh: build/web/), a static folder any web server
# can serve as it is, from its parts gathered in build/web-wasm/site-parts/:
#   index.html, quorbel-page.css, quorbel-page.js   the page around the game (no inline code)
#   quorbel.js, quorbel.wasm                         the game
#   quorbel-data.js, quorbel.data                    ImgData, Sound and fonts, as one package
#   quorbel.webmanifest, quorbel-sw.js               the web app manifest, the service worker
#   quorbel.svg, quorbel-*.png, licenses/            the icons; the licence texts of all of it
# make-site.py then compresses the WebAssembly and the data package (the page unpacks them),
# names each file after its content and writes the names into the page, the manifest and
# the service worker (see there).
# The pictures and sounds are baked by the native tools of a Linux build of the same tree
# (QUORBEL_HOST_ASSETS_DIR, which tools/web.sh makes first). The package carries the sounds
# as Ogg Vorbis (Sound/<name>.ogg: the music alone is 8.4 MB as WAV and under half a
# megabyte so); the page's start unpacks them into the WAV files the game reads
# (media/SoundFilesWeb.cpp).

set(QUORBEL_HOST_ASSETS_DIR "" CACHE PATH
    "Native build folder whose ImgData, Sound and fonts the web edition ships")
if(NOT IS_DIRECTORY "${QUORBEL_HOST_ASSETS_DIR}/ImgData" OR
   NOT IS_DIRECTORY "${QUORBEL_HOST_ASSETS_DIR}/Sound" OR
   NOT EXISTS "${QUORBEL_HOST_ASSETS_DIR}/fonts/FreeSans.ttf")
  message(FATAL_ERROR "QUORBEL_HOST_ASSETS_DIR ('${QUORBEL_HOST_ASSETS_DIR}') holds no baked "
                      "ImgData, Sound and fonts: build the native assets first (tools/web.sh)")
endif()
set(QUORBEL_WEB_SITE_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "The folder the web edition is made in")
# Vorbis quality (oggenc -q) of the sounds: 2 is about 96 kbit/s, clean for the synthesized
# music and effects.
set(QUORBEL_WEB_SOUND_QUALITY 2 CACHE STRING "oggenc quality of the web edition's sounds")

find_program(QUORBEL_OGGENC oggenc REQUIRED DOC "oggenc (Debian package vorbis-tools)")
find_program(QUORBEL_PYTHON python3 REQUIRED)

set(_web_src "${CMAKE_CURRENT_LIST_DIR}")
set(_site "${CMAKE_BINARY_DIR}/site-parts")
# What the data package holds, staged here; also the working folder of the unit tests.
set(QUORBEL_STAGE_DIR "${CMAKE_BINARY_DIR}/data")

# --- the data: pictures and the font as they are, the sounds as Ogg Vorbis ------------------
file(GLOB _host_pictures "${QUORBEL_HOST_ASSETS_DIR}/ImgData/*.bmp")
file(GLOB _host_sounds "${QUORBEL_HOST_ASSETS_DIR}/Sound/*.wav")
set(_staged "")
set(_packed "") # each staged file and its place in the package, file by file
foreach(_from ${_host_pictures} "${QUORBEL_HOST_ASSETS_DIR}/fonts/FreeSans.ttf")
  file(RELATIVE_PATH _relative "${QUORBEL_HOST_ASSETS_DIR}" "${_from}")
  set(_to "${QUORBEL_STAGE_DIR}/${_relative}")
  add_custom_command(OUTPUT "${_to}"
    COMMAND ${CMAKE_COMMAND} -E copy "${_from}" "${_to}"
    DEPENDS "${_from}" VERBATIM)
  list(APPEND _staged "${_to}")
  list(APPEND _packed "${_to}@/${_relative}")
endforeach()
foreach(_from ${_host_sounds})
  get_filename_component(_name "${_from}" NAME_WE)
  set(_to "${QUORBEL_STAGE_DIR}/Sound/${_name}.ogg")
  # A fixed stream serial number keeps the file the same from build to build.
  add_custom_command(OUTPUT "${_to}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${QUORBEL_STAGE_DIR}/Sound"
    COMMAND "${QUORBEL_OGGENC}" --quiet --quality ${QUORBEL_WEB_SOUND_QUALITY} --serial 1
            --output "${_to}" "${_from}"
    DEPENDS "${_from}"
    COMMENT "Encoding Sound/${_name}.ogg"
    VERBATIM)
  list(APPEND _staged "${_to}")
  list(APPEND _packed "${_to}@/Sound/${_name}.ogg")
endforeach()
add_custom_target(quorbel_assets ALL DEPENDS ${_staged})

# One package the page loads before the game starts (emscripten's file packager); its loader
# is a script of its own, so that the tests can pair the game with a package they make.
set(QUORBEL_FILE_PACKAGER "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py")
add_custom_command(
  OUTPUT "${_site}/quorbel.data" "${_site}/quorbel-data.js"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_site}"
  COMMAND "${QUORBEL_PYTHON}" "${QUORBEL_FILE_PACKAGER}" "${_site}/quorbel.data"
          --preload ${_packed}
          "--js-output=${_site}/quorbel-data.js"
  DEPENDS ${_staged}
  WORKING_DIRECTORY "${_site}"
  COMMENT "Packing ImgData, Sound and fonts into quorbel.data"
  VERBATIM)
add_custom_target(quorbel_web_data ALL DEPENDS "${_site}/quorbel.data" "${_site}/quorbel-data.js")

# --- the game ----------------------------------------------------------------------------
set_target_properties(quorbel PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${_site}")
# The game waits for the page only where its own code calls the platform directly (main,
# the loop's frame, the score's save), never below an indirect call: Asyncify need not
# instrument every function that calls through a pointer, which makes the code a third
# smaller. (SDL's own waits are told not to yield, in PlatformWeb.cpp.)
target_link_options(quorbel PRIVATE ${QUORBEL_WEB_LINK_OPTIONS} -sENVIRONMENT=web
  -sASYNCIFY_IGNORE_INDIRECT=1)
add_dependencies(quorbel quorbel_web_data)

# --- the page ----------------------------------------------------------------------------
set(_page_files index.html quorbel-page.css quorbel-page.js quorbel.webmanifest quorbel-sw.js)
set(_page_outputs "")
foreach(_file ${_page_files})
  add_custom_command(OUTPUT "${_site}/${_file}"
    COMMAND ${CMAKE_COMMAND} -E copy "${_web_src}/${_file}" "${_site}/${_file}"
    DEPENDS "${_web_src}/${_file}" VERBATIM)
  list(APPEND _page_outputs "${_site}/${_file}")
endforeach()

# The icons: the game's own SVG for browsers that take it, PNGs for the manifest (192 and 512
# pixels, which every phone and tablet asks for), and the same on a square of sky for home
# screens that cut icons to their own shape (the manifest's "maskable" ones and the Apple
# touch icons of iPhone and iPad: 180, 167 and 152 pixels), all rendered here.
find_program(QUORBEL_RSVG_CONVERT rsvg-convert REQUIRED
  DOC "rsvg-convert from librsvg (Debian package librsvg2-bin)")
set(_icon_svg "${CMAKE_SOURCE_DIR}/assets/icons/quorbel.svg")
file(READ "${_icon_svg}" ICON)
string(REGEX REPLACE "^<svg[^>]*>" "" ICON "${ICON}")
string(REGEX REPLACE "</svg>[ \n]*$" "" ICON "${ICON}")
set(_home_svg "${CMAKE_BINARY_DIR}/quorbel-home.svg")
configure_file("${_web_src}/quorbel-home.svg.in" "${_home_svg}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_icon_svg}")
add_custom_command(OUTPUT "${_site}/quorbel.svg"
  COMMAND ${CMAKE_COMMAND} -E copy "${_icon_svg}" "${_site}/quorbel.svg"
  DEPENDS "${_icon_svg}" VERBATIM)
list(APPEND _page_outputs "${_site}/quorbel.svg")
foreach(_icon "quorbel|${_icon_svg}|192;512" "quorbel-home|${_home_svg}|152;167;180;192;512")
  string(REPLACE "|" ";" _icon "${_icon}")
  list(GET _icon 0 _name)
  list(GET _icon 1 _from)
  list(SUBLIST _icon 2 -1 _sizes)
  foreach(_size ${_sizes})
    add_custom_command(OUTPUT "${_site}/${_name}-${_size}.png"
      COMMAND "${QUORBEL_RSVG_CONVERT}" -w ${_size} -h ${_size} -o "${_site}/${_name}-${_size}.png"
              "${_from}"
      DEPENDS "${_from}"
      COMMENT "Rendering the ${_size}x${_size} icon ${_name}"
      VERBATIM)
    list(APPEND _page_outputs "${_site}/${_name}-${_size}.png")
  endforeach()
endforeach()
add_custom_target(quorbel_web_page ALL DEPENDS ${_page_outputs})

# The licence texts of everything the folder holds: the game, the font and the libraries
# compiled into quorbel.wasm (from their Debian source packages).
set(_licences
  "${CMAKE_SOURCE_DIR}/packaging/copyright|Quorbel.txt"
  "/usr/share/doc/fonts-freefont-ttf/copyright|FreeSans.txt"
  "${QUORBEL_WEB_PREFIX}/share/licenses/libsdl2.txt|SDL2.txt"
  "${QUORBEL_WEB_PREFIX}/share/licenses/libsdl2-ttf.txt|SDL2_ttf.txt"
  "${QUORBEL_WEB_PREFIX}/share/licenses/libsdl2-mixer.txt|SDL2_mixer.txt"
  "${QUORBEL_WEB_PREFIX}/share/licenses/freetype.txt|FreeType.txt"
  "${QUORBEL_WEB_PREFIX}/share/licenses/sqlite3.txt|SQLite.txt")
foreach(_entry ${_licences})
  string(REPLACE "|" ";" _entry "${_entry}")
  list(GET _entry 0 _from)
  list(GET _entry 1 _to)
  if(NOT EXISTS "${_from}")
    message(FATAL_ERROR "Licence text missing: ${_from}")
  endif()
  configure_file("${_from}" "${_site}/licenses/${_to}" COPYONLY)
endforeach()

# --- the folder ----------------------------------------------------------------------------
# Made whole from the parts on every build (a few tenths of a second), so that it never
# holds files of an earlier build.
add_custom_target(quorbel_web_site ALL
  COMMAND "${QUORBEL_PYTHON}" "${_web_src}/make-site.py" "${_site}" "${QUORBEL_WEB_SITE_DIR}"
  DEPENDS "${_web_src}/make-site.py"
  COMMENT "Making the folder ${QUORBEL_WEB_SITE_DIR}"
  VERBATIM)
add_dependencies(quorbel_web_site quorbel quorbel_web_data quorbel_web_page)
