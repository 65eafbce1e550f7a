# JUCE is compiled once into one shared library, tf_juce, which every
# deliverable that uses JUCE links. Its include folders and settings are passed
# on to those deliverables so that they see the same configuration. It is
# shared, not static, so that a process holds one copy of JUCE's globals and
# singletons: a static archive would be copied into each library and program
# that links it.
#
# TF_JUCE_LIBRARY names that library as another build of the same sources made
# it: the build then links a copy of it instead of compiling JUCE again. CI's
# sanitizer build does so, since it never instruments JUCE (see below) and the
# library is ABI-compatible between the two builds (same JUCE settings, both
# built with NDEBUG).
find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)

set(TF_JUCE_LIBRARY "" CACHE FILEPATH "A libtf_juce.so built from these sources to link instead of building one")
set(tf_juce_modules
  juce::juce_core juce::juce_events juce::juce_data_structures
  juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
  juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
  juce::juce_audio_utils juce::juce_audio_processors juce::juce_cryptography)
set(tf_juce_definitions
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_USE_CURL=1
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
  JUCE_WEB_BROWSER=1
  JUCE_ALSA=1
  JUCE_JACK=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_AU=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_STANDALONE_APPLICATION=1
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
)
set(tf_juce_system_libraries PkgConfig::JUCE_SYSTEM_DEPS ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS} rt)

if(TF_JUCE_LIBRARY)
  if(NOT EXISTS "${TF_JUCE_LIBRARY}")
    message(FATAL_ERROR "TF_JUCE_LIBRARY: no such file: ${TF_JUCE_LIBRARY}")
  endif()
  # Beside the programs, where their run path ($ORIGIN) finds it.
  set(tf_juce_copy ${CMAKE_BINARY_DIR}/bin/libtf_juce.so)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  file(COPY_FILE "${TF_JUCE_LIBRARY}" ${tf_juce_copy} ONLY_IF_DIFFERENT)
  add_library(tf_juce SHARED IMPORTED GLOBAL)
  set_target_properties(tf_juce PROPERTIES IMPORTED_LOCATION ${tf_juce_copy} IMPORTED_SONAME libtf_juce.so
    IMPORTED_NO_SYSTEM TRUE)
  # What the modules give the code that uses them, without their sources.
  foreach(module IN LISTS tf_juce_modules)
    target_include_directories(tf_juce INTERFACE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(tf_juce INTERFACE $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  target_compile_definitions(tf_juce INTERFACE ${tf_juce_definitions})
  target_link_libraries(tf_juce INTERFACE ${tf_juce_system_libraries})
  return()
endif()

add_library(tf_juce SHARED)
target_link_libraries(tf_juce
  PRIVATE
    ${tf_juce_modules}
    # Debian's JUCE reads and writes Ogg Vorbis through the system libraries.
    PkgConfig::OGG PkgConfig::VORBIS
  PUBLIC
    ${tf_juce_system_libraries})
target_compile_definitions(tf_juce
  PUBLIC
    ${tf_juce_definitions}
  INTERFACE
    $<TARGET_PROPERTY:tf_juce,COMPILE_DEFINITIONS>)
target_include_directories(tf_juce INTERFACE $<TARGET_PROPERTY:tf_juce,INCLUDE_DIRECTORIES>)
# JUCE's modules are each one large source already, written to be compiled
# apart: they never share a unity batch.
set_target_properties(tf_juce PROPERTIES UNITY_BUILD OFF)
# JUCE's own sources are not ours to keep warning-free.
target_compile_options(tf_juce PRIVATE -w)
# The sanitizer build instruments the project's own code; JUCE stays as it
# would come from a package, like the other libraries it links (the runtime
# still checks every allocation JUCE makes).
if(TF_SANITIZE)
  set_property(TARGET tf_juce PROPERTY COMPILE_OPTIONS -w)
endif()
