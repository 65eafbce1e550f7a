# Every outside library comes from Debian's packages and is found here once,
# as an imported target that the deliverables link.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Boost 1.74 REQUIRED COMPONENTS thread system)
find_package(XercesC 3.2 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)

pkg_check_modules(EXEMPI REQUIRED IMPORTED_TARGET exempi-2.0)
pkg_check_modules(LIBXSLT REQUIRED IMPORTED_TARGET libxslt)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis vorbisenc vorbisfile)
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample libswscale)
# FFmpeg with the owning pointers over its objects (wrappers/): header-only,
# so that libraries that link none of ours (the engine) share them too.
add_library(tf_ffmpeg INTERFACE)
target_include_directories(tf_ffmpeg INTERFACE ${CMAKE_SOURCE_DIR}/wrappers)
target_link_libraries(tf_ffmpeg INTERFACE PkgConfig::FFMPEG)
add_library(tf::ffmpeg ALIAS tf_ffmpeg)
pkg_check_modules(LIBVLC REQUIRED IMPORTED_TARGET libvlc)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(JUCE_SYSTEM_DEPS REQUIRED IMPORTED_TARGET
  freetype2 fontconfig libpng libjpeg flac alsa jack libcurl x11 xext xrandr xinerama xcursor
  gtk+-3.0 webkit2gtk-4.0)

# libresample ships neither pkg-config nor CMake files.
find_path(RESAMPLE_INCLUDE_DIR libresample.h REQUIRED)
find_library(RESAMPLE_LIBRARY resample REQUIRED)
add_library(tf::resample UNKNOWN IMPORTED)
set_target_properties(tf::resample PROPERTIES
  IMPORTED_LOCATION "${RESAMPLE_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${RESAMPLE_INCLUDE_DIR}")

if(TF_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TF_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
