// The control bar with its layouts and transport, the time read-out, the level
// meter, the import-video-audio question and the popped-out video window, in
// the main window without a document.
#include "ExternalVideoWindow.h"
#include "ImportVideoAudioComponent.h"
#include "MainWindowTestSupport.h"
#include "SControlBar.h"
#include "SHorizontalWindowStrip.h"
#include "SMasterWindow.h"
#include "STimeDisplayComponent.h"
#include "STimeParser.h"
#include "STransportInterface.h"
#include "SUserPrefs.h"
#include "SVUMeterComponent.h"
#include "SVerticalStripContainer.h"
#include "SVideoComponent.h"
#include "SWindowPanel.h"
#include "ScreenGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tf::test {
namespace {

// A player panel that writes down what the transport asks of it.
class ControlBarTestPlayer : public STransportInterface {
public:
    ControlBarTestPlayer() : STransportInterface(ePlayerPanelBin) {}
    void Play(bool fromStart) override { calls.push_back(fromStart ? "play from start" : "play"); }
    void TogglePlay(bool fromStart) override { calls.push_back(fromStart ? "toggle from start" : "toggle"); }
    void Stop() override { calls.push_back("stop"); }
    void GoToPrevious() override { calls.push_back("previous"); }
    void GoToNext() override { calls.push_back("next"); }
    void SetVolume(float v) override { volumes.push_back(v); }
    void GetTransportState(bool& playing, bool& canPlay, STime& t) override
    {
        playing = false;
        canPlay = true;
        t = time;
    }
    float GetVolume() override { return volume; }
    SJuceSoundEngine* GetSoundEngine() override { return nullptr; }

