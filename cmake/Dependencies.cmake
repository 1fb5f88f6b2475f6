# Every dependency is a Debian package (scripts/install-deps installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenMP REQUIRED COMPONENTS CXX)
find_package(Freetype REQUIRED)

if(MV_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(MV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
