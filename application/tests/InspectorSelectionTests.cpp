// The inspector's timeline page on real documents: which information page
// the selection chooses, the summary's lists and the property strip's and the
// file page's edits, each checked against the document's undo stack (one
// named step per change, none for a value that did not change).
#include "EditCommandsSupport.h"

#include "SInspectorComponent.h"
#include "SSeqElementFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

using tf::test::EditCommandsFixture;

// Counts how often the watched component is shown or hidden.
struct InspectorVisibilityCounter : juce::ComponentListener {
    void componentVisibilityChanged(juce::Component&) override { ++changes; }
    int changes = 0;
};

// Tests drive the page in two ways. Update hands it the document directly, while MakeCurrent makes
// the document the active project, after which the page has to react to changes by itself.
class InspectorSelectionTest : public EditCommandsFixture {
protected:
    void SetUp() override
    {
        // Creates JUCE's message manager on this thread if there is none yet, which has to happen
        // before the first component is built.
        juce::MessageManager::getInstance();
        EditCommandsFixture::SetUp();
        m_pPage = std::make_unique<SInspectorTimelineComponent>();
        m_pPage->setSize(400, 300);
    }
    void TearDown() override
    {
        // The page may still refer to the document and its elements, so it is destroyed before the
        // base fixture releases them.
        m_pPage.reset();
        EditCommandsFixture::TearDown();
    }
    // The current document, as the application's switch makes it.
    void MakeCurrent()
    {
        // Ticks on both sides of the switch keep changes left over from the test's setup apart
        // from those the switch itself causes.
        Tick();
        SApplicationController::Get()->SetActiveProject(m_pDoc.get());
        Tick();
    }
    void Update()
    {
        Tick();
        m_pPage->UpdateSelection(m_pDoc.get());
    }
    SSelectionInfoPropDlg& Strip() { return m_pPage->GetPropertyStrip(); }
    static bool Editable(const juce::Label& label) { return label.isEditableOnSingleClick(); }

    std::unique_ptr<SInspectorTimelineComponent> m_pPage;
};

TEST_F(InspectorSelectionTest, PageFollowsTheKindOfSelection)
{
    // The capital S is the text of a page that has never been updated. After Update the title
    // reads "No selection", so the two spellings tell an untouched page from a refreshed one.
    EXPECT_EQ(m_pPage->GetSummaryPage().GetTitleLabel().getText(), "No Selection");
    // Pages are checked by number throughout these tests: 1 is the summary, 2 the page returned by
    // GetVantrelPage and 3 the file page.
    EXPECT_EQ(m_pPage->GetShownPage(), 1);

    const auto track = AddTrack("A");
    const SElementPtr element = AddElement(*track, 0.0, 5.0);
    Update();
    EXPECT_EQ(m_pPage->GetSummaryPage().GetTitleLabel().getText(), "No selection");
    EXPECT_EQ(Strip().GetLengthField().GetTime(), STime(5.0)) << "no selection: the project's end";

    // An element beside two markers: the element's page; the markers are ignored.
    SelectOnly({element});
    // SetSelected adds to the selection, unlike SelectOnly, so the element and both markers are
    // selected together when the page chooses.
    AddMarker(1.0)->SetSelected(true);
    AddMarker(2.0)->SetSelected(true);
    Update();
    EXPECT_EQ(m_pPage->GetShownPage(), 2);
    EXPECT_TRUE(m_pPage->GetVantrelPage().isVisible());
    EXPECT_EQ(m_pPage->GetVantrelPage().GetElement(), element.get());
    EXPECT_TRUE(m_pPage->GetVantrelPage().GetSelectMusicButton().isVisible()) << "a placeholder offers only that";
    EXPECT_FALSE(m_pPage->GetVantrelPage().GetVariationChoice().isVisible());
    EXPECT_FALSE(m_pPage->GetVantrelPage().GetMoodChoice().isVisible());
    EXPECT_FALSE(m_pPage->GetVantrelPage().GetTimingControlBox().isVisible());
    EXPECT_EQ(Strip().GetElement(), element);
}

