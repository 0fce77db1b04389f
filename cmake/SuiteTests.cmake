# Run as a script after a test executable is linked: writes OUTPUT, one ctest
# test per GoogleTest suite of EXECUTABLE (each runs that suite's tests in one
# process). ENVIRONMENT is the tests' environment with "|" between entries.
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()
string(REPLACE "|" ";" environment "${ENVIRONMENT}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(count 0)
foreach(line IN LISTS lines)
  # A suite's line: "Suite." or "Prefix/Suite.  # TypeParam = ..."; its
  # tests follow indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
      "add_test([==[${suite}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
      " ENVIRONMENT [==[${environment}]==])\n")
    # The roads' real-time fights by clicks lose to a machine busy with
    # another of them: one such session at a time, the rest alongside. They
    # start first, so that their queue is not left to run alone at the end.
    if(suite MATCHES "Road[A-Za-z]*Window$")
      string(APPEND content
        "set_tests_properties([==[${suite}]==] PROPERTIES RESOURCE_LOCK road_fight_window COST 10000)\n")
    endif()
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} lists no tests:\n${listing}")
endif()
file(WRITE "${OUTPUT}" "${content}")
