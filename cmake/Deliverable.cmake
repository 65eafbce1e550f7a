# tf_add_deliverable(<target> <kind> [HEADLESS_TESTS] [LINKS <targets>...] [TEST_LINKS <targets>...])
#
# Builds one deliverable from the sources below its folder (Cross/ and Win/, any
# depth), so that adding a class never means editing a CMake file. <kind> is
# SHARED, EXECUTABLE or MODULE. Every folder that holds a header becomes a public
# include folder: classes are included by their own name ("SString.h").
# The tests in tests/ become one GoogleTest executable, <target>Tests; those in
# tests/sanitized/ another, <target>SanitizedTests, which CI's sanitizer job
# builds and runs alone (TF_SANITIZED_PROGRAMS=OFF leaves it out of a build);
# a sanitizer build adds to it the tests/ sources that
# tests/sanitized/AlsoSanitized.txt names;
# helpers in tests/support/ go into both.
# HEADLESS_TESTS runs them with no display at all, so that a model library
# whose tests pass here is known to need no screen; only the suites that show
# windows (names ending in "OnScreen", e.g. a library's dialogs) get the display.
function(tf_add_deliverable target kind)
  cmake_parse_arguments(ARG "HEADLESS_TESTS" "" "LINKS;TEST_LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/Cross/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Win/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/Cross/*.h ${CMAKE_CURRENT_SOURCE_DIR}/Win/*.h)
  if(kind STREQUAL "EXECUTABLE")
    file(GLOB main_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()

  set(include_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(h IN LISTS headers)
    get_filename_component(d ${h} DIRECTORY)
    list(APPEND include_dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES include_dirs)

  if(NOT sources)
    # A deliverable whose classes are not written yet still builds as a target.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${placeholder} "// ${target} has no classes yet.\n")
    list(APPEND sources ${placeholder})
  endif()

  if(kind STREQUAL "EXECUTABLE")
    # The program's classes go into an object library too, so that its tests
    # can link them without the program's main().
    add_library(${target}_objects STATIC ${sources} ${headers})
    target_include_directories(${target}_objects PUBLIC ${include_dirs})
    target_link_libraries(${target}_objects PUBLIC ${ARG_LINKS})
    target_compile_options(${target}_objects PRIVATE -Wall -Wextra)
    add_executable(${target} ${main_sources})
    target_link_libraries(${target} PRIVATE ${target}_objects)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    set(test_subject ${target}_objects)
    set(target_for_pch ${target}_objects)
    tf_use_pch(${target})
  else()
    add_library(${target} ${kind} ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${include_dirs})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    set(target_for_pch ${target})
    if(kind STREQUAL "MODULE")
      # A module is loaded at run time, never linked: its tests dlopen it.
      set(test_subject ${CMAKE_DL_LIBS})
    else()
      set(test_subject ${target})
    endif()
  endif()

  if(NOT kind STREQUAL "MODULE")
    tf_use_pch(${target_for_pch})
  endif()

  if(TF_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    # tests/*.cpp: the deliverable's test program. tests/sanitized/*.cpp: the
    # tests that CI also runs under the sanitizers, in a program of their own so
    # that the sanitizer build compiles only them. tests/support/*.cpp: helpers
    # that both programs link.
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    file(GLOB sanitized_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/sanitized/*.cpp)
    file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
    # tests/sanitized/AlsoSanitized.txt names sources of tests/ (one a line,
    # "#" starts a comment) that a sanitizer build compiles into the sanitized
    # program instead of the ordinary one: the suites stay where they are (and
    # run in every other build as before), and the sanitizer job runs them too.
    set(also_list ${CMAKE_CURRENT_SOURCE_DIR}/tests/sanitized/AlsoSanitized.txt)
    if(TF_SANITIZE AND EXISTS ${also_list})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${also_list})
      file(STRINGS ${also_list} also_names REGEX "^[^#]")
      foreach(name IN LISTS also_names)
        string(STRIP "${name}" name)
        set(also_source ${CMAKE_CURRENT_SOURCE_DIR}/tests/${name})
        if(name STREQUAL "")
          continue()
        elseif(NOT EXISTS ${also_source})
          message(FATAL_ERROR "${also_list} names ${name}, which tests/ does not hold")
        endif()
        list(REMOVE_ITEM test_sources ${also_source})
        list(APPEND sanitized_sources ${also_source})
      endforeach()
    endif()
    set(test_args KIND ${kind} SUBJECT ${test_subject} LINKS ${ARG_TEST_LINKS} HEADLESS ${ARG_HEADLESS_TESTS})
    if(test_sources)
      _tf_add_test_program(${target} ${target}Tests SOURCES ${test_sources} ${support_sources} ${test_args})
    endif()
    if(sanitized_sources AND TF_SANITIZED_PROGRAMS)
      _tf_add_test_program(${target} ${target}SanitizedTests SOURCES ${sanitized_sources} ${support_sources}
        ${test_args})
    endif()
  endif()
endfunction()

# One GoogleTest program of a deliverable, registered with CTest under the
# deliverable's label.
function(_tf_add_test_program target program)
  cmake_parse_arguments(ARG "" "KIND;SUBJECT;HEADLESS" "SOURCES;LINKS" ${ARGN})
  # Every test program ends a test that hangs, with its threads' stacks (testsupport/TestProgramWatch.cpp).
  add_executable(${program} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/testsupport/TestProgramWatch.cpp)
  # It includes Xlib's header, whose macros no other source of a batch should see.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/testsupport/TestProgramWatch.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(${program} PRIVATE ${ARG_SUBJECT} ${ARG_LINKS}
    GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_KIND STREQUAL "MODULE")
    add_dependencies(${program} ${target})
    target_compile_definitions(${program} PRIVATE TF_MODULE_PATH="$<TARGET_FILE:${target}>")
  else()
    tf_use_pch(${program})
  endif()
  target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR}/testsupport)
  target_compile_options(${program} PRIVATE -Wall -Wextra ${TF_TEST_OPTIMIZE})
  target_compile_definitions(${program} PRIVATE
    TF_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data/"
    TF_SOURCE_DIR="${CMAKE_SOURCE_DIR}/"
    TF_BINARY_DIR="${CMAKE_BINARY_DIR}/")
  set(labels ${target})
  if(program MATCHES "SanitizedTests$")
    # The sanitizer job runs the tests of this label (and the fuzz corpora).
    list(APPEND labels sanitized)
  endif()
  # A program of HEADLESS_TESTS runs without a display.
  set(headless 0)
  if(ARG_HEADLESS)
    set(headless 1)
  endif()
  # CTest runs each suite in one process of its own (named after the suite):
  # starting a test program costs a few tenths of a second of processor time
  # (the dynamic loader maps well over a hundred libraries, most of them
  # FFmpeg's), which a process per test paid over a thousand times. The suites
  # are found once the program is linked; until then CTest lists the program
  # as "<program>_NOT_BUILT". The suites that open the audio device manager
  # (cmake/JackSuites.cmake) are the exception: each of their tests runs in a
  # process of its own, so that no device, JACK client or engine outlives its
  # test.
  set(suite_file ${CMAKE_CURRENT_BINARY_DIR}/${program}_suites.cmake)
  string(REPLACE ";" "," label_list "${labels}")
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "PROGRAM=$<TARGET_FILE:${program}>"
      -D "OUT=${suite_file}" -D "LIST_VAR=${program}_TESTS" -D "LABELS=${label_list}"
      -D "HEADLESS=${headless}" -D "JACK_SUITES=${CMAKE_SOURCE_DIR}/cmake/JackSuites.cmake"
      -P ${CMAKE_SOURCE_DIR}/cmake/SuiteDiscovery.cmake
    BYPRODUCTS ${suite_file}
    VERBATIM)
  set(suite_include ${CMAKE_CURRENT_BINARY_DIR}/${program}_include.cmake)
  file(WRITE ${suite_include}
    "if(EXISTS \"${suite_file}\")\n"
    "  include(\"${suite_file}\")\n"
    "else()\n"
    "  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${suite_include})
  # Once the tests are known, those that show windows on the one display
  # (suite names ending in "OnScreen") get a lock that CTest honours across
  # all test programs, so that no window covers another's or takes its input;
  # those that open the audio device manager take turns on the JACK server.
  set(test_locks ${CMAKE_CURRENT_BINARY_DIR}/${program}_locks.cmake)
  set(TF_TEST_LIST ${program}_TESTS)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/TestLocks.cmake.in ${test_locks} @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${test_locks})
endfunction()