TEST_F(InspectorSelectionTest, FollowsOnlyTheCurrentDocumentAndEmptiesOnAnyClose)
{
    const SElementPtr element = AddElement(*AddTrack("A"), 0.0, 5.0);
    // Selected before the document becomes current, so page 2 below must come from the switch and
    // not from a later selection change.
    SelectOnly({element});
    MakeCurrent();
    EXPECT_EQ(m_pPage->GetCurrentDocument(), m_pDoc.get());
    EXPECT_EQ(m_pPage->GetShownPage(), 2);

    // Another document's change is not this page's.
    m_pPage->UpdateSelection(nullptr);
    if (auto* markers = dynamic_cast<SSeqTrackEdit*>(m_pKeeperData->GetMasterMarkerTrack().get()))
        markers->CreateElement(SElementBase::kMarkerElement, STime(1.0));
    Tick();
    // The null update above forced the empty summary while the element stayed selected. Had the
    // page reacted to the other document's marker, it would have found that element and returned
    // to page 2.
    EXPECT_EQ(m_pPage->GetShownPage(), 1);
    EXPECT_EQ(m_pPage->GetSummaryPage().GetTitleLabel().getText(), "No selection");

    // Renaming does not touch the selection. A change of any such kind in the current document
    // makes the page read the selection again, and the element is still in it.
    element->SetName(SString(u"Renamed"));
    Tick();
    EXPECT_EQ(m_pPage->GetShownPage(), 2);

    // Closing a background document (as its view announces it) empties the
    // page; the next change rebuilds it.
    SBroadcast::Get()->Broadcast(kMsgDocumentClosed, false, m_pKeeper.get(), nullptr, nullptr);
    // The message carries the keeper's address, so it is sent while the keeper still exists, and
    // only then are the controller and its data released.
    m_pKeeper.reset();
    m_pKeeperData.reset();
    Tick();
    // The page is empty although the current document still has its element selected, since
    // nothing in that document has changed since the close.
    EXPECT_EQ(m_pPage->GetShownPage(), 1);
    EXPECT_EQ(Strip().GetElement(), nullptr);
    element->SetName(SString(u"Again"));
    Tick();
    EXPECT_EQ(m_pPage->GetShownPage(), 2);
}

TEST_F(InspectorSelectionTest, SameElementAgainRebuildsWithoutHidingThePage)
{
    const SElementPtr element = AddElement(*AddTrack("A"), 0.0, 5.0);
    SelectOnly({element});
    Update();
    // Attached after the first Update, so the page's initial appearance is not counted. Hiding and
    // showing it again during the second Update would give 2.
    InspectorVisibilityCounter counter;
    m_pPage->GetVantrelPage().addComponentListener(&counter);
    Update();
    // The counter is a local and the page lives until TearDown, so the listener has to be removed
    // before the counter goes out of scope.
    m_pPage->GetVantrelPage().removeComponentListener(&counter);
    EXPECT_EQ(counter.changes, 0);
    EXPECT_TRUE(m_pPage->GetVantrelPage().isVisible());
}

