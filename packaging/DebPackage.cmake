# CPack settings for the Debian package (cpack -G DEB), from a build configured with
# CMAKE_INSTALL_PREFIX=/usr and QUORBEL_COMMON_APPDATA=/var/games (the "package" preset).
# The package holds the "game" and "debian" install components of a build that reaches the
# scores through the score keeper (QUORBEL_SCORE_KEEPER, on in the preset); the score folder
# and the keeper's setgid bit are made by its postinst (CPack builds as a normal user, so
# the archive can only hold root:root files), its preinst drops the statoverride that made
# earlier versions' game setgid, and its postrm removes the scores on purge only.

set(QUORBEL_PACKAGE_MAINTAINER "The Quorbel developers <quorbel@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorbel")
set(CPACK_PACKAGE_VENDOR "The Quorbel developers")
set(CPACK_PACKAGE_CONTACT "${QUORBEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arithmetic game for children with falling apples")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "quorbel")
# One package made of the listed components (without them CPack would install everything
# but the EXCLUDE_FROM_ALL parts, i.e. the score folder but not the changelog).
set(CPACK_COMPONENTS_ALL game debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME "quorbel")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 2)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORBEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font is a link into fonts-freefont-ttf; the maintainer scripts use dpkg-statoverride.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-freefont-ttf")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Quorbel is a full-screen arithmetic game for children from six to ten
years, with German texts. Apples carrying sums sink down a tree; the child
types the result and presses Space, and the witch's lightning strikes every
apple with that result. Apples that reach the two horses hurt them; when both
horses have fallen the game is over and the score goes into a highscore
table shared by all users of the computer.")

set(_deb_out "${CMAKE_BINARY_DIR}/packaging/deb")
# Where versions before the score keeper installed the game, setgid through a statoverride.
set(QUORBEL_EARLIER_PROGRAM "${CMAKE_INSTALL_PREFIX}/lib/games/quorbel/quorbel")
file(READ "${CMAKE_CURRENT_LIST_DIR}/share-scores.sh" QUORBEL_SHARE_SCORES_FUNCTIONS)
foreach(_script preinst postinst postrm)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/deb/${_script}.in" "${_deb_out}/${_script}" @ONLY)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_deb_out}/preinst;${_deb_out}/postinst;${_deb_out}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
