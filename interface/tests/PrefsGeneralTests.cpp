// The General preference page in a dialog window on the test display: the
// frame-rate menu, the default length, the playback devices of a sound engine
// on JACK's dummy back end (and of a device that refuses to open), the
// disabled-devices boxes and the start-up options.
#include "CDeviceManager.h"
#include "JackDevice.h"
#include "PrefsTestSupport.h"
#include "RefusingAudioDevice.h"
#include "SControlBarBase.h"
#include "SJuceSoundEngine.h"
#include "SMediaController.h"
#include "SMessageDialogBase.h"
#include "SPrefsGeneral.h"
#include "SProjectMessageListener.h"
#include "SSeqTrack.h"

namespace {

using tf::test::FakeInput;
using tf::test::ModalWatchdog;
using tf::test::PrefsDialogHost;
using tf::test::PrefsFileIdentity;
using tf::test::PumpUntil;
using tf::test::UiScript;

// The main window's control bar, which only the program makes: here it hands
// out the test's sound engine and remembers the wide-layout calls.
class PrefsGeneralControlBar : public SControlBarBase {
public:
    explicit PrefsGeneralControlBar(SJuceSoundEngine* engine) : m_pEngine(engine) {}
    int GetCurrentWidth() override { return 1300; }
    int GetWideLayoutMinimum() override { return 1600; }
    void AllowWideLayoutPrefChanged(bool allowed) override { wideLayoutCalls.push_back(allowed); }
    SJuceSoundEngine* GetCurrentSoundEngine() override { return m_pEngine; }
    std::vector<bool> wideLayoutCalls;

private:
    SJuceSoundEngine* m_pEngine;
};

class PrefsGeneralReinitListener : public SProjectMessageListener {
public:
    int reinits = 0;

protected:
    bool OnReinitSoundEngine(SProjectController*) override
    {
        ++reinits;
        return true;
    }
};

class PrefsGeneralOnScreen : public tf::test::PrefsTestBase {
protected:
    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        PrefsTestBase::SetUp();
    }
    static int ItemIdOf(const juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText(i) == text)
                return box.getItemId(i);
        return 0;
    }
};

TEST_F(PrefsGeneralOnScreen, FrameRateMenuShowsAndStoresTheProgramsCodes)
{
    struct Shown {
        int stored;
        const char* text;
    };
    for (const Shown& c : {Shown{30, "29.97 fps (NTSC)"}, Shown{31, "30 fps"}, Shown{61, "60 fps (HD)"},
                           Shown{23, "23.98 fps (Film)"}, Shown{29, "30 fps"}, Shown{0, "30 fps"}}) {
        SCOPED_TRACE(c.stored);
        SUserPrefs::Get()->SetFrameRate(c.stored);
        SPrefsGeneral page;
        page.PanelDisplayed();
        EXPECT_EQ(page.GetFrameRateMenu().getText(), c.text);
    }

    SUserPrefs::Get()->SetFrameRate(30);
    SPrefsGeneral page;
    PrefsDialogHost host(page, "PrefsGeneralFrameRate");
    page.PanelDisplayed();
    struct Chosen {
        const char* text;
        int stored;
    };
    for (const Chosen& c : {Chosen{"30 fps", 31}, Chosen{"60 fps (HD)", 61}, Chosen{"59.94 fps (HD)", 60},
                            Chosen{"29.97 fps (NTSC)", 30}, Chosen{"10 fps", 10}}) {
        SCOPED_TRACE(c.text);
        const int id = ItemIdOf(page.GetFrameRateMenu(), c.text);
        ASSERT_NE(id, 0);
        page.GetFrameRateMenu().setSelectedId(id, juce::sendNotificationSync);
        EXPECT_EQ(SUserPrefs::Get()->GetFrameRate(), c.stored);
    }
    EXPECT_EQ(SPrefsGeneral::MenuIndexToFramerate(13), 30);
    EXPECT_EQ(SPrefsGeneral::MenuIndexToFramerate(0), 30);
}

TEST_F(PrefsGeneralOnScreen, DefaultLengthIsAtLeastFiveSeconds)
{
    // A stored length below 5 s is corrected when the page shows.
    SUserPrefs::Get()->SetZVDefaultLength(2.0);
    SPrefsGeneral page;
    PrefsDialogHost host(page, "PrefsGeneralLength");
    page.PanelDisplayed();
    EXPECT_DOUBLE_EQ(SUserPrefs::Get()->GetZVDefaultLength(), 5.0);
    EXPECT_DOUBLE_EQ(page.GetDefaultLengthField().GetTime().GetDoubleValue(), 5.0);

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    struct Typed {
        const char* keys;
        double stored;
    };
    for (const Typed& c : {Typed{"00:00:03:00\n", 5.0}, Typed{"00:00:12:00\n", 12.0}, Typed{"00:00:00:00\n", 5.0}}) {
        SCOPED_TRACE(c.keys);
        auto& field = page.GetDefaultLengthField();
        UiScript script;
        script.Type(input, field, ""); // the keyboard to the field
        script.Then([] { return true; },
                    [&] {
                        field.selectAll();
                        input.Keys(c.keys);
                    });
        ASSERT_TRUE(Run(script));
        ASSERT_TRUE(PumpUntil([&] { return std::abs(SUserPrefs::Get()->GetZVDefaultLength() - c.stored) < 1e-6; }));
        EXPECT_DOUBLE_EQ(field.GetTime().GetDoubleValue(), c.stored);
    }
}