    std::vector<std::string> calls;
    std::vector<float> volumes;
    float volume = 0.5f;
    STime time{65.0};
};

TEST(TimeDisplayTest, LeadingFieldsDimAndOnlyChangedFieldsRepaint)
{
    juce::MessageManager::getInstance();
    STimeDisplayComponent display;
    using F = STimeDisplayComponent;
    struct Case {
        double seconds;
        int hours;
        bool dim[4];
    };
    const Case cases[] = {
        {0.0, 0, {true, true, true, true}},
        {65.0, 0, {true, false, false, false}},
        {100.0 * 3600.0 + 7.0, 100, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        display.SetTime(STime(c.seconds));
        EXPECT_EQ(display.GetFieldValue(F::kHours), c.hours) << c.seconds;
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(display.IsLeadingZero(F::eField(f)), c.dim[f]) << c.seconds << " field " << f;
    }
    // 100 hours draws as "00": the tens digit of 100 is 0.
    EXPECT_EQ(display.GetFieldValue(F::kHours) / 10 % 10, 0);

    display.SetTime(STime(65.0));
    display.SetTime(STime(65.0 + 2.0 / 25.0)); // two frames on at the default frame rate
    EXPECT_EQ(display.GetLastRepaintedFields(), 1u << F::kFrames);
    // Back to 0: the hours were 0 and dimmed already; the other three fields change.
    display.SetTime(STime(0.0));
    EXPECT_EQ(display.GetLastRepaintedFields(), 0xEu);
}

class ControlBarOnScreen : public MainWindowFixture {
protected:
    const char* ScreenshotPrefix() const override { return "ControlBar_"; }
    void Resize(SMasterWindow& window, int width)
    {
        window.setBounds(20, 20, width, 800);
        PumpUntil([&] { return window.GetControlBar()->getWidth() == window.GetContainer()->getWidth(); });
    }
};

TEST_F(ControlBarOnScreen, WideLayoutFollowsTheWidthAndThePreference)
{
    SUserPrefs::Get()->SetAllowWideLayout(false);
    SMasterWindow& window = Open();
    SControlBar& bar = *window.GetControlBar();
    Resize(window, 1200);
    Resize(window, 1500);
    ASSERT_GT(bar.getWidth(), SControlBar::kWideLayoutMinimum);
    EXPECT_TRUE(bar.IsNarrowLayout());
    EXPECT_TRUE(bar.GetButton(SControlBar::kVideo).isVisible());
    EXPECT_FALSE(bar.GetButton(SControlBar::kVideoWide).isVisible());
    SUserPrefs::Get()->SetAllowWideLayout(true);
    bar.AllowWideLayoutPrefChanged(true);
    EXPECT_FALSE(bar.IsNarrowLayout());
    EXPECT_FALSE(bar.GetButton(SControlBar::kVideo).isVisible());
    EXPECT_TRUE(bar.GetButton(SControlBar::kVideoWide).isVisible());

    // Wide with the video's own frame and the markers: narrowing ends with the video in the switchable
    // area's place, the markers off and the panel area closed.
    bar.ShowVideoWide();
    bar.ShowMarkers();
    EXPECT_TRUE(window.HasVideoPanelFrame());
    EXPECT_TRUE(window.HasSwitchablePanelFrame());
    Resize(window, 1300);
    EXPECT_TRUE(bar.IsNarrowLayout());
    EXPECT_TRUE(bar.GetButton(SControlBar::kVideo).getToggleState());
    EXPECT_FALSE(bar.GetButton(SControlBar::kMarkers).getToggleState());
    EXPECT_EQ(bar.GetPanelMode(), SControlBar::kModeNone);
    // Only the video's frame is left beside the store, now as the narrow layout's video.
    ASSERT_EQ(window.GetContainer()->GetStrip(0)->GetNumPanels(), 2);
    EXPECT_EQ(window.GetContainer()->GetStrip(0)->GetPanel(1)->GetPanelId(), SMasterWindow::kPanelVideoNarrow);
}

TEST_F(ControlBarOnScreen, TransportGoesToTheFocusedPlayerAndKeysAreSwallowedWithoutOne)
{
    SMasterWindow& window = Open();
    SControlBar& bar = *window.GetControlBar();
    SVUMeterComponent& meter = *window.GetVUMeter();
    const juce::KeyPress space(juce::KeyPress::spaceKey), left(juce::KeyPress::leftKey),
        right(juce::KeyPress::rightKey);
    for (const juce::KeyPress& key : {space, left, right})
        EXPECT_TRUE(bar.keyPressed(key, &bar));
    EXPECT_FALSE(bar.keyPressed(juce::KeyPress('a'), &bar));
    for (auto b : {SControlBar::kRewind, SControlBar::kPlay, SControlBar::kFastForward})
        EXPECT_FALSE(bar.GetButton(b).isEnabled());

    ControlBarTestPlayer player;
    bar.OnPlayerFocused(&player);
    EXPECT_TRUE(bar.GetButton(SControlBar::kPlay).isEnabled());
    EXPECT_EQ(bar.GetTimeDisplay().GetFieldValue(STimeDisplayComponent::kMinutes), 1);
    // The focus moved the fader to the player's volume without sending it back.
    EXPECT_FLOAT_EQ(meter.GetVolume(), 0.5f);
    EXPECT_TRUE(player.volumes.empty());
    meter.GetFader().setValue(0.25, juce::sendNotificationSync);
    EXPECT_EQ(player.volumes, std::vector<float>{0.25f});

    bar.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0), &bar);
    bar.keyPressed(left, &bar);
    bar.keyPressed(right, &bar);
    // Play clicked with Shift held plays from the start.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    bar.GetButton(SControlBar::kPlay).setToggleState(true, juce::sendNotificationSync);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    bar.PlayFromStart();
    EXPECT_EQ(player.calls, (std::vector<std::string>{"toggle from start", "previous", "next", "toggle from start",
                                                      "play from start"}));
    bar.OnPlayerFocused(nullptr);
    EXPECT_FALSE(bar.GetButton(SControlBar::kPlay).isEnabled());
    EXPECT_EQ(bar.GetTimeDisplay().GetTime(), STime(0.0));
}

