# Imported targets for the Debian libraries of the client (scripts/setup installs them).
# Each is looked up once here so folders link them by name.
pkg_check_modules(OVRA_CURL IMPORTED_TARGET libcurl)
pkg_check_modules(OVRA_SSL IMPORTED_TARGET libcrypto)
pkg_check_modules(OVRA_SDL2 IMPORTED_TARGET sdl2)
pkg_check_modules(OVRA_IMGUI IMPORTED_TARGET imgui)
pkg_check_modules(OVRA_HTTPLIB IMPORTED_TARGET cpp-httplib)
pkg_check_modules(OVRA_FFMPEG IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenGL)
find_path(OVRA_STB_INCLUDE stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(ovra_stb INTERFACE)
target_include_directories(ovra_stb INTERFACE ${OVRA_STB_INCLUDE})
target_link_libraries(ovra_stb INTERFACE stb) # libstb holds the compiled stb_image and stb_image_write
pkg_check_modules(OVRA_ICU IMPORTED_TARGET icu-uc icu-i18n)
