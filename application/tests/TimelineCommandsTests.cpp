// The document view's commands in the real main window: the table against
// a fixture (order, names, categories, default keys), ids the view does not
// own, the undo name and state, the ticks following the document, and keys
// typed on the keyboard reaching the view's commands.
#include "MainWindowTestSupport.h"
#include "StarterWindowTestSupport.h"

#include "SAudioItem.h"
#include "SElementBase.h"
#include "SGoToDlg.h"
#include "SJuceTimelineView.h"
#include "SJuceTimelineViewElements.h"
#include "SProjectData.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineViewElements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

class TimelineCommandsOnScreen : public tf::test::StarterWindowFixture {
protected:
    const char* ScreenshotPrefix() const override { return "TimelineCommands_"; }

    juce::ApplicationCommandInfo Info(juce::CommandID id)
    {
        juce::ApplicationCommandInfo info(id);
        m_pView->getCommandInfo(id, info);
        return info;
    }
    bool Active(juce::CommandID id) { return (Info(id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }
    bool Ticked(juce::CommandID id) { return (Info(id).flags & juce::ApplicationCommandInfo::isTicked) != 0; }
    bool Perform(juce::CommandID id)
    {
        const bool handled = m_pView->perform(juce::ApplicationCommandTarget::InvocationInfo(id));
        SBroadcast::Get()->BroadcastAllWaiting();
        return handled;
    }
    STNRCommandController& Commands() { return *m_pView->GetProjectController().GetTNRCommandController(); }
    int Steps() { return UndoSteps(m_pView->GetProjectController()); }
    size_t NumAudioTracks()
    {
        SSeqTrackBaseVector tracks;
        m_pView->GetDocumentData().GetTracks(tracks, SSeqTrackBase::kUsageAudio);
        return tracks.size();
    }
    SElementPtr FirstMarker()
    {
        auto* markers = dynamic_cast<SSeqTrackEdit*>(m_pView->GetDocumentData().GetMasterMarkerTrack().get());
        return markers != nullptr && !markers->GetElements().empty() ? markers->GetElements().front() : nullptr;
    }

    // Once the view shows, the window and the view take the keyboard.
    bool GiveTheViewTheKeyboard(tf::test::FakeInput& input)
    {
        return tf::test::PumpUntil([&] { return m_pView->isShowing(); }) && tf::test::PumpUntil([&] {
                   input.Focus(*m_Window);
                   if (!m_pView->hasKeyboardFocus(true))
                       m_pView->grabKeyboardFocus();
                   return m_pView->hasKeyboardFocus(true);
               });
    }

    // Opens the document and gives its view the keyboard, through input.
    void OpenWithTheKeyboard(tf::test::FakeInput& input)
    {
        ASSERT_TRUE(input.IsOpen());
        m_pView = OpenDocumentWithInspector();
        ASSERT_NE(m_pView, nullptr);
        ASSERT_TRUE(GiveTheViewTheKeyboard(input));
    }

    SJuceTimelineView* m_pView = nullptr;
};

TEST_F(TimelineCommandsOnScreen, CommandTableMatchesTheFixtureAndRefusesOtherIds)
{
    m_pView = OpenDocumentWithInspector();
    ASSERT_NE(m_pView, nullptr);
    std::ifstream fixture(std::string(TF_TEST_DATA_DIR) + "timeline_view_commands.txt");
    ASSERT_TRUE(fixture.good());
    juce::Array<juce::CommandID> ids;
    ids.add(42); // ids already there stay in front
    m_pView->getAllCommands(ids);
    ASSERT_EQ(ids.size(), SJuceTimelineView::kNumCommands + 1);
    EXPECT_EQ(ids[0], 42);

    int row = 0;
    for (std::string line; std::getline(fixture, line);) {
        if (line.empty())
            continue;
        const juce::StringArray fields = juce::StringArray::fromTokens(juce::String(line), "|", "");
        ASSERT_EQ(fields.size(), 4) << line;
        SCOPED_TRACE(line);
        const juce::CommandID id = juce::CommandID(fields[0].getHexValue32());
        ++row;
        ASSERT_LT(row, ids.size());
        EXPECT_EQ(ids[row], id) << "the table's order";
        const juce::ApplicationCommandInfo info = Info(id);
        EXPECT_EQ(info.shortName, fields[1]);
        EXPECT_EQ(info.categoryName, fields[2]);
        EXPECT_EQ(info.flags & ~(juce::ApplicationCommandInfo::isDisabled | juce::ApplicationCommandInfo::isTicked), 0);
        EXPECT_FALSE(info.description.isEmpty());
        const std::vector<juce::KeyPress> expected = tf::test::CommandsFixtureKeys(fields[3]);
        ASSERT_EQ(info.defaultKeypresses.size(), int(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(info.defaultKeypresses[int(i)], expected[i])
                << info.defaultKeypresses[int(i)].getTextDescription();
    }
    EXPECT_EQ(row, SJuceTimelineView::kNumCommands);

    // Select All and Show Waveforms are the main window's: the view leaves
    // them alone, as it does ids outside its groups.
    for (const juce::CommandID id : {0x210A, 0x2204, 0x2208, 0x2419, 0x2000}) {
        juce::ApplicationCommandInfo info(id);
        info.setInfo("Mine", "Untouched", "Other", juce::ApplicationCommandInfo::isTicked);
        m_pView->getCommandInfo(id, info);
        EXPECT_EQ(info.shortName, "Mine") << id;
        EXPECT_EQ(info.flags, juce::ApplicationCommandInfo::isTicked) << id;
        EXPECT_FALSE(Perform(id)) << id;
    }

    // An empty undo stack: "Undo" and "Redo", inactive.
    EXPECT_EQ(Info(0x2100).shortName, "Undo");
    EXPECT_FALSE(Active(0x2100));
    EXPECT_EQ(Info(0x2101).shortName, "Redo");
    EXPECT_FALSE(Active(0x2101));
    // The commands reach the view through the window's command manager.
    juce::ApplicationCommandManager& manager = m_Window->GetCommandManager();
    juce::ApplicationCommandInfo managed(0x2300);
    EXPECT_EQ(manager.getTargetForCommand(0x2300, managed), m_pView);
    EXPECT_EQ(manager.getTargetForCommand(0x210A, managed), m_Window.get()) << "Select All goes on to the window";
    const size_t tracks = NumAudioTracks();
    ASSERT_TRUE(manager.invokeDirectly(0x2300, false));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(NumAudioTracks(), tracks + 1);
    EXPECT_EQ(Steps(), 1);
    const SString undoName = SString(u"Undo ") + Commands().GetStepName("UNDO_TRACK_ADD");
    EXPECT_EQ(Info(0x2100).shortName, undoName.GetJuceString());
    EXPECT_TRUE(Active(0x2100));
    EXPECT_TRUE(Perform(0x2100));
    EXPECT_EQ(NumAudioTracks(), tracks);
    EXPECT_EQ(Info(0x2101).shortName, (SString(u"Redo ") + Commands().GetStepName("UNDO_TRACK_ADD")).GetJuceString());
    EXPECT_TRUE(Active(0x2101));
    EXPECT_FALSE(Active(0x2100));
}

TEST_F(TimelineCommandsOnScreen, TicksAndStatesFollowTheDocument)
{
    m_pView = OpenDocumentWithInspector();
    ASSERT_NE(m_pView, nullptr);
    STNRCommandController& commands = Commands();

    // Track heights: exactly the chosen one is ticked.
    for (const juce::CommandID chosen : {0x2207, 0x2205, 0x2206}) {
        EXPECT_TRUE(Perform(chosen));
        for (const juce::CommandID id : {0x2205, 0x2206, 0x2207})
            EXPECT_EQ(Ticked(id), id == chosen) << std::hex << chosen << " " << id;
    }

    // Repeat play follows the sound controller.
    const bool repeat = Ticked(0x2402);
    EXPECT_TRUE(Perform(0x2402));
    EXPECT_NE(Ticked(0x2402), repeat);
    EXPECT_EQ(Ticked(0x2402), commands.IsRepeatPlay());

    // Without a selected track the track switches are off and unticked;
    // Clear Volume Points is off too.
    commands.DeselectSelectedTracks();
    SBroadcast::Get()->BroadcastAllWaiting();
    for (const juce::CommandID id : {0x2304, 0x2305, 0x2306, 0x2307}) {
        EXPECT_FALSE(Active(id)) << std::hex << id;
        EXPECT_FALSE(Ticked(id) && id != 0x2304) << std::hex << id;
    }
    EXPECT_FALSE(Active(0x2416));
    EXPECT_FALSE(Active(0x2301));
    EXPECT_TRUE(Active(0x2300));

    // A new track is selected: solo, mute and lock tick as it changes.
    ASSERT_TRUE(Perform(0x2300));
    ASSERT_GT(commands.HasSelectedTracks(), 0u);
    EXPECT_TRUE(Active(0x2305));
    EXPECT_TRUE(Active(0x2301));
    EXPECT_FALSE(Ticked(0x2305));
    EXPECT_TRUE(Perform(0x2305));
    EXPECT_TRUE(Ticked(0x2305));
    EXPECT_FALSE(Ticked(0x2306));
    EXPECT_TRUE(Perform(0x2306));
    EXPECT_TRUE(Ticked(0x2306)) << "the selected track is no longer enabled";
    EXPECT_FALSE(Ticked(0x2307));
    EXPECT_TRUE(Perform(0x2307));
    EXPECT_TRUE(Ticked(0x2307));

    // A marker at the playhead: Rename Marker and the nudges come on.
    EXPECT_FALSE(Active(0x2413));
    EXPECT_TRUE(Perform(0x2412));
    ASSERT_TRUE(FirstMarker());
    EXPECT_TRUE(Active(0x2413));
    EXPECT_TRUE(Active(0x2405));
}

TEST_F(TimelineCommandsOnScreen, KeysTypedOnTheTimelineRunItsCommands)
{
    tf::test::FakeInput input;
    ASSERT_NO_FATAL_FAILURE(OpenWithTheKeyboard(input));
    STNRCommandController& commands = Commands();
    const auto deliver = [] { SBroadcast::Get()->BroadcastAllWaiting(); };

    // Ctrl+T adds a track; Ctrl+Z takes it back.
    const size_t tracks = NumAudioTracks();
    input.Ctrl(true);
    input.Keys("t");
    input.Ctrl(false);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return NumAudioTracks() == tracks + 1; }));
    deliver();
    EXPECT_EQ(Steps(), 1);
    input.Ctrl(true);
    input.Keys("z");
    input.Ctrl(false);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return NumAudioTracks() == tracks; }));
    deliver();

    // A marker at 5 s (selected): Shift+{ nudges it one second back, ] one frame on.
    ASSERT_TRUE(commands.AddMarkerAt(STime(5.0), 0));
    deliver();
    const SElementPtr marker = FirstMarker();
    ASSERT_TRUE(marker);
    ASSERT_TRUE(commands.HasSelectedMarkers());
    input.Keys("{");
    ASSERT_TRUE(tf::test::PumpUntil([&] { return std::abs(marker->GetStart().GetDoubleValue() - 4.0) < 1e-6; }))
        << marker->GetStart().GetDoubleValue();
    input.Keys("]");
    const double frame = STNRCommandController::OneFrame().GetDoubleValue();
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        return std::abs(marker->GetStart().GetDoubleValue() - (4.0 + frame)) < 1e-6;
    })) << marker->GetStart().GetDoubleValue();

    // Home and Return go to the start; End to the end.
    m_pView->GetProjectController().GetViewController().SetPlayTime(STime(7.0), false);
    deliver();
    input.KeySym(0xff50); // Home
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        return m_pView->GetProjectController().GetViewController().GetPlayTime() == STime(0.0);
    })) << m_pView->GetProjectController().GetViewController().GetPlayTime().GetDoubleValue();
    m_pView->GetProjectController().GetViewController().SetPlayTime(STime(7.0), false);
    deliver();
    input.Keys("\n");
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        return m_pView->GetProjectController().GetViewController().GetPlayTime() == STime(0.0);
    })) << m_pView->GetProjectController().GetViewController().GetPlayTime().GetDoubleValue();
}

