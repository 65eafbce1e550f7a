// The audio settings dialog under Xvfb, driven with real clicks and keys:
// it offers JACK's dummy server and ALSA's null device, and the device and
// buffer size chosen are saved and played on.
#include "GuiTestSupport.h"
#include "JackDevice.h"
#include "MixerTestRig.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <climits>

static tf::test::WindowManagerAtoms s_Atoms;

using namespace tf::test;

namespace {

template <typename T> void collect(juce::Component& root, std::vector<T*>& found)
{
    for (auto* child : root.getChildren()) {
        if (auto* match = dynamic_cast<T*>(child))
            found.push_back(match);
        collect(*child, found);
    }
}

// The dialog's window (its menus are windows of their own).
juce::DialogWindow* shownDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*>(desktop.getComponent(i)); dialog && dialog->isShowing())
            return dialog;
    return nullptr;
}

juce::AudioDeviceSelectorComponent* shownSelector()
{
    auto* dialog = shownDialog();
    if (dialog == nullptr)
        return nullptr;
    std::vector<juce::AudioDeviceSelectorComponent*> selectors;
    collect(*dialog, selectors);
    return selectors.empty() ? nullptr : selectors.front();
}

// The selector's label of a combo box.
juce::Label* labelOf(const juce::String& text)
{
    auto* selector = shownSelector();
    if (selector == nullptr)
        return nullptr;
    std::vector<juce::Label*> labels;
    collect(*selector, labels);
    for (auto* label : labels)
        if (label->getText() == text && label->isShowing() &&
            dynamic_cast<juce::ComboBox*>(label->getAttachedComponent()) != nullptr)
            return label;
    return nullptr;
}

// The combo box the selector labels with the text.
juce::ComboBox* labelled(const juce::String& text)
{
    auto* label = labelOf(text);
    auto* combo = label != nullptr ? dynamic_cast<juce::ComboBox*>(label->getAttachedComponent()) : nullptr;
    return combo != nullptr && combo->isShowing() ? combo : nullptr;
}

juce::StringArray itemsOf(juce::ComboBox* combo)
{
    juce::StringArray items;
    if (combo != nullptr)
        for (int i = 0; i < combo->getNumItems(); ++i)
            items.add(combo->getItemText(i));
    return items;
}

// Presses and releases a key through the X server's test extension.
void pressKey(unsigned long keysym)
{
    static Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    const unsigned int code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, 1, 0);
    XTestFakeKeyEvent(display, code, 0, 0);
    XSync(display, 0);
}

// Gives the combo box labelled `label` the keyboard and steps through its
// items with the arrow keys, as a person may, until it shows the item whose
// text starts with what `item` gives when the step runs. Each step is one key
// press, sent once JUCE has taken the one before.
void choose(UiScript& script, FakeInput& input, const juce::String& label, std::function<juce::String()> item)
{
    script
        .Then([&input, label, item] {
            auto* combo = labelled(label);
            auto* dialog = shownDialog();
            if (combo == nullptr || dialog == nullptr || itemsOf(combo).isEmpty() || item().isEmpty())
                return false;
            input.Aim(*combo);
            if (!input.CanReach(*dialog) || !input.Focus(*dialog))
                return false;
            if (!combo->hasKeyboardFocus(false))
                combo->grabKeyboardFocus();
            return combo->hasKeyboardFocus(false);
        })
        .Then([label, item, pending = std::make_shared<int>(INT_MIN)] {
            auto* combo = labelled(label);
            if (combo == nullptr)
                return false;
            const int current = combo->getSelectedItemIndex();
            if (current == *pending)
                return false; // the last key is not taken in yet
            const juce::String wanted = item();
            if (combo->getText().startsWith(wanted))
                return true;
            int target = -1;
            for (int i = 0; i < combo->getNumItems() && target < 0; ++i)
                if (combo->getItemText(i).startsWith(wanted))
                    target = i;
            if (target < 0)
                return false;
            *pending = current;
            pressKey(target > current ? 0xff54 /* Down */ : 0xff52 /* Up */);
            return false;
        });
}

