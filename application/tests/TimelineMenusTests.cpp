// The document view's right-click menus in the real main window: the entries
// and submenus of each menu kind, their states against the document, the mood
// and variation submenus, the rename dialogs as one step each, and a menu
// opened by a real right click on the marker lane whose entry is chosen with
// the keyboard.
#include "MenuTestSupport.h"
#include "StarterWindowTestSupport.h"

#include "SElementsMarkersItem.h"
#include "SJuceTimelineView.h"
#include "SLayerMix.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SModalDialog.h"
#include "SParamTrack.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "SStretchSettings.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineLabelItem.h"
#include "STimelineViewElements.h"
#include "STimelineViewElementsTitle.h"
#include "STrackItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class TimelineMenusOnScreen : public tf::test::StarterWindowFixture {
protected:
    void TearDown() override
    {
        SModalDialog::SetResponder({});
        tf::test::StarterWindowFixture::TearDown();
    }
    const char* ScreenshotPrefix() const override { return "TimelineMenus_"; }

    // A menu as text: "id text" per entry ("id text>" for a submenu, "-" for
    // a separator), a "!" before a disabled entry's id and a "*" after a
    // ticked entry's text; entries joined by "|".
    static std::string Layout(const juce::PopupMenu& menu)
    {
        std::string text;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const auto& item = it.getItem();
            if (!text.empty())
                text += "|";
            if (item.isSeparator) {
                text += "-";
                continue;
            }
            text += (item.isEnabled ? "" : "!") + (item.subMenu ? std::string() : std::to_string(item.itemID) + " ") +
                    item.text.toStdString() + (item.isTicked ? "*" : "") + (item.subMenu ? ">" : "");
        }
        return text;
    }
    static const juce::PopupMenu::Item* Find(const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }
    STNRCommandController& Commands() { return *m_pView->GetProjectController().GetTNRCommandController(); }
    int Steps() { return UndoSteps(m_pView->GetProjectController()); }
    void Deliver() { SBroadcast::Get()->BroadcastAllWaiting(); }
    // A cue from 2 s to 32 s on a track of its own, selected alone.
    SSeqElementVantrel* PlaceCue()
    {
        SCueInfo cue;
        FindStarterCue(u"Open Road", cue);
        if (HasFatalFailure() || !Commands().InsertCue(cue, SStretchSettings(), false, nullptr, STime(2.0), STime(30.0),
                                                       true, nullptr, SSoundFileFlags()))
            return nullptr;
        Deliver();
        return dynamic_cast<SSeqElementVantrel*>(Commands().GetFirstSelectedElement());
    }

    // The script's steps of a right click at a point of a pane of the view, once the pointer is there.
    tf::test::UiScript& RightClick(tf::test::UiScript& script, tf::test::FakeInput& input, juce::Component& pane,
                                   juce::Point<int> at)
    {
        return script
            .Then([this, &input] { return input.CanReach(m_pView->GetElementsViewport()); },
                  [this, &input, &pane, at] {
                      input.Focus(*m_Window);
                      input.MoveTo(pane, at);
                  })
            .Then([&pane, at] { return pane.getMouseXYRelative() == at; },
                  [&input] {
                      input.ButtonOf(3, true);
                      input.ButtonOf(3, false);
                  });
    }

    SJuceTimelineView* m_pView = nullptr;
};

