// Process-wide pieces of the sound engine.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class CSoundEngineUtil {
public:
    // The format manager from which every engine reader is made, with JUCE's
    // basic formats (WAV, AIFF, FLAC, Ogg Vorbis, ...) registered on first use.
    // Safe to call from any thread; the manager itself is only read afterwards.
    static juce::AudioFormatManager& audioFormatManager();

    // The sample rates a session, track or region accepts.
    static bool isSupportedSampleRate(int rate);
};
