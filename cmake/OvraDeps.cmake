# Imported targets for the Debian libraries of the client (scripts/setup installs them).
# Each is looked up once here so folders link them by name. Every one is required: a
# missing one stops the configure step, naming the pkg-config module and the Debian
# package that carries it; nothing is skipped silently.
macro(ovra_require_modules prefix debian_package)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${ARGN})
  if(NOT ${prefix}_FOUND)
    message(STATUS "Missing ${ARGN}: install the Debian package ${debian_package} (scripts/setup installs it)")
  endif()
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
endmacro()

ovra_require_modules(OVRA_CURL libcurl4-openssl-dev libcurl)
ovra_require_modules(OVRA_SSL libssl-dev libcrypto)
ovra_require_modules(OVRA_SDL2 libsdl2-dev sdl2)
ovra_require_modules(OVRA_IMGUI libimgui-dev imgui)
ovra_require_modules(OVRA_HTTPLIB libcpp-httplib-dev cpp-httplib)
ovra_require_modules(OVRA_SQLITE libsqlite3-dev sqlite3)
ovra_require_modules(OVRA_FFMPEG "libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev"
  libavformat libavcodec libavutil libswscale libswresample libavfilter)
ovra_require_modules(OVRA_ICU libicu-dev icu-uc icu-i18n)
# Text layout and drawing: HarfBuzz shaping, fontconfig fallback, bidi, line breaking.
ovra_require_modules(OVRA_PANGO libpango1.0-dev pango pangocairo fribidi)
find_package(nlohmann_json 3 REQUIRED) # nlohmann-json3-dev
# Beast and Asio (header-only) for the reference service's HTTP server.
find_package(Boost 1.74 REQUIRED) # libboost-dev
find_package(OpenGL REQUIRED COMPONENTS OpenGL) # libgl-dev
find_path(OVRA_STB_INCLUDE stb_image.h PATH_SUFFIXES stb REQUIRED) # libstb-dev
add_library(ovra_stb INTERFACE)
target_include_directories(ovra_stb INTERFACE ${OVRA_STB_INCLUDE})
target_link_libraries(ovra_stb INTERFACE stb) # libstb holds the compiled stb_image and stb_image_write
