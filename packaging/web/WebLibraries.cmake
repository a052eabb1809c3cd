# The libraries of the web edition, included from the top-level CMakeLists.txt when building
# with Emscripten (emcmake): the static wasm archives that tools/web/build-libs.sh builds from
# Debian's sources into QUORBEL_WEB_PREFIX. They are named by path: emcc would take a plain
# -lSDL2_mixer for one of its own "ports" and try to download it.
set(QUORBEL_WEB_PREFIX "" CACHE PATH
    "Folder of the libraries built for the browser (tools/web.sh passes it)")
set(_web_archives SDL2_ttf SDL2_mixer freetype SDL2 sqlite3)
foreach(_name ${_web_archives})
  if(NOT EXISTS "${QUORBEL_WEB_PREFIX}/lib/lib${_name}.a")
    message(FATAL_ERROR "QUORBEL_WEB_PREFIX ('${QUORBEL_WEB_PREFIX}') holds no lib${_name}.a: "
                        "build the libraries first (tools/web.sh)")
  endif()
endforeach()

add_library(quorbel_web_libraries INTERFACE)
target_include_directories(quorbel_web_libraries INTERFACE
  "${QUORBEL_WEB_PREFIX}/include/SDL2" "${QUORBEL_WEB_PREFIX}/include")
foreach(_name ${_web_archives})
  target_link_libraries(quorbel_web_libraries INTERFACE "${QUORBEL_WEB_PREFIX}/lib/lib${_name}.a")
endforeach()
set(QUORBEL_LIBRARIES quorbel_web_libraries)

# How every program of the web edition runs: its main loop waits for the page between frames
# (Asyncify), the heap grows with the pictures, the score folder is kept in IndexedDB (IDBFS),
# and no code is made from strings at run time (the page's Content-Security-Policy forbids
# it). SDL's audio needs two of emscripten's functions that nothing else pulls in; their
# names go through a file, since the shell that runs the link would read their dollar signs.
set(_library_functions "${CMAKE_BINARY_DIR}/web-library-functions.txt")
file(WRITE "${_library_functions}" "$autoResumeAudioContext\n$dynCall\n")
set(QUORBEL_WEB_LINK_OPTIONS
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sDYNAMIC_EXECUTION=0
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${_library_functions}")
