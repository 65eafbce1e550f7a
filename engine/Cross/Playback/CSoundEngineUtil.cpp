#include "CSoundEngineUtil.h"

juce::AudioFormatManager& CSoundEngineUtil::audioFormatManager()
{
    // Made once and kept until the process ends, so that no reader outlives it
    // during static destruction.
    static juce::AudioFormatManager* manager = [] {
        auto* m = new juce::AudioFormatManager();
        m->registerBasicFormats();
        return m;
    }();
    return *manager;
}

bool CSoundEngineUtil::isSupportedSampleRate(int rate)
{
    switch (rate) {
    case 32000:
    case 44100:
    case 48000:
    case 88200:
    case 96000:
    case 192000:
        return true;
    default:
        return false;
    }
}
