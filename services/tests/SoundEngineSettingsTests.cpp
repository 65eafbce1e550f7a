// The adapter's audio settings dialog: the set-up chosen in it is saved, and
// the engine of every document under the media manager is rebuilt on it.
#include "CDeviceManager.h"
#include "CSoundEngineUtil.h"
#include "GuiTestSupport.h"
#include "SJuceSoundEngine.h"
#include "SSeqTrack.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

static tf::test::WindowManagerAtoms s_SettingsAtoms;

using namespace tf::test;

namespace {

juce::DialogWindow* SettingsDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*>(desktop.getComponent(i)); dialog && dialog->isShowing())
            return dialog;
    return nullptr;
}

TEST(SoundEngineSettingsOnScreen, EveryDocumentsEngineIsRebuiltOnTheSetUpChosen)
{
    TF_REQUIRE_DISPLAY();
    juce::ScopedJuceInitialiser_GUI juce;
    ScopedHome home;
    // ALSA's default device is the null device here, as in every test's home.
    WriteFileBytes(home.path() / ".asoundrc", "pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
    CDeviceManager::Destroy();
    {
        SSeqTrack root(SSeqTrackBase::kUsageGroup, nullptr);
        SJuceSoundEngine first(&root), second(&root);
        SMediaMgr::Get()->AddSubController(&first);
        SMediaMgr::Get()->AddSubController(&second);

        FakeInput input;
        ASSERT_TRUE(input.IsOpen());
        ModalWatchdog watchdog;
        UiScript script;
        // The person picks ALSA's default device with 1024-frame buffers (the
        // dialog applies a choice to the shared device manager as it is made)...
        script.Then([] { return SettingsDialog() != nullptr; },
                    [] {
                        auto& manager = CDeviceManager::audioDeviceManager();
                        manager.setCurrentAudioDeviceType("ALSA", true);
                        auto setup = manager.getAudioDeviceSetup();
                        setup.outputDeviceName = "default";
                        for (auto* type : manager.getAvailableDeviceTypes())
                            if (type->getTypeName() == "ALSA")
                                setup.outputDeviceName = type->getDeviceNames(false)[0];
                        setup.bufferSize = 1024;
                        manager.setAudioDeviceSetup(setup, true);
                    });
        // ...and closes it with Escape.
        script.Then(
            [&] {
                auto* dialog = SettingsDialog();
                if (dialog == nullptr)
                    return false;
                input.Aim(*dialog); // keeps the dialog's events flowing
                if (!input.CanReach(*dialog) || !input.Focus(*dialog))
                    return false;
                if (!dialog->hasKeyboardFocus(true))
                    dialog->grabKeyboardFocus();
                return dialog->hasKeyboardFocus(true);
            },
            [&] { input.Keys("\x1b"); });
        SJuceSoundEngine::ShowConfigureDialog();
        EXPECT_TRUE(script.Done());
        EXPECT_FALSE(watchdog.Fired());

        const auto state = juce::parseXML(CSoundEngineUtil::settings().getValue("audioDeviceState"));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->getStringAttribute("deviceType"), "ALSA");
        EXPECT_EQ(state->getIntAttribute("audioDeviceBufferSize"), 1024);
        for (SJuceSoundEngine* engine : {&first, &second}) {
            ASSERT_NE(engine->deviceManager().currentDevice(), nullptr);
            EXPECT_EQ(engine->deviceManager().currentDevice()->type(), "ALSA");
            EXPECT_EQ(engine->deviceManager().currentDevice()->userPreferenceBufferSize(), 1024);
            EXPECT_EQ(engine->mixer().inputRingFrames(), 4 * 1024);
        }
    }
    SMediaMgr::Destroy();
    CDeviceManager::Destroy();
}

} // namespace
