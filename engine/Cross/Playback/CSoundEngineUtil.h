// Process-wide pieces of the sound engine.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

class CSoundEngineUtil {
public:
    // The format manager from which every engine reader is made, with JUCE's
    // basic formats (WAV, AIFF, FLAC, Ogg Vorbis, ...) registered on first use.
    // Safe to call from any thread; the manager itself is only read afterwards.
    static juce::AudioFormatManager& audioFormatManager();

    // Sets up the engine settings file and the format manager; runs once per
    // process (the first mixer runs it when the embedder has not).
    static void startApp();
    // Forgets the formats and closes the settings file, at shutdown.
    static void closeApp();
    // The engine settings ("OrvalonEngine.settings" in the user's
    // ".OrvalonEngine" folder): "audioDeviceState", "mixerBufferSizeMultiplier".
    static juce::PropertiesFile& settings();

    // The sample rates a session, track or region accepts.
    static bool isSupportedSampleRate(int rate);

    // Ends a thread that has been told to exit (and woken), waiting for it as
    // JUCE's stopThread(-1) does but looking every 0.1 ms: JUCE looks every
    // 2 ms, which a session rebuild would pay for each of its threads.
    static void stopSignalledThread(juce::Thread& thread);
};