TEST_F(TimelineMenusOnScreen, EachKindHoldsItsEntriesAndTheStatesFollowTheDocument)
{
    m_pView = OpenDocumentWithInspector();
    ASSERT_NE(m_pView, nullptr);
    STNRCommandController& commands = Commands();
    commands.DeselectSelectedTracks();
    Deliver();

    // Nothing selected: the track entries are off, Add Track on; no lock, so "Lock Track".
    EXPECT_EQ(Layout(m_pView->BuildContextMenu(0)),
              "1 Add Track|!2 Remove Track|!3 Duplicate Track|-|!4 Rename Track|!5 Solo Track|!6 Mute Track|"
              "!7 Lock Track");
    EXPECT_EQ(Layout(m_pView->BuildContextMenu(1)), "1 Add Track");
    EXPECT_EQ(Layout(m_pView->BuildContextMenu(2)), "8 Add Marker");
    EXPECT_EQ(Layout(m_pView->BuildContextMenu(3)), "!9 Remove Marker|!10 Rename Marker");
    // Clear Volume Points is offered without a selected track, the command is not.
    EXPECT_EQ(Layout(m_pView->BuildContextMenu(5)), "12 Add Volume Point|13 Clear Volume Points");
    juce::ApplicationCommandInfo clear(0x2416);
    m_pView->getCommandInfo(0x2416, clear);
    EXPECT_NE(clear.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    // No open sound files and no hit files: JUCE shows an empty submenu disabled.
    EXPECT_EQ(Layout(m_pView->BuildContextMenu(7)),
              "!18 Paste|-|12 Add Volume Point|13 Clear Volume Points|-|!Insert Open File>|!Insert Hit File>");
    for (const int32_t kind : {-1, 10, 13, 99})
        EXPECT_EQ(m_pView->BuildContextMenu(kind).getNumItems(), 0) << kind;

    // A locked, soloed track: the entries tick, Lock turns to Unlock and the
    // locked track can be neither removed nor duplicated.
    ASSERT_TRUE(commands.AddTrack());
    ASSERT_TRUE(commands.ToggleSoloSelectedTracks());
    ASSERT_TRUE(commands.ToggleLockSelectedTracks());
    Deliver();
    EXPECT_EQ(Layout(m_pView->BuildContextMenu(0)),
              "1 Add Track|!2 Remove Track|!3 Duplicate Track|-|4 Rename Track|5 Solo Track*|6 Mute Track|"
              "7 Unlock Track");
    ASSERT_TRUE(commands.ToggleLockSelectedTracks());

    // Two placeholders on one track: kind 11 and 12 layouts; Insert Hit File off.
    ASSERT_TRUE(commands.AddPlaceholder());
    m_pView->GetProjectController().GetViewController().SetPlayTime(STime(20.0), false);
    ASSERT_TRUE(commands.AddPlaceholder());
    commands.SelectAllElements(true);
    Deliver();
    ASSERT_EQ(commands.SelectedElementsNow().size(), 2u);
    EXPECT_FALSE(m_pView->CanInsertHitFile());
    const juce::PopupMenu several = m_pView->BuildContextMenu(11);
    EXPECT_EQ(several.getNumItems(), 11) << "14 entries, 3 of them separators";
    ASSERT_NE(Find(several, "Ripple Delete"), nullptr);
    EXPECT_EQ(Find(several, "Ripple Delete")->itemID, 27);
    EXPECT_EQ(Find(several, "Close Gaps")->itemID, 28);
    EXPECT_EQ(m_pView->BuildContextMenu(12).getNumItems(), 8);
    const juce::PopupMenu two = m_pView->BuildContextMenu(7);
    ASSERT_NE(Find(two, "Insert Hit File"), nullptr);
    EXPECT_FALSE(Find(two, "Insert Hit File")->isEnabled) << "two elements";

    // One placeholder (an element without a sound file): the element menu
    // with the variation submenu off and Insert Hit File off.
    commands.SelectAllElements(false);
    SSeqTrackBaseVector audio;
    m_pView->GetDocumentData().GetTracks(audio, SSeqTrackBase::kUsageAudio);
    SElementPtr placeholder;
    for (const SSeqTrackBasePtr& track : audio)
        if (auto* edit = dynamic_cast<SSeqTrackEdit*>(track.get()); edit != nullptr && !edit->GetElements().empty())
            placeholder = edit->GetElements().front();
    ASSERT_TRUE(placeholder);
    commands.SelectElementExclusive(placeholder, true);
    Deliver();
    const juce::PopupMenu one = m_pView->BuildContextMenu(9);
    EXPECT_EQ(one.getNumItems(), 16) << "24 entries, 8 of them separators";
    ASSERT_NE(Find(one, "Change Variation"), nullptr);
    EXPECT_FALSE(Find(one, "Change Variation")->isEnabled);
    EXPECT_FALSE(Find(one, "Insert Hit File")->isEnabled) << "not a hit file";
    EXPECT_TRUE(Find(one, "Delete")->isEnabled);

    // Results outside every list and the dismissed menu change nothing.
    const int steps = Steps();
    for (const int32_t result : {0, 29, 9999, 19999, 29999, 39999, 49999, 50000, -5})
        m_pView->PerformContextMenuItem(result);
    Deliver();
    EXPECT_EQ(Steps(), steps);
    // Entry 15 deletes the placeholder as one step.
    m_pView->PerformContextMenuItem(15);
    Deliver();
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(TimelineMenusOnScreen, MoodAndVariationSubmenusChangeTheCue)
{
    m_pView = OpenDocumentWithInspector();
    ASSERT_NE(m_pView, nullptr);
    STNRCommandController& commands = Commands();
    SSeqElementVantrel* placed = PlaceCue();
    ASSERT_NE(placed, nullptr);

    // The cue selected alone: the variation submenu lists its versions, the current one ticked.
    const juce::PopupMenu element = m_pView->BuildContextMenu(9);
    const juce::PopupMenu::Item* variation = Find(element, "Change Variation");
    ASSERT_NE(variation, nullptr);
    const int32_t versions = placed->GetNumOfVersions();
    ASSERT_GT(versions, 1) << "the starter cue has versions";
    EXPECT_TRUE(variation->isEnabled);
    ASSERT_NE(variation->subMenu, nullptr);
    EXPECT_EQ(variation->subMenu->getNumItems(), versions + (placed->HasCustomVariation() ? 1 : 0));
    for (juce::PopupMenu::MenuItemIterator it(*variation->subMenu); it.next();)
        EXPECT_EQ(it.getItem().isTicked, it.getItem().itemID == 40000 + placed->GetVersionIndex());
    EXPECT_TRUE(Find(element, "Show In Search")->isEnabled);
    const int32_t other = placed->GetVersionIndex() == 0 ? 1 : 0;
    int steps = Steps();
    // An index past the versions is ignored.
    m_pView->PerformContextMenuItem(40000 + versions + 1);
    Deliver();
    EXPECT_EQ(Steps(), steps);
    m_pView->PerformContextMenuItem(40000 + other);
    Deliver();
    placed = commands.GetSingleSelectedVantrelElement();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetVersionIndex(), other);
    EXPECT_EQ(Steps(), steps + 1);

    // The first mood point holds a custom mix: every mix entry, then the
    // point's own, the only one ticked.
    SMixTrack* moods = placed->GetMixTrackSPtr().get();
    ASSERT_NE(moods, nullptr);
    const SParamPtr first = moods->GetParam(0u);
    auto* point = dynamic_cast<SMixParam*>(first.get());
    ASSERT_NE(point, nullptr);
    std::vector<SLayerMix> mixes;
    ASSERT_GE(point->GetMixes(mixes), 2u);
    SLayerMix custom = mixes[1];
    custom.SetName(SString(u"My Blend"));
    ASSERT_TRUE(point->SetLayerInfo(custom, 1, true));
    ASSERT_TRUE(point->IsCustomMix());
    commands.SelectParamExclusive(first, true);
    Deliver();
    const juce::PopupMenu moodMenu = m_pView->BuildContextMenu(6);
    const juce::PopupMenu::Item* change = Find(moodMenu, "Change Mood");
    ASSERT_NE(change, nullptr);
    ASSERT_NE(change->subMenu, nullptr);
    ASSERT_EQ(m_pView->GetMoodMixes().size(), mixes.size());
    std::vector<int> ids;
    std::vector<int> ticked;
    for (juce::PopupMenu::MenuItemIterator it(*change->subMenu); it.next();) {
        ids.push_back(it.getItem().itemID);
        if (it.getItem().isTicked)
            ticked.push_back(it.getItem().itemID);
    }
    ASSERT_EQ(ids.size(), mixes.size() + 1);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], 30000 + int(i));
    EXPECT_EQ(ticked, std::vector<int>{30000 + int(mixes.size())});
    ASSERT_NE(Find(moodMenu, "Add Mood"), nullptr);
    EXPECT_EQ(Find(moodMenu, "Add Mood")->itemID, 14);
    EXPECT_EQ(Find(moodMenu, "Delete")->itemID, 15);

    // The custom entry changes nothing; a mix entry is one step.
    steps = Steps();
    m_pView->PerformContextMenuItem(30000 + int(mixes.size()));
    Deliver();
    EXPECT_EQ(Steps(), steps);
    EXPECT_TRUE(point->IsCustomMix());
    m_pView->PerformContextMenuItem(30000);
    Deliver();
    EXPECT_EQ(Steps(), steps + 1);
    const SParamPtr after = placed->GetMixTrackSPtr()->GetParam(0u);
    auto* changed = dynamic_cast<SMixParam*>(after.get());
    ASSERT_NE(changed, nullptr);
    EXPECT_FALSE(changed->IsCustomMix());
    EXPECT_EQ(changed->GetPreset(), 0u);
}

