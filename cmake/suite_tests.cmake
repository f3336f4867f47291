# Run by CTest when it starts (a test include file): lists the test program's suites and adds one
# test per suite. Used by the sanitizer build, where starting a process costs far more than most
# tests do: a suite's tests share one process, as they were written to.
#   VNT_SUITE_PROGRAM  the test program
#   VNT_SUITE_LABEL    its label (the folder name)
#   VNT_SUITE_ENV      environment of every test (a list)
#   VNT_SUITE_DIR      working directory
execute_process(COMMAND "${VNT_SUITE_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  # The listing failed: a test that runs the program shows why.
  add_test("${VNT_SUITE_LABEL}.listing" "${VNT_SUITE_PROGRAM}" --gtest_list_tests)
  set_tests_properties("${VNT_SUITE_LABEL}.listing" PROPERTIES LABELS "${VNT_SUITE_LABEL}")
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot (a type comment may follow).
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${VNT_SUITE_LABEL}.${suite}")
    add_test("${name}" "${VNT_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${name}" PROPERTIES
      LABELS "${VNT_SUITE_LABEL}" ENVIRONMENT "${VNT_SUITE_ENV}" WORKING_DIRECTORY "${VNT_SUITE_DIR}")
  endif()
endforeach()
