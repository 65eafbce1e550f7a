# JUCE is compiled once into one shared library, tf_juce, which every
# deliverable that uses JUCE links. Its include folders and settings are passed
# on to those deliverables so that they see the same configuration. It is
# shared, not static, so that a process holds one copy of JUCE's globals and
# singletons: a static archive would be copied into each library and program
# that links it.
find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)

add_library(tf_juce SHARED)
target_link_libraries(tf_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_utils juce::juce_audio_processors juce::juce_cryptography
    # Debian's JUCE reads and writes Ogg Vorbis through the system libraries.
    PkgConfig::OGG PkgConfig::VORBIS
  PUBLIC
    PkgConfig::JUCE_SYSTEM_DEPS ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS} rt)
target_compile_definitions(tf_juce
  PUBLIC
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
