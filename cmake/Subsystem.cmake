# One library per subsystem folder: static in the normal builds, shared in the
# sanitizer build, where every test and benchmark executable would otherwise
# carry its own instrumented copy of the whole program (gigabytes on disk).
# Sources are globbed so that a new file needs no CMake edit; CONFIGURE_DEPENDS
# re-runs the glob on every build.
# A folder without sources yet gives an interface library, so that the graph
# in src/CMakeLists.txt is whole from the start.
function(thornvale_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(${name} ${THORNVALE_LIBRARY_KIND} ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Test executables: every *Test.cpp under a folder becomes one executable.
# Leak detection is on: a test that leaks fails.
function(thornvale_tests name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  # The main of every test executable, compiled once.
  if(NOT TARGET thornvale_test_main)
    add_library(thornvale_test_main OBJECT ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp)
    target_link_libraries(thornvale_test_main PRIVATE test_support GTest::gtest)
    target_compile_definitions(thornvale_test_main PRIVATE THORNVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
  add_executable(${name} ${sources} $<TARGET_OBJECTS:thornvale_test_main>)
  set_property(GLOBAL APPEND PROPERTY THORNVALE_TEST_EXECUTABLES ${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock)
  # GoogleTest and the standard headers every test file pulls in are parsed
  # once for all test executables instead of once per file.
  get_property(pchOwner GLOBAL PROPERTY THORNVALE_TEST_PCH)
  if(pchOwner)
    target_precompile_headers(${name} REUSE_FROM ${pchOwner})
  else()
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <algorithm> <cstdint> <functional> <memory> <string>
                              <vector>)
    set_property(GLOBAL PROPERTY THORNVALE_TEST_PCH ${name})
  endif()
  target_compile_definitions(${name} PRIVATE
    THORNVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    THORNVALE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # One ctest test per suite, not per test: a process start of the sanitizer
  # build costs a second or more (relocating its instrumented shared
  # libraries), which per test was most of the run. tools/test.sh runs every
  # executable once more as one process, shuffled.
  set(suiteFile "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(includeFile "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${includeFile}"
    "if(EXISTS [==[${suiteFile}]==])\n  include([==[${suiteFile}]==])\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  string(REPLACE ";" "|" environment "${THORNVALE_TEST_ENVIRONMENT}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DEXECUTABLE=$<TARGET_FILE:${name}>" "-DOUTPUT=${suiteFile}"
            "-DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}" "-DENVIRONMENT=${environment}"
            -P ${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake
    BYPRODUCTS ${suiteFile} VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${includeFile}")
endfunction()
