# Every dependency is a Debian package (scripts/install-deps installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Freetype REQUIRED)

if(MV_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(MV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# libyuv ships no pkg-config file.
find_path(LIBYUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(LIBYUV_LIBRARY yuv REQUIRED)
pkg_check_modules(LIBAVUTIL REQUIRED IMPORTED_TARGET libavutil)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
if(MV_BUILD_TESTS OR MV_BUILD_BENCH)
  # Reference scaler that the image-processing layer is checked and measured against.
  pkg_check_modules(LIBSWSCALE REQUIRED IMPORTED_TARGET libswscale)
endif()
