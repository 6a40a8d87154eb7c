# Run by ctest when it starts, once per test program, from the program's include file in the
# build folder (written by vomur_discover_tests, tests/CMakeLists.txt), which sets:
#   vomur_test_target      the program's target name
#   vomur_test_program     the program's path
#   vomur_test_emulator    what runs it (env and the tests' environment), a list
#   vomur_test_dir         the folder its tests run in
#   vomur_test_properties  the properties every test of the program gets, a list
#   vomur_test_timeout     the time limit of listing the tests, in seconds
#   vomur_test_list_file   where the list of tests is kept
#   vomur_test_include     the include file itself
#   vomur_test_lister      GoogleTest's discovery script, shipped with CMake
# Adds the program's tests, one ctest test per GoogleTest test, named Suite.Test.
#
# The tests are listed by GoogleTest's own discovery script (the program run with
# --gtest_list_tests), again whenever the program, the include file or this file is newer
# than the list. That script gives every test the skip pattern "\[  SKIPPED \]", and ctest
# lists a test whose output matches it as skipped whatever the test's exit status: a test
# that skipped and then failed on its way out (a leak the leak checker reports after main,
# a crash in a destructor) would be listed as skipped. A second SKIP_REGULAR_EXPRESSION
# does not replace the first (ctest adds the patterns up), so the pattern is taken out of
# the list here; a test is then skipped by its exit status alone (the SKIP_RETURN_CODE in
# vomur_test_properties, tests/support/test_main.cpp).
if(NOT EXISTS "${vomur_test_program}")
  add_test(${vomur_test_target}_NOT_BUILT ${vomur_test_target}_NOT_BUILT)
  return()
endif()

if(NOT EXISTS "${vomur_test_list_file}" OR
   NOT "${vomur_test_list_file}" IS_NEWER_THAN "${vomur_test_program}" OR
   NOT "${vomur_test_list_file}" IS_NEWER_THAN "${vomur_test_include}" OR
   NOT "${vomur_test_list_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  # The script's list goes to a file of its own first: the kept list is written only whole
  # and without the pattern, so an interrupted listing is listed again next time.
  set(vomur_listed_file "${vomur_test_list_file}.listed")
  include("${vomur_test_lister}")
  gtest_discover_tests_impl(
    TEST_EXECUTABLE "${vomur_test_program}"
    TEST_EXECUTOR "${vomur_test_emulator}"
    TEST_WORKING_DIR "${vomur_test_dir}"
    TEST_EXTRA_ARGS ""
    TEST_PROPERTIES "${vomur_test_properties}"
    TEST_PREFIX ""
    TEST_SUFFIX ""
    TEST_FILTER ""
    NO_PRETTY_TYPES FALSE
    NO_PRETTY_VALUES FALSE
    TEST_LIST ${vomur_test_target}_TESTS
    CTEST_FILE "${vomur_listed_file}"
    TEST_DISCOVERY_TIMEOUT ${vomur_test_timeout}
    TEST_XML_OUTPUT_DIR "")
  file(READ "${vomur_listed_file}" vomur_listed)
  string(REPLACE [===[ SKIP_REGULAR_EXPRESSION [==[\[  SKIPPED \]]==]]===] "" vomur_listed "${vomur_listed}")
  # Another form of the pattern (a CMake whose script writes it otherwise) must not slip
  # through and hide failures again.
  if(vomur_listed MATCHES "SKIP_REGULAR_EXPRESSION")
    message(FATAL_ERROR "The tests of ${vomur_test_target} were listed with a skip pattern that could not be "
                        "taken out (see ${vomur_listed_file}); tests/discovered_tests.cmake needs its form.")
  endif()
  file(WRITE "${vomur_test_list_file}" "${vomur_listed}")
  file(REMOVE "${vomur_listed_file}")
endif()
include("${vomur_test_list_file}")