// What the X server shows of a digit of the read-out, the digit's place given in
// the read-out's layout pixels (x, 7, 10, 16): for each row of the place, how
// many of its pixels are lit (the bright or the dimmed colour of a segment,
// told from the near-black background by their red over their blue).
std::vector<int> TimeDisplayLitRows(STimeDisplayComponent& display, int layoutX, int layoutY, int rows)
{
    const auto origin = display.getScreenPosition();
    const float sx = float(display.getWidth()) / float(STimeDisplayComponent::kWidth);
    const float sy = float(display.getHeight()) / float(STimeDisplayComponent::kHeight);
    const int x = origin.x + juce::roundToInt(float(layoutX) * sx);
    const int y = origin.y + juce::roundToInt(float(layoutY) * sy);
    const int width = juce::roundToInt(float(STimeDisplayComponent::kDigitWidth) * sx);
    const int height = juce::roundToInt(float(rows) * sy);
    const std::vector<uint32_t> pixels = GrabScreen(x, y, width, height);
    std::vector<int> lit;
    if (pixels.size() != size_t(width) * size_t(height))
        return lit;
    for (int row = 0; row < height; ++row) {
        int count = 0;
        for (int col = 0; col < width; ++col) {
            const uint32_t p = pixels[size_t(row) * size_t(width) + size_t(col)];
            const int r = int(p >> 16) & 0xFF, b = int(p) & 0xFF;
            count += r >= 0x40 && r - b >= 0x28;
        }
        lit.push_back(count);
    }
    return lit;
}

// Whether the rows hold a horizontal bar of a digit (a row with at least a
// third of the place lit) in [from, to) of the place's rows.
bool TimeDisplayHasBar(const std::vector<int>& rows, int from, int to, int width)
{
    for (int r = std::max(0, from); r < std::min(to, int(rows.size())); ++r)
        if (rows[size_t(r)] * 3 >= width)
            return true;
    return false;
}

// The read-out's digits show whole on the screen, at the narrow layout's width
// and at the full screen: an 8 shows its top, middle and bottom bars in the
// upper, middle and lower part of its place, and nothing of a digit shows
// below the place (a picture drawn at the wrong size spills there or shows
// only its top half).
TEST_F(ControlBarOnScreen, TimeReadOutDigitsShowWhole)
{
    SMasterWindow& window = Open();
    SControlBar& bar = *window.GetControlBar();
    STimeDisplayComponent& display = bar.GetTimeDisplay();
    ControlBarTestPlayer player;
    // 08:58:38:18 at the frame rate in use: each field's units digit is an 8, no field is dimmed.
    const int rate = STimeParser::GetActualFrameRate();
    ASSERT_GT(rate, 18);
    player.time = STime(8 * 3600.0 + 58 * 60.0 + 38.0 + 18.5 / double(rate));
    bar.OnPlayerFocused(&player);
    ASSERT_EQ(display.GetFieldValue(STimeDisplayComponent::kFrames), 18);

    const juce::Rectangle<int> screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    for (const juce::Rectangle<int> bounds : {juce::Rectangle<int>(20, 20, 1100, 700), screen}) {
        window.setBounds(bounds);
        ASSERT_TRUE(PumpUntil([&] { return window.getBounds() == bounds && display.isShowing(); }));
        const int scaledWidth = juce::roundToInt(float(STimeDisplayComponent::kDigitWidth) * float(display.getWidth()) /
                                                 float(STimeDisplayComponent::kWidth));
        std::string seen;
        const bool whole = PumpUntil([&] {
            seen.clear();
            bool all = true;
            for (int f = 0; f < STimeDisplayComponent::kFieldCount; ++f) {
                const auto place = STimeDisplayComponent::GetFieldBounds(STimeDisplayComponent::eField(f));
                // The units digit, 12 pixels right of the tens digit; its place and the rows below it.
                const int below = STimeDisplayComponent::kHeight - place.getY() - place.getHeight();
                const std::vector<int> rows =
                    TimeDisplayLitRows(display, place.getX() + 12, place.getY(), place.getHeight() + below);
                const int h = place.getHeight();
                bool spills = false;
                for (int r = h + 1; r < int(rows.size()); ++r)
                    spills = spills || rows[size_t(r)] > 0;
                const bool ok = rows.size() > size_t(h) && TimeDisplayHasBar(rows, 0, h / 4, scaledWidth) &&
                                TimeDisplayHasBar(rows, h * 3 / 8, h * 5 / 8, scaledWidth) &&
                                TimeDisplayHasBar(rows, h * 3 / 4, h, scaledWidth) && !spills;
                all = all && ok;
                seen += "field " + std::to_string(f) + ":";
                for (int n : rows)
                    seen += " " + std::to_string(n);
                seen += "\n";
            }
            return all;
        });
        EXPECT_TRUE(whole) << "window " << bounds.toString() << ", lit pixels per row of each units digit:\n" << seen;
    }
    bar.OnPlayerFocused(nullptr);
}

