include(GoogleTest)

# mv_add_test(NAME SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; its cases are listed for CTest when the tests run, not at build time.
function(mv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "MV_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