// Right and Left step the playhead one frame wherever in the view the user
// clicked last: on an empty part of the lanes (whose viewport, scrolling
// sideways, would take the arrow keys for itself), on the ruler, in the track
// headers' column.
TEST_F(TimelineCommandsOnScreen, ArrowKeysStepOneFrameWhereverTheViewWasClicked)
{
    tf::test::FakeInput input;
    ASSERT_NO_FATAL_FAILURE(OpenWithTheKeyboard(input));
    STNRViewController& view = m_pView->GetProjectController().GetViewController();
    juce::Viewport& lanes = m_pView->GetElementsViewport();
    for (int i = 0; i < 12 && !lanes.getHorizontalScrollBar().isVisible(); ++i)
        Perform(0x2200); // Zoom In
    ASSERT_TRUE(tf::test::PumpUntil([&] { return lanes.getHorizontalScrollBar().isVisible(); }, 5000))
        << "the lanes do not scroll sideways";
    const double frame = STNRCommandController::OneFrame().GetDoubleValue();

    struct Spot {
        const char* name;
        juce::Component* target;
        juce::Point<int> at;
    };
    // The lane of the document's empty audio track, at the left of what shows.
    SJuceTimelineViewElements& host = m_pView->GetElementsHost();
    const STimelineItem* lane = nullptr;
    for (int32_t i = 0; i < host.GetView().GetNumItems() && lane == nullptr; ++i)
        lane = dynamic_cast<const SAudioItem*>(host.GetView().GetItem(i));
    ASSERT_NE(lane, nullptr);
    juce::Component& rows = m_pView->GetHeaderHost();
    const Spot spots[] = {
        {"an empty part of the lanes", &host, {lanes.getViewPositionX() + 60, lane->GetTop() + lane->GetHeight() / 2}},
        {"the ruler", &m_pView->GetRulerHost(), m_pView->GetRulerHost().getLocalBounds().getCentre()},
        {"the headers' column", &rows, {rows.getWidth() / 2, rows.getHeight() - 10}},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        input.MoveTo(*spot.target, spot.at);
        input.Button(true);
        input.Button(false);
        ASSERT_TRUE(tf::test::PumpUntil([&] { return m_pView->hasKeyboardFocus(true); }, 5000));
        SBroadcast::Get()->BroadcastAllWaiting();
        view.SetPlayTime(STime(10.0), false);
        SBroadcast::Get()->BroadcastAllWaiting();
        input.KeySym(0xff53); // Right
        EXPECT_TRUE(tf::test::PumpUntil(
            [&] { return std::abs(view.GetPlayTime().GetDoubleValue() - (10.0 + frame)) < 1e-6; }, 5000))
            << view.GetPlayTime().GetDoubleValue();
        input.KeySym(0xff51); // Left
        EXPECT_TRUE(
            tf::test::PumpUntil([&] { return std::abs(view.GetPlayTime().GetDoubleValue() - 10.0) < 1e-6; }, 5000))
            << view.GetPlayTime().GetDoubleValue();
    }
}

