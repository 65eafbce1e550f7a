// The audio settings dialog of CDeviceManager, kept apart from the device
// code so that only this file needs JUCE's interface modules: the engine
// itself runs without a display.
#include "CDeviceManager.h"

#include <juce_audio_utils/juce_audio_utils.h>

void CDeviceManager::ShowConfigureDialog()
{
    if (!audioDeviceManagerExists())
        return;
    juce::AudioDeviceSelectorComponent selector(audioDeviceManager(), 0, 256, 0, 256, true, true, true, false);
    selector.setSize(500, 450);
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Audio Settings";
    options.content.setNonOwned(&selector);
    options.dialogBackgroundColour = juce::Colours::black;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.runModal();
    saveState();
}
