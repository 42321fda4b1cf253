# Read by ctest before it runs (a TEST_INCLUDE_FILES script): one test per suite of the windowed
# program's test program, each running that suite's tests in one process. The tests start the
# toolkit in every process they run in, which costs more than most of the tests themselves; a
# suite's tests share one start. The suites come from the program's own list, so no test is left
# out. Set before inclusion: SUITE_PROGRAM, SUITE_DIRECTORY, SUITE_ENVIRONMENT.
# The tests share one X display: one at a time (RESOURCE_LOCK), so that no window of another test
# covers the window a test photographs or sends input to.
if(NOT EXISTS "${SUITE_PROGRAM}")
  add_test(gui_tests_NOT_BUILT "${SUITE_PROGRAM}")
  return()
endif()
execute_process(COMMAND "${SUITE_PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  add_test(gui_tests_LIST_FAILED "${SUITE_PROGRAM}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot ("Suite." or "Prefix/Suite.").
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}" "${SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES LABELS gui TIMEOUT 900 RESOURCE_LOCK x_display
                         WORKING_DIRECTORY "${SUITE_DIRECTORY}" ENVIRONMENT "${SUITE_ENVIRONMENT}")
  endif()
endforeach()