// Ctrl+C and Ctrl+V: the copied block is pasted starting at the playhead (a 6 s block with the playhead at 46 s
// lies at 46-52 s), as one step, and the playhead then stands at the pasted block's end.
TEST_F(TimelineCommandsOnScreen, APastedBlockStartsAtThePlayheadWhichThenGoesToItsEnd)
{
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    m_pView = OpenDocumentWithInspector();
    ASSERT_NE(m_pView, nullptr);
    ASSERT_TRUE(GiveTheViewTheKeyboard(input));
    STNRCommandController& commands = Commands();
    STNRViewController& view = m_pView->GetProjectController().GetViewController();
    const auto deliver = [] { SBroadcast::Get()->BroadcastAllWaiting(); };
    ASSERT_TRUE(commands.AddPlaceholder());
    deliver();
    ASSERT_EQ(commands.SelectedElementsNow().size(), 1u);
    const SElementPtr block = commands.SelectedElementsNow().front();
    ASSERT_TRUE(commands.SetElementLength(block, STime(6.0)));
    commands.SelectElementExclusive(block, true);
    deliver();
    auto* track = dynamic_cast<SSeqTrackEdit*>(block->GetTrack());
    ASSERT_NE(track, nullptr);
    const double from = block->GetStart().GetDoubleValue();
    ASSERT_LT(from + 6.0, 46.0);

    input.Ctrl(true);
    input.Keys("c");
    input.Ctrl(false);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return commands.CanPaste(); }));
    view.SetPlayTime(STime(46.0), false);
    deliver();
    const int steps = Steps();
    input.Ctrl(true);
    input.Keys("v");
    input.Ctrl(false);
    ASSERT_TRUE(tf::test::PumpUntil([&] { return track->GetElements().size() == 2; }));
    deliver();
    const SElementPtr pasted = track->GetElements().back();
    EXPECT_NEAR(pasted->GetStart().GetDoubleValue(), 46.0, 1e-6);
    EXPECT_NEAR(pasted->GetEnd().GetDoubleValue(), 52.0, 1e-6);
    EXPECT_NEAR(track->GetElements().front()->GetStart().GetDoubleValue(), from, 1e-6) << "the copied block stays";
    EXPECT_NEAR(view.GetPlayTime().GetDoubleValue(), 52.0, 1e-6);
    EXPECT_EQ(Steps(), steps + 1);
}

} // namespace

