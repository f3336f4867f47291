# Run by CTest when it starts (a test include file): lists the test program's suites and adds one
# test per suite. Used by the sanitizer and Windows builds, where starting a process costs far
# more than most tests do: a suite's tests share one process, as they were written to.
#   VNT_SUITE_PROGRAM   the test program
#   VNT_SUITE_EMULATOR  what runs it (Wine for the Windows build), else empty
#   VNT_SUITE_LABEL     the folder name, first part of every test name
#   VNT_SUITE_LABELS    its labels
#   VNT_SUITE_ENV       environment of every test (a list)
#   VNT_SUITE_DIR       working directory
#   VNT_SUITE_SKIP      suites left out (a list): those that a test of their own runs elsewhere
# The listing is kept beside the program and made again only when the program changes.
set(listing_file "${VNT_SUITE_PROGRAM}.suites")
if(EXISTS "${listing_file}" AND "${listing_file}" IS_NEWER_THAN "${VNT_SUITE_PROGRAM}")
  file(READ "${listing_file}" listing)
  set(status 0)
else()
  execute_process(COMMAND ${VNT_SUITE_EMULATOR} "${VNT_SUITE_PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors TIMEOUT 300)
  if(status EQUAL 0)
    file(WRITE "${listing_file}" "${listing}")
  endif()
endif()
if(NOT status EQUAL 0)
  # The listing failed: a test that runs the program shows why.
  add_test("${VNT_SUITE_LABEL}.listing" ${VNT_SUITE_EMULATOR} "${VNT_SUITE_PROGRAM}" --gtest_list_tests)
  set_tests_properties("${VNT_SUITE_LABEL}.listing" PROPERTIES LABELS "${VNT_SUITE_LABELS}")
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot (a type comment may follow).
  string(REGEX REPLACE "\r$" "" line "${line}")
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(FIND VNT_SUITE_SKIP "${suite}" skipped)
    if(NOT skipped EQUAL -1)
      continue()
    endif()
    set(name "${VNT_SUITE_LABEL}.${suite}")
    add_test("${name}" ${VNT_SUITE_EMULATOR} "${VNT_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${name}" PROPERTIES
      LABELS "${VNT_SUITE_LABELS}" ENVIRONMENT "${VNT_SUITE_ENV}" WORKING_DIRECTORY "${VNT_SUITE_DIR}")
  endif()
endforeach()
