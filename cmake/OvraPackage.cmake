# The Debian package (`cpack -G DEB` in the build folder; scripts/package builds it
# the way it is meant to be shipped). It holds what `cmake --install` puts under /usr.
set(OVRA_PACKAGE_MAINTAINER "Ovra developers <ovra@example.com>" CACHE STRING
  "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ovra developers")
set(CPACK_PACKAGE_CONTACT ${OVRA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for an online video-training service")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # ovra_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OVRA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the extended text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ovra signs in to a course service with your account, shows the courses you
own as a paged grid of tiles, downloads whole courses for offline viewing and
plays the lessons in a full-screen player.
.
It needs no server to try it: by default it starts a small reference course
service inside its own process, with a generated demo catalogue. That service
is also installed as the stand-alone program ovra-refservice.")
# The libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs load by path rather than link: the interface font (DejaVu, for the
# developer panels and as the face of all text) and the fonts fontconfig falls back to
# for the scripts and emoji DejaVu lacks.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
# The window's OpenGL drivers and the web browser opener (password reset page).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xdg-utils")
# The external video tool the developer scene runs (assets/Linux wraps it).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
