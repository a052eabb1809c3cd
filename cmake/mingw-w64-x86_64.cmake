# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers. The -posix thread
# model is needed: GCC 12's win32 model has no std::mutex or std::thread.
# QUORBEL_WINDOWS_PREFIX (a cache variable or the environment) names the folder holding the
# cross-built libraries (SDL2, SDL2_ttf, SDL2_mixer, freetype, SQLite, GoogleTest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_quorbel_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_quorbel_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_quorbel_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_quorbel_triplet}-windres)
set(CMAKE_AR ${_quorbel_triplet}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${_quorbel_triplet}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

if(NOT QUORBEL_WINDOWS_PREFIX AND DEFINED ENV{QUORBEL_WINDOWS_PREFIX})
  set(QUORBEL_WINDOWS_PREFIX "$ENV{QUORBEL_WINDOWS_PREFIX}")
endif()
set(QUORBEL_WINDOWS_PREFIX "${QUORBEL_WINDOWS_PREFIX}" CACHE PATH
    "Prefix of the cross-built Windows libraries")
# Try-compile projects get the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORBEL_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_quorbel_triplet})
if(QUORBEL_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${QUORBEL_WINDOWS_PREFIX}")
  list(PREPEND CMAKE_PREFIX_PATH "${QUORBEL_WINDOWS_PREFIX}")
  set(ENV{PKG_CONFIG_LIBDIR} "${QUORBEL_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools run through Wine.
find_program(QUORBEL_WINE NAMES wine wine64)
if(QUORBEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QUORBEL_WINE}")
endif()