// The window's Playback commands drive the focused player through the bar;
// without one they are handled and do nothing.
TEST_F(ControlBarOnScreen, PlaybackCommandsReachTheFocusedPlayer)
{
    SMasterWindow& window = Open();
    SControlBar& bar = *window.GetControlBar();
    const auto perform = [&](juce::CommandID id) {
        return window.perform(juce::ApplicationCommandTarget::InvocationInfo(id));
    };
    for (juce::CommandID id = 0x2500; id <= 0x2504; ++id)
        EXPECT_TRUE(perform(id)) << std::hex << id;

    ControlBarTestPlayer player;
    bar.OnPlayerFocused(&player);
    for (juce::CommandID id = 0x2500; id <= 0x2504; ++id)
        EXPECT_TRUE(perform(id)) << std::hex << id;
    EXPECT_EQ(player.calls, (std::vector<std::string>{"play from start", "toggle", "stop", "previous", "next"}));
    bar.OnPlayerFocused(nullptr);
}

TEST_F(ControlBarOnScreen, LevelMeterBarsHoldAndFall)
{
    SMasterWindow& window = Open();
    SVUMeterComponent& meter = *window.GetVUMeter();
    EXPECT_EQ(meter.getParentComponent(), window.GetContainer()->GetStrip(1)->GetPanel(1));
    EXPECT_FLOAT_EQ(meter.GetPeak(0), 0.0f);
    meter.SetLevels(2.0f, -1.0f);
    EXPECT_FLOAT_EQ(meter.GetLevel(0), 1.0f);
    EXPECT_FLOAT_EQ(meter.GetLevel(1), 0.0f);
    // Nothing plays: the bar falls 0.025 a tick; the peak stays 30 ticks (3 s), then falls too.
    for (unsigned i = 0; i < SVUMeterComponent::kPeakHoldTicks; ++i)
        meter.UpdateLevels();
    EXPECT_NEAR(meter.GetLevel(0), 1.0f - 30 * 0.025f, 1e-5);
    EXPECT_FLOAT_EQ(meter.GetPeak(0), 1.0f);
    meter.UpdateLevels();
    EXPECT_NEAR(meter.GetPeak(0), 0.975f, 1e-5);
    for (int i = 0; i < 60; ++i)
        meter.UpdateLevels();
    EXPECT_FLOAT_EQ(meter.GetLevel(0), 0.0f);
    EXPECT_FLOAT_EQ(meter.GetPeak(0), 0.0f);

    struct Case {
        float position;
        const char* text;
    };
    for (const Case& c : {Case{0.0f, "-\xe2\x88\x9e"}, Case{1.0f, "0.0"}, Case{0.5f, "-12.0"}})
        EXPECT_EQ(SVUMeterComponent::VolumeText(c.position), juce::String(juce::CharPointer_UTF8(c.text)));
}

// A store panel whose preview plays at fixed levels.
class ControlBarTestStore : public juce::Component, public SVUMeterComponent::PreviewSource {
public:
    bool IsPreviewPlaying() override { return true; }
    void GetMeterLevels(float& left, float& right) override
    {
        left = 0.25f;
        right = 0.04f;
    }
};

TEST_F(ControlBarOnScreen, LevelMeterShowsThePreviewWhenNoDocumentPlays)
{
    SMasterWindow& window = Open();
    window.SetPanel(SMasterWindow::kPanelStore, std::make_unique<ControlBarTestStore>());
    window.OnPeriodicalAction();
    EXPECT_FLOAT_EQ(window.GetVUMeter()->GetLevel(0), 0.5f);
    EXPECT_FLOAT_EQ(window.GetVUMeter()->GetLevel(1), 0.2f);
}