TEST_F(TimelineMenusOnScreen, RenameDialogsMakeOneStepEach)
{
    m_pView = OpenDocumentWithInspector();
    ASSERT_NE(m_pView, nullptr);
    STNRCommandController& commands = Commands();
    juce::String answer;
    juce::String shown;
    int dialogs = 0;
    SModalDialog::SetResponder([&](juce::Component& content, const juce::String&) {
        ++dialogs;
        auto* field = dynamic_cast<juce::TextEditor*>(content.findChildWithID("answer"));
        if (field == nullptr)
            return 0;
        shown = field->getText();
        field->setText(answer, false);
        return 1;
    });

    // No marker: no dialog.
    m_pView->PerformContextMenuItem(10);
    EXPECT_EQ(dialogs, 0);
    ASSERT_TRUE(commands.AddMarkerAt(STime(3.0), 0));
    Deliver();
    auto* markers = dynamic_cast<SSeqTrackEdit*>(m_pView->GetDocumentData().GetMasterMarkerTrack().get());
    ASSERT_NE(markers, nullptr);
    const SElementPtr marker = markers->GetElements().front();
    const SString before = marker->GetName(false);
    int steps = Steps();
    answer = "Door slam";
    m_pView->PerformContextMenuItem(10);
    Deliver();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(shown, before.GetJuceString());
    EXPECT_EQ(marker->GetName(false), SString(u"Door slam"));
    EXPECT_EQ(Steps(), steps + 1);

    // The selected track's name is offered and replaced.
    ASSERT_TRUE(commands.AddTrack());
    Deliver();
    SSeqTrackBaseVector selected;
    m_pView->GetDocumentData().GetTracks(selected, SSeqTrackBase::kUsageAudio, SSeqTrackBase::kSelectedTrack);
    ASSERT_EQ(selected.size(), 1u);
    const SString trackName = selected.front()->GetName();
    steps = Steps();
    answer = "Dialogue";
    m_pView->PerformContextMenuItem(4);
    Deliver();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(shown, trackName.GetJuceString());
    EXPECT_EQ(selected.front()->GetName(), SString(u"Dialogue"));
    EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(TimelineMenusOnScreen, RightClickOnTheMarkerLaneAddsAMarkerThere)
{
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    m_pView = OpenDocumentWithInspector();
    ASSERT_NE(m_pView, nullptr);
    if (SApplicationController::Get()->IsAutoSnap())
        SApplicationController::Get()->OnAutoSnap();
    SJuceTimelineViewElements& host = m_pView->GetElementsHost();
    SJuceTimelineViewElementsTitle& ruler = m_pView->GetRulerHost();
    ASSERT_TRUE(tf::test::PumpUntil([&] { return host.isShowing() && ruler.isShowing(); }));
    host.ZoomToRange(STime(0.0), STime(60.0));
    Deliver();
    SElementsMarkersItem* lane = ruler.GetView().GetMarkersItem();
    ASSERT_NE(lane, nullptr);
    const juce::Point<int> at(host.GetView().TimeToPos(STime(10.0)), lane->GetMiddle());
    const int steps = Steps();
    input.Aim(ruler);
    tf::test::UiScript script;
    RightClick(script, input, ruler, at);
    // The menu waits for its entry while the test's own loop goes on: it runs no loop of its own inside the
    // pane's timer, which would hold everything beneath that timer until the menu closed.
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && tf::test::PopupMenuShowing(); }));
    input.KeySym(0xff54); // Down: the first entry
    input.Keys("\n");
    ASSERT_TRUE(tf::test::PumpUntil([&] { return Steps() == steps + 1; }));
    Deliver();
    auto* markers = dynamic_cast<SSeqTrackEdit*>(m_pView->GetDocumentData().GetMasterMarkerTrack().get());
    ASSERT_NE(markers, nullptr);
    ASSERT_EQ(markers->GetElements().size(), 1u);
    EXPECT_NEAR(markers->GetElements().front()->GetStart().GetDoubleValue(),
                ruler.GetView().PosToTime(at.x).GetDoubleValue(), 1e-6);
    EXPECT_FALSE(tf::test::PopupMenuShowing());
}

