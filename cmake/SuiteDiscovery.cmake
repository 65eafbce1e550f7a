# Run by CMake after a test program is linked (cmake -P): asks the program for
# its tests (--gtest_list_tests) and writes the CTest file that registers one
# test per suite, named after the suite and run as
# "<program> --gtest_filter=<suite>.*".
#
# Arguments (-D): PROGRAM, OUT (the file to write), LIST_VAR (the
# variable the file sets to the suite names, for the resource rules that
# follow), LABELS (the suites' labels, separated by commas), HEADLESS (1: the
# suites run without a display).
execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${PROGRAM} did not list its tests (${result}):\n${errors}")
endif()

# Suite lines start in the first column and end in "." (a typed suite adds a
# comment after it); the test lines beneath are indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_|/DISABLED_")
      list(APPEND suites "${suite}")
    endif()
  endif()
endforeach()

string(REPLACE "," ";" labels "${LABELS}")
set(properties "LABELS [==[${labels}]==] TIMEOUT 900")
if(HEADLESS)
  string(APPEND properties " ENVIRONMENT_MODIFICATION [==[DISPLAY=unset:]==]")
endif()
set(text "# Written by SuiteDiscovery.cmake from ${PROGRAM}.\n")
foreach(suite IN LISTS suites)
  string(APPEND text "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
  string(APPEND text "set_tests_properties([==[${suite}]==] PROPERTIES ${properties})\n")
endforeach()
string(APPEND text "set(${LIST_VAR} [==[${suites}]==])\n")
file(WRITE "${OUT}" "${text}")