TEST_F(InspectorSelectionTest, SummaryListsAsManyNamesAsLinesFit)
{
    const auto track = AddTrack("A");
    SElementVector blocks;
    for (int i = 0; i < 25; ++i) {
        // One-second blocks starting every two seconds, so none overlap: block 1 is at 0 s and
        // block 25 at 48 s.
        blocks.push_back(AddElement(*track, i * 2.0, 1.0));
        blocks.back()->SetName(SString::FromUTF8("Block " + std::to_string(i + 1)));
    }
    SSelectionInfoGenericDlg& summary = m_pPage->GetSummaryPage();
    struct Case {
        int labelHeight;
        int names;
        bool dots;
    };
    // The expected counts follow from 18 pixels per line: 180 / 18 gives 10 names, 17 is too low
    // for one line and gives none, and 540 / 18 = 30 lines hold all 25, so the dots disappear.
    for (const Case& c : {Case{180, 10, true}, Case{17, 0, true}, Case{18 * 30, 25, false}}) {
        // The page needs 33 pixels beyond the label's height, so 213 gives a label of 180.
        summary.setSize(400, c.labelHeight + 33);
        summary.ShowElementList(blocks, m_pDoc.get());
        const juce::String text = summary.GetInfoLabel().getText();
        EXPECT_EQ(summary.GetTitleLabel().getText(), "25 blocks in selection");
        EXPECT_EQ(text.contains(". . . ."), c.dots) << c.labelHeight;
        // Each name ends with a newline, so splitting leaves one extra piece: the dots, or the
        // empty rest after the last name. Ten names and the dots make 11 pieces, and 11 - 1 = 10.
        EXPECT_EQ(juce::StringArray::fromTokens(text, "\n", "").size() - 1, c.names) << c.labelHeight;
        EXPECT_EQ(text.startsWith("Block 1\n"), c.names > 0) << c.labelHeight;
        EXPECT_FALSE(summary.GetInfoLabel().isEditableOnSingleClick());
    }

    // Markers in list order 10, 4, 20 s: start the first's, length the last's minus the first's.
    summary.setSize(400, 213);
    summary.ShowElementList({AddMarker(10.0), AddMarker(4.0), AddMarker(20.0)}, m_pDoc.get());
    EXPECT_EQ(summary.GetTitleLabel().getText(), "3 markers in selection");
    EXPECT_TRUE(summary.GetInfoLabel().getText().startsWith("(Unnamed Marker)\n"));
    EXPECT_EQ(Strip().GetStartField().GetTime(), STime(10.0));
    // 20 - 10 = 10. The marker at 4 s plays no part; sorting the list by time would show a start
    // of 4 s and a length of 16 s instead.
    EXPECT_EQ(Strip().GetLengthField().GetTime(), STime(10.0));
    EXPECT_FALSE(Editable(Strip().GetStartField()));
    EXPECT_FALSE(Editable(Strip().GetLengthField()));
}

TEST_F(InspectorSelectionTest, SingleMarkerIsRenamedInPlaceExceptToThePlaceholderName)
{
    AddElement(*AddTrack("A"), 0.0, 30.0);
    const SElementPtr marker = AddMarker(12.0);
    marker->SetName(SString(u"Hit"));
    marker->SetSelected(true);
    Update();
    SSelectionInfoGenericDlg& summary = m_pPage->GetSummaryPage();
    ASSERT_EQ(m_pPage->GetShownPage(), 1);
    EXPECT_EQ(summary.GetTitleLabel().getText(), "Marker Name:");
    EXPECT_TRUE(summary.GetInfoLabel().isEditableOnSingleClick());
    // The strip: start editable, length read-only, no fades.
    EXPECT_TRUE(Editable(Strip().GetStartField()));
    EXPECT_FALSE(Editable(Strip().GetLengthField()));
    EXPECT_FALSE(Strip().AreFadesShown());

    const int before = Steps();
    // This text is what the page displays for a marker without a name, so entering it must not
    // store it as a real name. The synchronous notification runs the label's listeners before the
    // steps are counted.
    summary.GetInfoLabel().setText("(Unnamed Marker)", juce::sendNotificationSync);
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(marker->GetName(false), SString(u"Hit"));

    summary.GetInfoLabel().setText("Door", juce::sendNotificationSync);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_MARKER_RENAME"));
}

TEST_F(InspectorSelectionTest, StripEditsAreOneStepAndUnchangedValuesNone)
{
    SSoundFile* wav = Wav("strip.wav", 20.0);
    ASSERT_NE(wav, nullptr);
    const auto track = AddTrack("A");
    const SElementPtr file = AddFile(*track, wav, 2.0);
    ASSERT_TRUE(file);
    SelectOnly({file});
    Update();
    ASSERT_EQ(m_pPage->GetShownPage(), 3);
    ASSERT_TRUE(Strip().AreFadesShown());

    const int before = Steps();
    // Calls the strip's edit handler directly with the start the block already has, as if the user
    // had confirmed the field untouched.
    Strip().OnTimeLabelEdited(&Strip().GetStartField(), STime(2.0));
    EXPECT_EQ(Steps(), before) << "the same start";

    // Dragging changes only the field; the release makes one step.
    juce::Slider& fade = Strip().GetFadeInSlider();
    fade.setValue(1.5, juce::sendNotificationSync);
    EXPECT_EQ(Strip().GetFadeInField().GetTime(), STime(1.5));
    EXPECT_EQ(Steps(), before);
    // The edit is made here and not in setValue. It is called by hand because no mouse drag takes
    // place, and it yields one step however often the value moved before.
    Strip().sliderDragEnded(&fade);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_FADE"));
    EXPECT_EQ(file->GetLeftFadeLength(), STime(1.5));
}