TEST_F(PrefsGeneralOnScreen, StartupBoxesStoreChangesOnlyAndTellTheControlBar)
{
    PrefsGeneralControlBar bar(nullptr);
    SPrefsGeneral page;
    PrefsDialogHost host(page, "PrefsGeneralStartup");
    page.PanelDisplayed();
    EXPECT_TRUE(page.GetShowTimelineBox().getToggleState());
    EXPECT_TRUE(page.GetWideLayoutBox().getToggleState());
    EXPECT_EQ(page.GetWideLayoutNote().getText(), "Wide layout displays separate video panel and requires window to "
                                                  "be at least 1600 pixels wide. Current width is 1300.");

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    // The box shows unticked while the stored value is ticked: ticking it
    // matches the stored value again and writes nothing.
    page.GetShowTimelineBox().setToggleState(false, juce::dontSendNotification);
    const std::string identity = PrefsFileIdentity(UserSettingsFile());
    UiScript script;
    script.Click(input, page.GetShowTimelineBox());
    script.Then([&] { return page.GetShowTimelineBox().getToggleState(); });
    ASSERT_TRUE(Run(script));
    EXPECT_EQ(PrefsFileIdentity(UserSettingsFile()), identity);
    // Unticking it differs: stored.
    script.Click(input, page.GetShowTimelineBox());
    ASSERT_TRUE(Run(script));
    ASSERT_TRUE(PumpUntil([] { return !SUserPrefs::Get()->GetShowTimelineWithNewDoc(); }));

    script.Click(input, page.GetWideLayoutBox());
    ASSERT_TRUE(Run(script));
    ASSERT_TRUE(PumpUntil([&] { return !bar.wideLayoutCalls.empty(); }));
    EXPECT_FALSE(SUserPrefs::Get()->GetAllowWideLayout());
    EXPECT_EQ(bar.wideLayoutCalls, std::vector<bool>{false});

    // The video import's answers are message flags 11 and 12.
    script.Click(input, page.GetImportAudioBox());
    script.Click(input, page.GetImportLocationBox());
    ASSERT_TRUE(Run(script));
    ASSERT_TRUE(PumpUntil([] {
        return SMessageDialogBase::IsDontShowSet(kTellAutoImportVideoAudio) &&
               SMessageDialogBase::IsDontShowSet(kTellVideoAudioLocation);
    }));
}

TEST_F(PrefsGeneralOnScreen, DisabledDevicesAreShownKeptOnCancelAndLoadedAgainOnOK)
{
    MakeLibrary(4, 1, {});
    SLibraryMgr* manager = SLibraryMgr::Get();
    SPrefsGeneral page;
    PrefsDialogHost host(page, "PrefsGeneralBlacklist");
    page.PanelDisplayed();

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    ModalWatchdog watchdog;
    // Finds the open box and its button of the text; keeps the box's message.
    juce::String shown;
    const auto boxButton = [&shown](const juce::String& text) {
        return [&shown, text]() -> juce::Component* {
            auto* box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            if (box == nullptr)
                return nullptr;
            shown = box->getDescription(); // the title, ". " and the message
            for (auto* child : box->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*>(child); button && button->getButtonText() == text)
                    return button;
            return nullptr;
        };
    };

    // The button's click opens the box, which waits for the user while the test's own loop goes on (no loop of
    // its own inside the click); then the box's button is clicked.
    const auto clickAndAnswer = [&](const juce::String& answer) {
        UiScript click;
        click.Click(input, page.GetShowBlacklistButton());
        EXPECT_TRUE(PumpUntil([&] { return click.Done() && boxButton(answer)() != nullptr; }));
        UiScript reply;
        reply.ClickWhenShown(input, boxButton(answer));
        EXPECT_TRUE(
            PumpUntil([&] { return reply.Done() && juce::Component::getCurrentlyModalComponent() == nullptr; }));
    };
    std::vector<SString> names;

    // None disabled: an information box with one button.
    clickAndAnswer("OK");
    EXPECT_TRUE(shown.endsWith(". No playback devices have been disabled.")) << shown;

    // Two disabled, Cancel: both stay.
    ASSERT_TRUE(manager->AddBlacklistDriver(SString(u"ALSA: USB Audio")));
    ASSERT_TRUE(manager->AddBlacklistDriver(SString(u"JACK: system")));
    clickAndAnswer("Cancel");
    EXPECT_TRUE(shown.contains(". Tenorfield Pro will attempt to load the following playback devices during "
                               "startup:\n\n"))
        << shown;
    EXPECT_TRUE(shown.contains("ALSA: USB Audio\n"));
    EXPECT_TRUE(shown.contains("JACK: system\n"));
    ASSERT_TRUE(manager->QueryBlacklistDrivers(names));
    EXPECT_EQ(names.size(), 2u);

    // OK: none stays disabled.
    clickAndAnswer("OK");
    // The box's answer acts once its window has gone; the query is false when it finds none.
    EXPECT_TRUE(PumpUntil([&] { return !manager->QueryBlacklistDrivers(names); }));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(watchdog.Fired());
}