TEST(AudioSettingsDialogOnScreen, OffersJackAndAlsaAndTheDeviceAndBufferSizeChosenAreSavedAndPlayed)
{
    TF_REQUIRE_DISPLAY();
    TF_REQUIRE_JACK();
    ScopedEnv jackServer("JACK_DEFAULT_SERVER", tf::test::JackServerName());
    juce::ScopedJuceInitialiser_GUI juce;
    ScopedHome home;
    // ALSA's default device is the null device here, as in every test's home.
    WriteFileBytes(home.path() / ".asoundrc", "pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
    CDeviceManager::Destroy();
    // Declared before the mixer, which must not outlive what it plays.
    ThreeTracks s;
    auto mixer = std::make_unique<CMixer>();
    ASSERT_TRUE(mixer->init(true));
    juce::String jackName;
    for (const auto& device : mixer->deviceManager().devices())
        if (device->type() == "JACK")
            jackName = device->name();
    ASSERT_TRUE(jackName.isNotEmpty()) << "the JACK server is not listed";
    int error = 0;
    ASSERT_TRUE(mixer->setSession(&s.session, error)) << error;

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    juce::StringArray types, jackDevices, alsaDevices, bufferSizes;
    juce::String alsaNull;
    UiScript script;
    script.Then([] { return labelled("Audio device type:") != nullptr; },
                [&] { types = itemsOf(labelled("Audio device type:")); });
    choose(script, input, "Audio device type:", [] { return juce::String("JACK"); });
    script.Then([] { return itemsOf(labelled("Output:")).size() > 0; },
                [&] { jackDevices = itemsOf(labelled("Output:")); });
    choose(script, input, "Audio device type:", [] { return juce::String("ALSA"); });
    script.Then(
        [&] {
            for (const auto& name : itemsOf(labelled("Output:")))
                if (name.containsIgnoreCase("default"))
                    return true;
            return false;
        },
        [&] {
            alsaDevices = itemsOf(labelled("Output:"));
            for (const auto& name : alsaDevices)
                if (alsaNull.isEmpty() && name.containsIgnoreCase("default"))
                    alsaNull = name;
        });
    choose(script, input, "Output:", [&] { return alsaNull; });
    script.Then([] { return itemsOf(labelled("Audio buffer size:")).size() > 0; },
                [&] { bufferSizes = itemsOf(labelled("Audio buffer size:")); });
    choose(script, input, "Audio buffer size:", [] { return juce::String("1024 samples"); });
    // Escape closes the dialog.
    script.Then(
        [&] {
            auto* dialog = shownDialog();
            if (dialog == nullptr || !input.CanReach(*dialog) || !input.Focus(*dialog))
                return false;
            if (!dialog->hasKeyboardFocus(true))
                dialog->grabKeyboardFocus();
            return dialog->hasKeyboardFocus(true);
        },
        [&] {
            if (auto* dialog = shownDialog())
                SaveScreenshot(*dialog, "AudioSettingsDialog");
            input.Keys("\x1b");
        });
    ModalWatchdog watchdog;
    CDeviceManager::ShowConfigureDialog();
    EXPECT_FALSE(watchdog.Fired()) << "the dialog did not close by Escape";
    EXPECT_TRUE(script.Done());

    EXPECT_TRUE(types.contains("JACK")) << types.joinIntoString(", ");
    EXPECT_TRUE(types.contains("ALSA")) << types.joinIntoString(", ");
    EXPECT_TRUE(jackDevices.contains(jackName)) << jackDevices.joinIntoString(", ");
    EXPECT_TRUE(alsaNull.isNotEmpty()) << alsaDevices.joinIntoString(", ");
    EXPECT_TRUE(bufferSizes.size() > 1) << bufferSizes.joinIntoString(", ");

    // Saved in the engine settings as chosen.
    const auto state = juce::parseXML(CSoundEngineUtil::settings().getValue("audioDeviceState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getStringAttribute("deviceType"), "ALSA");
    EXPECT_EQ(state->getStringAttribute("audioOutputDeviceName"), alsaNull);
    EXPECT_EQ(state->getIntAttribute("audioDeviceBufferSize"), 1024);

    // The mixer rebuilt on the new set-up plays on it.
    error = 0;
    EXPECT_TRUE(mixer->showDeviceSetup(error)) << error;
    auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getTypeName(), "ALSA");
    EXPECT_EQ(device->getName(), alsaNull);
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), 1024);
    EXPECT_EQ(mixer->inputRingFrames(), 4 * 1024);
    mixer->setStartPosition(0, true);
    ASSERT_TRUE(mixer->setPlayState(CMixer::kPlay, false, true, &error)) << error;
    EXPECT_TRUE(device->isPlaying());
    // The null device takes samples without pacing: the whole session plays at once.
    EXPECT_TRUE(pumpUntil([&] { return mixer->getPlayState() == CMixer::kStop; }));
    EXPECT_GT(mixer->getStartPosition(), std::int64_t(ThreeTracks::kFrames));
    mixer.reset();
    CDeviceManager::Destroy();
}

} // namespace