// A right click on an empty part of a track's lane (after the cue on its track, and on the tracks without elements)
// opens the lane's menu. On an audio track its first entry that can run, Add Volume Point, chosen with the keyboard,
// is one undo step; Escape closes the menu with nothing done.
TEST_F(TimelineMenusOnScreen, RightClickOnAnEmptyPartOfATracksLaneOpensItsMenu)
{
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    m_pView = OpenDocumentWithInspector();
    ASSERT_NE(m_pView, nullptr);
    ASSERT_NE(PlaceCue(), nullptr);
    ASSERT_TRUE(Commands().AddTrack());
    Commands().SelectAllElements(false);
    Deliver();
    SJuceTimelineViewElements& host = m_pView->GetElementsHost();
    ASSERT_TRUE(tf::test::PumpUntil([&] { return host.isShowing(); }));
    host.ZoomToRange(STime(0.0), STime(60.0));
    Deliver();
    // Every track lane of the view at 45 s, and whether it is an audio track's.
    std::vector<std::pair<juce::Point<int>, bool>> points;
    STimelineViewElements& lanes = host.GetView();
    for (int32_t i = 0; i < lanes.GetNumItems(); ++i) {
        STimelineItem* item = lanes.GetItem(i);
        if (item != nullptr && item->IsShown() && (item->GetTag() == 3 || item->GetTag() == 4))
            points.push_back({{lanes.TimeToPos(STime(45.0)), item->GetMiddle()}, item->GetTag() == 4});
    }
    ASSERT_GE(points.size(), 2u) << "the cue's track and the empty ones";
    for (const auto& [at, audio] : points) {
        SCOPED_TRACE(at.y);
        const int steps = Steps();
        bool shown = false;
        input.Aim(host);
        tf::test::UiScript script;
        RightClick(script, input, host, at)
            .Then(tf::test::PopupMenuShowing,
                  [&] {
                      shown = true;
                      if (audio)
                          input.KeySym(0xff54); // Down: the first entry that can run
                  })
            .Then([] { return true; }, [&] { input.Keys(audio ? "\n" : "\x1b"); });
        const int expected = steps + (audio ? 1 : 0);
        EXPECT_TRUE(tf::test::PumpUntil([&] {
            return script.Done() && !tf::test::PopupMenuShowing() && Steps() == expected;
        })) << (shown ? "the menu's entry did not act as it should" : "no menu");
        Deliver();
    }
}