TEST_F(PrefsGeneralOnScreen, DevicesOfTheCurrentEngineOnJackAndARefusingOne)
{
    TF_REQUIRE_JACK();
    tf::test::ScopedEnv jackServer("JACK_DEFAULT_SERVER", tf::test::JackServerName());
    CDeviceManager::Destroy();
    // Added before JUCE made its own types: JACK and ALSA are offered beside it.
    CDeviceManager::addDeviceType(std::make_unique<tf::test::RefusingAudioDeviceType>(
        juce::Array<double>{48000.0}, juce::Array<int>{128, 256, 2048}, 256));
    {
        SSeqTrack root(SSeqTrackBase::kUsageGroup, nullptr);
        SJuceSoundEngine engine(&root);
        engine.OnDocumentOpened(false); // a document's engine, as the control bar hands out
        PrefsGeneralControlBar bar(&engine);
        PrefsGeneralReinitListener listener;
        SPrefsGeneral page;
        PrefsDialogHost host(page, "PrefsGeneralDevices");
        page.PanelDisplayed();
        ASSERT_EQ(page.GetCurrentSoundEngine(), &engine);

        const auto& devices = engine.deviceManager().devices();
        int jack = -1, refusing = -1;
        for (size_t i = 0; i < devices.size(); ++i) {
            if (devices[i]->type() == "JACK" && jack < 0)
                jack = static_cast<int>(i);
            if (devices[i]->name() == "Refusing")
                refusing = static_cast<int>(i);
        }
        ASSERT_GE(jack, 0) << "JACK's dummy device is not listed";
        ASSERT_GE(refusing, 0);
        auto& menu = page.GetDeviceMenu();
        ASSERT_EQ(menu.getNumItems(), static_cast<int>(devices.size()));
        for (int i = 0; i < menu.getNumItems(); ++i) {
            EXPECT_EQ(menu.getItemId(i), i + 1);
            EXPECT_FALSE(menu.getItemText(i).contains("ASIO"));
        }
        EXPECT_EQ(menu.getItemText(jack), devices[static_cast<size_t>(jack)]->name());

        // A device that will not open: stored first, then the error; nothing announced.
        AnswerDialogs([](juce::Component&, const juce::String&) { return 1; });
        menu.setSelectedId(refusing + 1, juce::sendNotificationSync);
        EXPECT_EQ(SUserPrefs::Get()->GetSoundDevice(), refusing);
        ASSERT_EQ(m_DialogTexts.size(), 1);
        EXPECT_TRUE(m_DialogTexts[0].contains("Error ")) << m_DialogTexts[0];
        EXPECT_TRUE(m_DialogTexts[0].contains(" setting audio device. ")) << m_DialogTexts[0];
        SBroadcast::Get()->BroadcastAllWaiting();
        EXPECT_EQ(listener.reinits, 0);
        // Its sizes: of 128, 256 and 2048 only 256 is offered.
        ASSERT_EQ(page.GetBufferMenu().getNumItems(), 1);
        EXPECT_EQ(page.GetBufferMenu().getItemId(0), 256);
        // Then JACK: chosen, stored and opened, with no error box, and every
        // engine is told to set itself up again; its server fixes the buffer size.
        menu.setSelectedId(jack + 1, juce::sendNotificationSync);
        EXPECT_EQ(SUserPrefs::Get()->GetSoundDevice(), jack);
        EXPECT_EQ(engine.deviceManager().currentDevice(), devices[static_cast<size_t>(jack)].get());
        EXPECT_EQ(m_DialogTexts.size(), 1) << m_DialogTexts.joinIntoString(" | ");
        SBroadcast::Get()->BroadcastAllWaiting();
        EXPECT_EQ(listener.reinits, 1);
        EXPECT_FALSE(page.GetBufferMenu().isEnabled());
        EXPECT_FALSE(page.GetUsingLabel().isEnabled());
        EXPECT_FALSE(page.GetSamplesLabel().isEnabled());
        page.PanelDisplayed();
        EXPECT_EQ(menu.getSelectedId(), jack + 1);
        EXPECT_FALSE(page.GetBufferMenu().isEnabled());
    }
    SMediaMgr::Destroy();
    CDeviceManager::Destroy();
}

} // namespace
