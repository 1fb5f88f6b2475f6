include(GoogleTest)

# mv_add_test(NAME SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One GoogleTest executable; its cases are listed for CTest when the tests run, not at build time.
# LABELS select the cases with `ctest -L`.
# Each source belongs to one test program only, so nothing is compiled twice: code that several
# programs share goes in a library that they link.
function(mv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source_path ${source} ABSOLUTE)
    get_property(owner GLOBAL PROPERTY "MV_TEST_SOURCE:${source_path}")
    if(owner)
      message(FATAL_ERROR "${source_path} is a source of both ${owner} and ${name}: "
        "make it a library that both link, so that it is compiled once")
    endif()
    set_property(GLOBAL PROPERTY "MV_TEST_SOURCE:${source_path}" ${name})
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  set(properties ENVIRONMENT "MV_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_LABELS)
    list(APPEND properties LABELS ${ARG_LABELS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
