# System libraries the engine stands on, all from Debian packages (tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(RUNNER_PKGS REQUIRED IMPORTED_TARGET
    zlib libpng libjpeg freetype2
    openal freealut ogg vorbisidec
    json-c box2d
    sdl2 gl egl imgui
    libffi libmpg123)
# libcurl's headers only: the library is opened at the first HTTP transfer (src/Host/Host_Http.cpp).
pkg_check_modules(CURL_PKG REQUIRED libcurl)
find_library(GIF_LIBRARY NAMES gif REQUIRED)

add_library(runner_deps INTERFACE)
target_link_libraries(runner_deps INTERFACE PkgConfig::RUNNER_PKGS ${GIF_LIBRARY} ${CMAKE_DL_LIBS})
target_include_directories(runner_deps SYSTEM INTERFACE ${CURL_PKG_INCLUDE_DIRS})