TEST_F(ControlBarOnScreen, ImportQuestionAnswersInTwoBits)
{
    SMasterWindow& window = Open();
    struct Case {
        bool yes, tick;
        int answer;
    };
    for (const Case& c : {Case{true, true, 3}, Case{false, true, 2}, Case{true, false, 1}, Case{false, false, 0}}) {
        FakeInput input;
        ModalWatchdog watchdog;
        UiScript script;
        const auto content = [] {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            auto* dialog = dynamic_cast<juce::DialogWindow*>(modal);
            return dialog != nullptr ? dynamic_cast<ImportVideoAudioComponent*>(dialog->getContentComponent())
                                     : nullptr;
        };
        if (c.tick) {
            // Ticking and unticking leaves the dialog open; the last tick counts.
            for (int i = 0; i < 3; ++i)
                script.ClickWhenShown(input, [content]() -> juce::Component* {
                    auto* question = content();
                    return question != nullptr ? &question->GetDontAskBox() : nullptr;
                });
        }
        script.ClickWhenShown(input, [content, c]() -> juce::Component* {
            auto* question = content();
            if (question == nullptr)
                return nullptr;
            return c.yes ? &question->GetYesButton() : &question->GetNoButton();
        });
        EXPECT_EQ(ImportVideoAudioComponent::RunModal(), c.answer) << c.yes << c.tick;
        EXPECT_FALSE(watchdog.Fired());
    }
    (void)window;
}

TEST_F(ControlBarOnScreen, PoppedOutVideoStartsAtFortyPercentThenKeepsItsBoundsAndStepsBackForDialogs)
{
    SMasterWindow& window = Open();
    SControlBar& bar = *window.GetControlBar();
    bar.PopOutVideo();
    ExternalVideoWindow* popped = window.GetVideoWindow();
    ASSERT_NE(popped, nullptr);
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_NEAR(popped->getWidth(), area.getWidth() * 0.4, 1);
    EXPECT_NEAR(popped->getHeight(), area.getHeight() * 0.4, 1);
    EXPECT_NEAR(popped->getBounds().getCentreX(), area.getCentreX(), 1);
    EXPECT_TRUE(popped->isAlwaysOnTop());
    EXPECT_TRUE(window.GetVideoPanel()->IsPoppedOut());
    EXPECT_FALSE(window.GetVideoPanel()->IsTitleVisible());
    EXPECT_EQ(window.GetVideoPanel()->getParentComponent(), popped->GetVideoContent());
    EXPECT_TRUE(bar.GetButton(SControlBar::kVideoPopout).getToggleState());

    // A modal dialog of the main window: the window steps back, and floats again at the next tick after it.
    juce::Component dialog;
    dialog.setSize(200, 100);
    dialog.addToDesktop(0);
    dialog.setVisible(true);
    dialog.enterModalState(false);
    ASSERT_TRUE(window.isCurrentlyBlockedByAnotherModalComponent());
    popped->Tick();
    EXPECT_FALSE(popped->isAlwaysOnTop());
    dialog.exitModalState(0);
    popped->Tick();
    EXPECT_TRUE(popped->isAlwaysOnTop());

    popped->setBounds(100, 120, 420, 260);
    EXPECT_EQ(popped->getWidth(), 420);
    popped->setBoundsConstrained({100, 120, 100, 50});
    EXPECT_GE(popped->getWidth(), 300);
    EXPECT_GE(popped->getHeight(), 200);
    popped->setBounds(100, 120, 420, 260);
    const juce::Rectangle<int> kept = popped->getScreenBounds();
    bar.ClosePoppedOutVideo();
    EXPECT_EQ(window.GetVideoWindow(), nullptr);
    EXPECT_FALSE(window.GetVideoPanel()->IsPoppedOut());
    EXPECT_FALSE(bar.GetButton(SControlBar::kVideoPopout).getToggleState());
    EXPECT_EQ(window.GetSavedVideoBounds(), kept);
    bar.PopOutVideo();
    ASSERT_NE(window.GetVideoWindow(), nullptr);
    EXPECT_EQ(window.GetVideoWindow()->getScreenBounds(), kept);
    // The close button hands the panel back through the control bar.
    window.GetVideoWindow()->closeButtonPressed();
    EXPECT_EQ(window.GetVideoWindow(), nullptr);
    EXPECT_FALSE(bar.GetButton(SControlBar::kVideoPopout).getToggleState());
}

} // namespace
} // namespace tf::test