namespace {

// Ctrl+G, a time typed at once and Return, as a person types them: the
// dialog takes every key typed after Ctrl+G, the playhead goes there and the
// timeline scrolls so that it shows, with playback stopped. Escape leaves the
// dialog up; Cancel closes it with the playhead where it was.
TEST_F(TimelineCommandsOnScreen, GoToTimeBringsThePlayheadIntoView)
{
    tf::test::FakeInput input;
    ASSERT_NO_FATAL_FAILURE(OpenWithTheKeyboard(input));
    STNRViewController& view = m_pView->GetProjectController().GetViewController();
    STimelineViewElements* elements = view.GetElementsView();
    ASSERT_NE(elements, nullptr);
    juce::Viewport& port = m_pView->GetElementsViewport();
    const auto shows = [&](const STime& t) {
        const int x = elements->TimeToPos(t);
        return port.getViewArea().getX() <= x && x < port.getViewArea().getRight();
    };
    const STime target(300.0);
    ASSERT_FALSE(shows(target)) << "5:00 lies beyond the first screen";

    // Ctrl+G and the time typed straight after it, faster than the box can come up.
    tf::test::ModalWatchdog watchdog;
    input.Aim(*m_Window);
    input.Ctrl(true);
    input.Keys("g");
    input.Ctrl(false);
    input.Keys("00:05:00:00\n");
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        return view.GetPlayTime() == target && juce::Component::getCurrentlyModalComponent() == nullptr;
    })) << view.GetPlayTime().GetDoubleValue();
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_FALSE(Commands().IsPlaying());
    ASSERT_TRUE(tf::test::PumpUntil([&] { return shows(target); }))
        << "view " << port.getViewArea().getX() << ".." << port.getViewArea().getRight() << ", playhead at "
        << elements->TimeToPos(target);

    // The dialog seen before any key comes: its field holds the keyboard with all of its text selected. A time
    // typed and Escape leave the dialog up (Escape does not close it); Cancel, clicked after the Escape, closes it
    // with the playhead where it was.
    ASSERT_TRUE(GiveTheViewTheKeyboard(input));
    SBroadcast::Get()->BroadcastAllWaiting();
    const STime before = view.GetPlayTime();
    bool selected = false;
    bool cancelClicked = false;
    juce::Component::SafePointer<juce::Button> cancel;
    const auto dialogShown = []() -> SGoToDlg* {
        auto* window = dynamic_cast<juce::DialogWindow*>(juce::Component::getCurrentlyModalComponent());
        return window != nullptr ? dynamic_cast<SGoToDlg*>(window->getContentComponent()) : nullptr;
    };
    tf::test::UiScript script;
    script
        .Then(
            [&] {
                SGoToDlg* dialog = dialogShown();
                if (dialog == nullptr || !dialog->GetTimeField().hasKeyboardFocus(false))
                    return false;
                const juce::TextEditor& field = dialog->GetTimeField();
                selected = field.getText().isNotEmpty() && field.getHighlightedText() == field.getText();
                cancel = &dialog->GetCancelButton();
                cancel->onClick = [&cancelClicked] { cancelClicked = true; };
                return true;
            },
            [&input] { input.Keys("00:07:00:00\x1b"); })
        .ClickWhenShown(input, [&]() -> juce::Component* { return cancel.getComponent(); });
    input.Ctrl(true);
    input.Keys("g");
    input.Ctrl(false);
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        return script.Done() && juce::Component::getCurrentlyModalComponent() == nullptr;
    })) << script.Stopped();
    EXPECT_TRUE(selected) << "the field's time was not selected";
    EXPECT_TRUE(cancelClicked) << "the dialog was gone before its Cancel button was clicked";
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(view.GetPlayTime(), before);
    EXPECT_FALSE(watchdog.Fired());
}

