#include "CSoundEngineUtil.h"

#include <chrono>
#include <thread>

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

namespace {
juce::ApplicationProperties& applicationProperties()
{
    static juce::ApplicationProperties properties;
    return properties;
}
bool g_Started = false;
} // namespace

void CSoundEngineUtil::startApp()
{
    if (g_Started)
        return;
    g_Started = true;
    juce::PropertiesFile::Options options;
    options.applicationName = "OrvalonEngine";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    applicationProperties().setStorageParameters(options);
    audioFormatManager();
}

void CSoundEngineUtil::closeApp()
{
    applicationProperties().closeFiles();
    g_Started = false;
}

juce::PropertiesFile& CSoundEngineUtil::settings()
{
    startApp();
    // The user's own file: the all-users one would be a system folder here,
    // and the device choice is the user's.
    return *applicationProperties().getUserSettings();
}

void CSoundEngineUtil::stopSignalledThread(juce::Thread& thread)
{
    // Told to exit and woken: it leaves its loop within its current step.
    while (thread.isThreadRunning())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    thread.stopThread(-1);
}