// "Remove Volume Point" is offered enabled only while a volume point is selected: a right click on an empty part of
// a lane, away from the selected point, lets the point go and offers Add Volume Point instead; with the cue and a
// volume point selected, the entry is enabled and removes that point as one step.
TEST_F(TimelineMenusOnScreen, RemoveVolumePointIsEnabledOnlyWithASelectedPoint)
{
    tf::test::FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    m_pView = OpenDocumentWithInspector();
    ASSERT_NE(m_pView, nullptr);
    SSeqElementVantrel* cue = PlaceCue();
    ASSERT_NE(cue, nullptr);
    ASSERT_TRUE(Commands().AddTrack());
    Deliver();
    SSeqTrack* empty = nullptr;
    SSeqTrackBaseVector audio;
    m_pView->GetDocumentData().GetTracks(audio, SSeqTrackBase::kUsageAudio);
    for (const SSeqTrackBasePtr& track : audio)
        if (auto* seq = dynamic_cast<SSeqTrack*>(track.get()); seq != nullptr && seq->GetElements().empty())
            empty = seq;
    ASSERT_NE(empty, nullptr);
    Commands().SelectAllElements(false);
    Commands().DeselectSelectedTracks();
    empty->SetSelected(true);
    m_pView->GetProjectController().GetViewController().SetPlayTime(STime(45.0), false);
    Deliver();
    ASSERT_TRUE(Commands().AddVolumePointAtPlayhead());
    Deliver();
    SParamTrack* volume = empty->GetVolumeTrack();
    ASSERT_NE(volume, nullptr);
    const uint32_t points = volume->GetNumParams();
    ASSERT_GE(points, 1u);
    const SParamPtr point = volume->GetParam(points - 1);
    Commands().SelectParamOnly(point, true);
    Deliver();
    ASSERT_TRUE(m_pView->GetDocumentData().HasSelectedVolumes());

    // A real right click on the empty lane at 20 s, where no point lies.
    SJuceTimelineViewElements& host = m_pView->GetElementsHost();
    ASSERT_TRUE(tf::test::PumpUntil([&] { return host.isShowing(); }));
    host.ZoomToRange(STime(0.0), STime(60.0));
    Deliver();
    STimelineViewElements& lanes = host.GetView();
    const STimelineItem* lane = nullptr;
    for (int32_t i = 0; i < lanes.GetNumItems() && lane == nullptr; ++i)
        if (auto* item = dynamic_cast<const STrackItem*>(lanes.GetItem(i)); item != nullptr && item->IsShown())
            if (item->GetHeader() != nullptr && item->GetHeader()->GetTrack().get() == empty)
                lane = item;
    ASSERT_NE(lane, nullptr);
    const juce::Point<int> at(lanes.TimeToPos(STime(20.0)), lane->GetMiddle());
    input.Aim(host);
    tf::test::UiScript script;
    std::string shown;
    RightClick(script, input, host, at).Then(tf::test::PopupMenuShowing, [&] {
        shown = Layout(m_pView->BuildContextMenu(lanes.GetMenuKindAt(SPoint(at.x, at.y))));
        input.Keys("\x1b");
    });
    ASSERT_TRUE(tf::test::PumpUntil([&] { return script.Done() && !tf::test::PopupMenuShowing(); }));
    Deliver();
    EXPECT_EQ(shown, "!18 Paste|-|12 Add Volume Point|13 Clear Volume Points|-|Insert Open File>|!Insert Hit File>");
    EXPECT_FALSE(m_pView->GetDocumentData().HasSelectedVolumes());
    EXPECT_EQ(volume->GetNumParams(), points) << "the point stays";

    // The cue and the point selected (a press on a point keeps the selected cue): the entry is enabled and
    // removes the point as one step.
    auto* cueTrack = dynamic_cast<SSeqTrackEdit*>(cue->GetTrack());
    ASSERT_NE(cueTrack, nullptr);
    Commands().SelectElementExclusive(cueTrack->GetElements().front(), true);
    volume->SetOnlyParamSelected(point);
    Deliver();
    ASSERT_EQ(m_pView->GetDocumentData().GetNumSelectedElements(), 1u);
    ASSERT_TRUE(m_pView->GetDocumentData().HasSelectedVolumes());
    EXPECT_EQ(Layout(m_pView->BuildContextMenu(8)),
              "!18 Paste|-|11 Remove Volume Point|13 Clear Volume Points|-|Insert Open File>|!Insert Hit File>");
    const int steps = Steps();
    m_pView->PerformContextMenuItem(11);
    Deliver();
    EXPECT_EQ(volume->GetNumParams(), points - 1);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_FALSE(Find(m_pView->BuildContextMenu(8), "Remove Volume Point")->isEnabled) << "none left selected";
}

} // namespace
