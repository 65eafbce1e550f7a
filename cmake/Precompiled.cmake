# Precompiled headers: the heavy headers that nearly every source of the
# project reads (the standard library, JUCE's module headers, GoogleTest) are compiled once per build into two headers, one for code that
# goes into shared libraries (-fPIC) and one for programs (-fPIE), and every
# target reuses one of them. Only outside headers belong here: a header of our
# own would make every target recompile whenever it changes, and a library's
# header (Xerces, say) would make its inline code part of targets that do not
# link it.
#
# A target whose flags do not fit the precompiled header (a sanitizer or fuzz
# option of its own, say) still builds: the compiler then reads the headers as
# usual and says so with -Winvalid-pch.
option(TF_PCH "Precompile the common outside headers" ON)

set(TF_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <filesystem> <functional> <limits> <map> <memory> <mutex> <optional>
  <set> <string> <string_view> <thread> <unordered_map> <utility> <vector>
  <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_graphics/juce_graphics.h>
  <juce_gui_basics/juce_gui_basics.h> <juce_audio_basics/juce_audio_basics.h>
  <juce_audio_formats/juce_audio_formats.h> <juce_audio_devices/juce_audio_devices.h>)
set(TF_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)

if(TF_PCH)
  set(pch_source ${CMAKE_BINARY_DIR}/tf_pch.cpp)
  file(WRITE ${pch_source}.in "// The precompiled headers are made while compiling this file.\n")
  configure_file(${pch_source}.in ${pch_source} COPYONLY)

  # For the sources of shared libraries.
  add_library(tf_pch_pic OBJECT ${pch_source})
  target_link_libraries(tf_pch_pic PRIVATE tf_juce)
  target_precompile_headers(tf_pch_pic PRIVATE ${TF_PCH_HEADERS})

  # For programs: the tests, tools and benchmarks.
  set(pch_main ${CMAKE_BINARY_DIR}/tf_pch_main.cpp)
  file(WRITE ${pch_main}.in "int main() { return 0; }\n")
  configure_file(${pch_main}.in ${pch_main} COPYONLY)
  add_executable(tf_pch_pie ${pch_main})
  target_link_libraries(tf_pch_pie PRIVATE tf_juce)
  if(TF_TESTS)
    target_link_libraries(tf_pch_pie PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(tf_pch_pie PRIVATE ${TF_PCH_HEADERS} ${TF_PCH_TEST_HEADERS})
  else()
    target_precompile_headers(tf_pch_pie PRIVATE ${TF_PCH_HEADERS})
  endif()
endif()

# tf_use_pch(<target>): compiles <target> with the precompiled header that fits
# its kind. Targets that do not link JUCE (the plug-in module) must not call it.
function(tf_use_pch target)
  if(NOT TF_PCH)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} REUSE_FROM tf_pch_pie)
    # The programs' header holds GoogleTest, compiled with its flags;
    # a tool or benchmark that does not link it needs them too, or the
    # compiler refuses the header.
    if(TF_TESTS)
      target_compile_options(${target} PRIVATE
        $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_OPTIONS>
        $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_DEFINITIONS>)
    endif()
  else()
    target_precompile_headers(${target} REUSE_FROM tf_pch_pic)
  endif()
endfunction()
