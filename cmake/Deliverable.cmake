# tf_add_deliverable(<target> <kind> [HEADLESS_TESTS] [LINKS <targets>...] [TEST_LINKS <targets>...])
#
# Builds one deliverable from the sources below its folder (Cross/ and Win/, any
# depth), so that adding a class never means editing a CMake file. <kind> is
# SHARED, EXECUTABLE or MODULE. Every folder that holds a header becomes a public
# include folder: classes are included by their own name ("SString.h").
# The tests below tests/ become one GoogleTest executable, <target>Tests.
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
  else()
    add_library(${target} ${kind} ${sources} ${headers})
    target_include_directories(${target} PUBLIC ${include_dirs})
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(kind STREQUAL "MODULE")
      # A module is loaded at run time, never linked: its tests dlopen it.
      set(test_subject ${CMAKE_DL_LIBS})
    else()
      set(test_subject ${target})
    endif()
  endif()

  if(TF_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_sources)
      add_executable(${target}Tests ${test_sources})
      target_link_libraries(${target}Tests PRIVATE ${test_subject} ${ARG_TEST_LINKS}
        GTest::gtest GTest::gmock GTest::gtest_main)
      if(kind STREQUAL "MODULE")
        add_dependencies(${target}Tests ${target})
        target_compile_definitions(${target}Tests PRIVATE TF_MODULE_PATH="$<TARGET_FILE:${target}>")
      endif()
      target_include_directories(${target}Tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
        ${CMAKE_SOURCE_DIR}/testsupport)
      target_compile_options(${target}Tests PRIVATE -Wall -Wextra)
      target_compile_definitions(${target}Tests PRIVATE
        TF_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data/"
        TF_SOURCE_DIR="${CMAKE_SOURCE_DIR}/"
        TF_BINARY_DIR="${CMAKE_BINARY_DIR}/")
      set(headless)
      if(ARG_HEADLESS_TESTS)
        set(headless ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
      endif()
      gtest_discover_tests(${target}Tests
        DISCOVERY_TIMEOUT 120
        TEST_LIST ${target}Tests_TESTS
        PROPERTIES LABELS ${target} TIMEOUT 600 ${headless})
      # Once the tests are known, those that show windows on the one display
      # (suite names ending in "OnScreen") get a lock that CTest honours across
      # all test programs, so that no window covers another's or takes its input;
      # those that open the audio device manager take turns on the JACK server.
      set(test_locks ${CMAKE_CURRENT_BINARY_DIR}/${target}Tests_locks.cmake)
      set(TF_TEST_LIST ${target}Tests_TESTS)
      configure_file(${CMAKE_SOURCE_DIR}/cmake/TestLocks.cmake.in ${test_locks} @ONLY)
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${test_locks})
    endif()
  endif()
endfunction()
