# What `cmake --install` puts under the prefix, and the Debian package built from it.
#
#   bin/ovra, bin/ovra-refservice
#   share/ovra/                          the read-only assets (assets/ of the source tree)
#   share/applications/ovra.desktop
#   share/metainfo/app.ovra.ovra.metainfo.xml   what software centres list (AppStream)
#   share/icons/hicolor/{scalable,48x48,128x128,256x256}/apps/ovra.{svg,png}
#   share/man/man1/ovra.1.gz, ovra-refservice.1.gz
#   share/doc/ovra/copyright, changelog.gz, README.md, library.png (the metainfo's screenshot)
#
# The folders are fixed, not GNUInstallDirs': the client finds its assets at run time
# as ../share/ovra from its own folder (Platform::FindAssetsFolder).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

foreach(program IN ITEMS ovra ovra-refservice)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()

# Keeps the files' own modes, so helper scripts among the assets stay executable.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION share/ovra USE_SOURCE_PERMISSIONS)

set(OVRA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${OVRA_PACKAGING_DIR}/ovra.desktop DESTINATION share/applications)

# The AppStream component: the homepage is where the screenshot is published.
set(OVRA_HOMEPAGE "https://ovra.example.com" CACHE STRING "The program's homepage, named in the AppStream metainfo")
configure_file(${OVRA_PACKAGING_DIR}/ovra.metainfo.xml.in ${CMAKE_BINARY_DIR}/packaging/app.ovra.ovra.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/app.ovra.ovra.metainfo.xml DESTINATION share/metainfo)
install(FILES ${OVRA_PACKAGING_DIR}/icons/ovra.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 48 128 256)
  install(FILES ${OVRA_PACKAGING_DIR}/icons/ovra-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ovra.png)
endforeach()

# Manual pages and the change log are installed compressed (gzip -9n: the best ratio,
# no name or time stamp inside, so the same source gives the same bytes), as Debian
# installs them.
find_program(OVRA_GZIP gzip REQUIRED)
set(OVRA_COMPRESSED_DIR ${CMAKE_BINARY_DIR}/packaging)
set(OVRA_COMPRESSED_FILES)
foreach(source IN ITEMS man/ovra.1 man/ovra-refservice.1 changelog)
  set(output ${OVRA_COMPRESSED_DIR}/${source})
  add_custom_command(OUTPUT ${output}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${OVRA_PACKAGING_DIR}/${source} ${output}
    COMMAND ${OVRA_GZIP} -9nf ${output}
    DEPENDS ${OVRA_PACKAGING_DIR}/${source}
    VERBATIM)
  list(APPEND OVRA_COMPRESSED_FILES ${output}.gz)
endforeach()
add_custom_target(ovra_compressed_docs ALL DEPENDS ${OVRA_COMPRESSED_FILES})
install(FILES ${OVRA_COMPRESSED_DIR}/man/ovra.1.gz ${OVRA_COMPRESSED_DIR}/man/ovra-refservice.1.gz
  DESTINATION share/man/man1)
install(FILES ${OVRA_PACKAGING_DIR}/copyright ${OVRA_COMPRESSED_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/README.md
  ${OVRA_PACKAGING_DIR}/screenshots/library.png DESTINATION share/doc/ovra)

include(cmake/OvraPackage.cmake)