// The transport's Previous and Next are the playhead's snap commands:
// without a snap point after it, Next moves the playhead 10 s on.
TEST_F(TimelineCommandsOnScreen, TransportPreviousAndNextAreTheSnapCommands)
{
    m_pView = OpenDocumentWithInspector();
    ASSERT_NE(m_pView, nullptr);
    STNRViewController& view = m_pView->GetProjectController().GetViewController();
    SSnapMgr& snaps = m_pView->GetProjectController().GetSnapMgr();
    // The play position comes back from the engine.
    const auto reaches = [&](double seconds) {
        return tf::test::PumpUntil([&] {
            SBroadcast::Get()->BroadcastAllWaiting();
            return view.GetPlayTime() == STime(seconds);
        });
    };
    ASSERT_TRUE(tf::test::PumpUntil([&] { return m_pView->isShowing(); }));
    // The engine takes a position once its device runs: the start position
    // is set until it holds.
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        Commands().PlayheadLocateAbsolute(STime(90.0), false, false);
        SBroadcast::Get()->BroadcastAllWaiting();
        return view.GetPlayTime() == STime(90.0);
    })) << view.GetPlayTime().GetDoubleValue();
    ASSERT_EQ(snaps.FindFirstSnapRight(STime(90.1), kSnapGlobalAndGeneral, 0), nullptr);
    m_pView->GoToNext();
    EXPECT_TRUE(reaches(100.0)) << view.GetPlayTime().GetDoubleValue();

    // A marker at 20 s: Previous goes there, again to the start; Next back to it.
    ASSERT_TRUE(Commands().AddMarkerAt(STime(20.0), 0));
    ASSERT_TRUE(tf::test::PumpUntil([&] {
        SBroadcast::Get()->BroadcastAllWaiting();
        const SSnapItem* left = snaps.FindFirstSnapLeft(STime(99.9), kSnapGlobalAndGeneral, 0);
        return left != nullptr && left->m_Time == STime(20.0);
    })) << "the marker's snap point is published";
    // Adding the marker took the playhead along.
    ASSERT_TRUE(Commands().PlayheadLocateAbsolute(STime(100.0), false, false));
    ASSERT_TRUE(reaches(100.0)) << view.GetPlayTime().GetDoubleValue();
    m_pView->GoToPrevious();
    EXPECT_TRUE(reaches(20.0)) << view.GetPlayTime().GetDoubleValue();
    m_pView->GoToPrevious();
    EXPECT_TRUE(reaches(0.0)) << view.GetPlayTime().GetDoubleValue();
    m_pView->GoToNext();
    EXPECT_TRUE(reaches(20.0)) << view.GetPlayTime().GetDoubleValue();
}

} // namespace
