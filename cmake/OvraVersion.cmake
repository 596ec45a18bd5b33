# The version and the build's commit for `--version`. The version is the project's
# (set once, in project() of the top CMakeLists.txt); the commit is read from git at
# every build, so a new commit shows without reconfiguring. Builds from a tarball can
# name it with -DOVRA_BUILD_COMMIT=...; without git and without it, none is printed.
set(OVRA_BUILD_COMMIT "" CACHE STRING "The commit shown by --version when the source tree is not a git clone")

set(OVRA_VERSION_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_target(ovra_version_header
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DOUTPUT=${OVRA_VERSION_DIR}/OvraVersion.h
    -DVERSION=${PROJECT_VERSION}
    -DFALLBACK_COMMIT=${OVRA_BUILD_COMMIT}
    -DTEMPLATE=${CMAKE_SOURCE_DIR}/cmake/OvraVersion.h.in
    -P ${CMAKE_SOURCE_DIR}/cmake/WriteVersionHeader.cmake
  BYPRODUCTS ${OVRA_VERSION_DIR}/OvraVersion.h
  COMMENT "Reading the build's commit"
  VERBATIM)

# Programs that print their version link this (only their main.cpp includes the
# header, so a new commit recompiles just those files).
add_library(ovra_version INTERFACE)
target_include_directories(ovra_version INTERFACE ${OVRA_VERSION_DIR})
add_dependencies(ovra_version ovra_version_header)