TEST_F(InspectorSelectionTest, LengthFieldStopsAtTheProjectAndElementLimits)
{
    const auto track = AddTrack("A");
    // The limit is the smaller of two. From 40000 s, 3200 s remain until the project limit at
    // 43200 s. From 1000 s, 42200 s would remain, so the element's own limit of 14400 s applies.
    // The 20000 s typed below exceeds both.
    struct Case {
        double start;
        double limit;
    };
    // Both elements share the track. The second can grow only to 1000 + 14400 = 15400 s, well
    // short of the first at 40000 s, so a neighbour never decides the result.
    for (const Case& c : {Case{40000.0, 3200.0}, Case{1000.0, 14400.0}}) {
        const SElementPtr element = AddElement(*track, c.start, 10.0);
        SelectOnly({element});
        Update();
        STimeLabel& length = Strip().GetLengthField();
        // Set without notification, so this text alone starts no edit. The edit comes from the
        // editor opened next.
        length.setText("99:00:00", juce::dontSendNotification);
        length.showEditor();
        if (auto* editor = length.getCurrentTextEditor())
            editor->setText(
                STimeParser::GetString(STime(20000.0), STimeParser::kFramesDefault, true, false).GetJuceString(),
                false);
        // Passing false keeps the editor's contents, so closing it commits the typed time as
        // pressing Return would.
        length.hideEditor(false);
        Tick();
        EXPECT_NEAR(element->GetLength().GetDoubleValue(), c.limit, 0.01) << c.start;
    }
}

TEST_F(InspectorSelectionTest, FilePageFollowsTheTrimFlags)
{
    SSoundFile* wav = Wav("file.wav", 20.0);
    ASSERT_NE(wav, nullptr);
    const SElementPtr element = AddFile(*AddTrack("A"), wav, 0.0);
    ASSERT_TRUE(element);
    element->SetFlags(0x10); // trimmed at the start only
    SelectOnly({element});
    Update();
    SSelectionInfoFileBlockDlg& page = m_pPage->GetFilePage();
    ASSERT_EQ(m_pPage->GetShownPage(), 3);
    EXPECT_TRUE(page.GetBeginningBox().getToggleState());
    EXPECT_FALSE(page.GetEndingBox().getToggleState());
    EXPECT_TRUE(page.GetClipStartField().isEditableOnSingleClick());
    EXPECT_FALSE(page.GetClipEndField().isEditableOnSingleClick());
    // The crossfade controls depend on the trim at the end, not the one at the start. They stay
    // disabled until the ending box is ticked below.
    EXPECT_FALSE(page.GetCrossfadePointSlider().isEnabled());
    EXPECT_FALSE(page.GetCrossfadeLengthSlider().isEnabled());

    const int before = Steps();
    const STime clipStart = static_cast<SSeqElementFile&>(*element).GetClipStart();
    page.OnTimeLabelEdited(&page.GetClipStartField(), clipStart);
    EXPECT_EQ(Steps(), before) << "the same clip start";

    page.GetEndingBox().triggerClick();
    // triggerClick only posts a message, so the loop has to run before the click takes effect and
    // its step can be counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_BLOCK_SETTINGS"));
    Tick();
    // Shows the same element again so the page reads its changed flags and enables the controls
    // tied to the end trim.
    Update();
    EXPECT_TRUE(page.GetCrossfadePointSlider().isEnabled());
    EXPECT_TRUE(page.GetClipEndField().isEditableOnSingleClick());
}

} // namespace
