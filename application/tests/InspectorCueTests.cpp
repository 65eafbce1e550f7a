// The inspector's pages on cues of the starter library: the vantrel element
// page (versions with the custom one, moods, timing control and protect, each
// checked against the document's undo stack), the store page (notes saved
// back to the library, licence text and link, which opens through the
// program's one opener) and the bin page, and the panel's page switching.
#include "../../interface/tests/TempestoTestSupport.h"

#include "FakeOpener.h"
#include "GuiTestSupport.h"
#include "SCueBlockingInfo.h"
#include "SDocumentData.h"
#include "SInspectorComponent.h"
#include "SLayerMixTable.h"
#include "SMixParam.h"
#include "SMixTrack.h"
#include "SSelectionInfoMixElementDlg.h"
#include "SSeqElementVantrel.h"
#include "SSoundFile.h"
#include "SStretchSettings.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "STimeParser.h"
#include "SUndoManager.h"
#include "SoundFileSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A library record changed as records from outside the library come: without
// an id, or with a licence code the library does not know.
struct InspectorCueRecord : SCueInfo {
    using SCueInfo::SetID;
    using SCueInfo::SetLicenseCodeNoDBUpdate;
};

// Fixture holding a project controller over its own document data and an inspector panel. Tests
// place a cue in the document, hand it to a page, work the page's controls in code, then compare
// the cue and the undo stack with what the page should have done.
class InspectorCueTest : public tf::test::TempestoFixture {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base set-up only returns from that function, so it is checked
        // here before the document and the panel are built on a half-made fixture.
        tf::test::TempestoFixture::SetUp();
        if (HasFatalFailure())
            return;
        SUserPrefs::Get()->SetAutoAudition(false);
        // The controller is given a bare pointer to the data, so the data must exist first and
        // outlive it. The member order and TearDown follow the same rule.
        m_pData = std::make_unique<SDocumentData>();
        m_pDoc = std::make_unique<STNRProjectController>(m_pData.get());
        m_pDoc->Initialize();
        Doc().SetMessageReporter(&m_Messages);
        m_pPanel = std::make_unique<SInspectorComponent>();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of building: the panel's pages were handed the
        // controller, and the controller the data. This also runs after a SetUp that returned
        // early; resetting an empty pointer does nothing.
        m_pPanel.reset();
        m_pDoc.reset();
        m_pData.reset();
        tf::test::TempestoFixture::TearDown();
    }

    STNRCommandController& Doc() { return *m_pDoc->GetTNRCommandController(); }
    // Number of steps on the undo stack. Placing a cue may already have put steps there, so tests
    // note the count first and check the difference, not a fixed number.
    int Steps() { return m_pDoc->GetUndoController().GetUndoManager().GetStackSize(SUndoManager::kUndoStack); }
    SString TopStep()
    {
        SString text;
        m_pDoc->GetUndoController().GetUndoLabel(text);
        return text;
    }
    // The label the undo stack should show for a step. The name comes from the controller by its
    // key, so a test pins down which step was made and not the wording of its name.
    SString StepLabel(const char* key) { return SString(u"Undo ") + Doc().GetStepName(key); }
    SSelectionInfoVantrelBlockDlg& Page() { return m_pPanel->GetTimelinePage()->GetVantrelPage(); }
    SInspectorStoreComponent& Store() { return *m_pPanel->GetStorePage(); }

    // The cue fitted to the length at the time on a new track, as the tree holds it now.
    SSeqElementVantrel* Place(const char* name, double at, double length)
    {
        // The new element is found through the selection, so this relies on the insertion leaving
        // the cue selected. Null comes back when the insertion fails, when nothing is selected or
        // when the first selected element is of another type; callers must check before use.
        SCueInfo cue = Cue(name);
        if (!Doc().InsertCue(cue, SStretchSettings(), false, nullptr, STime(at), STime(length), true, nullptr,
                             SSoundFileFlags()))
            return nullptr;
        SBroadcast::Get()->BroadcastAllWaiting();
        SElementBase* first = Doc().GetFirstSelectedElement();
        return first != nullptr ? dynamic_cast<SSeqElementVantrel*>(first) : nullptr;
    }
    // Fills the element page directly instead of through a selection change. Waiting broadcasts go
    // out first, so that notices of earlier edits do not arrive after the page has been filled.
    // Call it again after an edit to see the page's new state.
    void Show(SSeqElementVantrel* element)
    {
        SBroadcast::Get()->BroadcastAllWaiting();
        Page().SetElement(element, m_pDoc.get());
    }
    static std::vector<std::string> Items(const juce::ComboBox& box)
    {
        std::vector<std::string> items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.push_back(box.getItemText(i).toStdString() + "#" + std::to_string(box.getItemId(i)));
        return items;
    }

    std::unique_ptr<SDocumentData> m_pData;
    std::unique_ptr<STNRProjectController> m_pDoc;
    std::unique_ptr<SInspectorComponent> m_pPanel;
};

TEST_F(InspectorCueTest, VariationsListTheVersionsAndTheCustomOne)
{
    // Twenty seconds is the length the cue is fitted to. The test needs a cue with at least two
    // versions, since it later switches from one to another.
    SSeqElementVantrel* cue = Place("Open Road", 0.0, 20.0);
    ASSERT_NE(cue, nullptr);
    const int versions = cue->GetNumOfVersions();
    ASSERT_GT(versions, 1);
    // Timing control on and another section chosen: the custom variation.
    Doc().SetCustomizedOnElement(*cue, true);
    Show(cue);
    juce::ComboBox& sections = Page().GetSectionChoice();
    ASSERT_GT(sections.getNumItems(), 1);
    // Choosing the id already selected would send no notification, so the other one of 1 and 2 is
    // taken: 2 gives 1, anything else gives 2. The synchronous notification means the step is
    // already on the stack when the next line reads its label.
    sections.setSelectedId(sections.getSelectedId() == 2 ? 1 : 2, juce::sendNotificationSync);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_SECTION_CHANGE"));
    ASSERT_TRUE(cue->HasCustomVariation());
    const int steps = Steps();
    // The page is filled a second time because the custom variation came into being after the
    // first filling. The count taken just before shows that setting the controls from the cue is
    // not mistaken for a user's choice.
    Show(cue);
    EXPECT_EQ(Steps(), steps) << "filling the page issues nothing";
    EXPECT_EQ(Page().GetCueNameLabel().getText(), cue->GetSourceFile()->GetDisplayName().GetJuceString());
    juce::ComboBox& variation = Page().GetVariationChoice();
    ASSERT_EQ(variation.getNumItems(), versions + 1);
    SString custom;
    ASSERT_TRUE(cue->GetCustomVariationInfo(custom));
    EXPECT_EQ(variation.getItemText(versions), custom.GetJuceString());
    // Item ids are the index plus one, because a combo box keeps 0 for "nothing selected". With
    // three versions the custom entry has index 3 and id 4.
    EXPECT_EQ(variation.getItemId(versions), versions + 1);
    for (int i = 0; i < versions; ++i)
        EXPECT_EQ(variation.getItemText(i), cue->GetNthVersionName(i).GetJuceString()) << i;
    EXPECT_EQ(variation.getSelectedId(), cue->GetVersionIndex() + 1);
    EXPECT_FALSE(Page().GetSelectMusicButton().isVisible());

    // Picks an id that differs from the current one, so that a change is really sent. Version
    // index 1 is shown as id 2, so id 1 is chosen; for any other index id 2 is, which exists
    // because there are at least two versions.
    const int other = cue->GetVersionIndex() == 1 ? 1 : 2;
    variation.setSelectedId(other, juce::sendNotificationSync);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_BLOCK_SETTINGS"));
}

TEST_F(InspectorCueTest, TimingControlAndProtectMakeNoStep)
{
    // Both boxes change the cue at once but leave the undo stack alone, which the count at the end
    // confirms for the two clicks together.
    SSeqElementVantrel* cue = Place("Open Road", 0.0, 20.0);
    ASSERT_NE(cue, nullptr);
    Show(cue);
    ASSERT_TRUE(Page().GetTimingControlBox().isVisible());
    const bool was = cue->IsTimingControlEnabled();
    EXPECT_EQ(Page().GetTimingControlBox().getToggleState(), was);
    EXPECT_EQ(Page().GetProtectBox().isEnabled(), was);
    const int steps = Steps();

    Page().GetTimingControlBox().setToggleState(!was, juce::sendNotificationSync);
    EXPECT_EQ(cue->IsTimingControlEnabled(), !was);
    Show(cue);
    // Protect can be used only while timing control is on. It was compared with the old state
    // above and must be enabled after the switch, so the test counts on the cue starting with
    // timing control off.
    ASSERT_TRUE(Page().GetProtectBox().isEnabled());
    EXPECT_GT(Page().GetSectionChoice().getNumItems(), 0) << "the focused slot's sections";
    const bool locked = cue->IsSectionLockOn();
    Page().GetProtectBox().setToggleState(!locked, juce::sendNotificationSync);
    EXPECT_EQ(cue->IsSectionLockOn(), !locked);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(InspectorCueTest, SeveralMoodPointsShowOneEntryAndAMixChoiceResetsThem)
{
    SSeqElementVantrel* cue = Place("Open Road", 0.0, 20.0);
    ASSERT_NE(cue, nullptr);
    SMixTrack* mixes = cue->GetMixTrackSPtr().get();
    ASSERT_NE(mixes, nullptr);
    // Two points besides the one the track starts with make three, which brings the cue into the
    // state of having several moods. The step count is taken only after this, so the preparation
    // does not matter to it.
    ASSERT_TRUE(mixes->AddParam(STime(5.0), 1, true));
    ASSERT_TRUE(mixes->AddParam(STime(10.0), 2, true));
    ASSERT_EQ(mixes->GetNumParams(), 3u);
    std::vector<SLayerMix> layerMixes;
    dynamic_cast<SMixParam&>(*mixes->GetParam(0)).GetMixes(layerMixes);
    const int m = int(layerMixes.size());
    ASSERT_GT(m, 1);
    const int steps = Steps();
    Show(cue);

    juce::ComboBox& mood = Page().GetMoodChoice();
    ASSERT_TRUE(mood.isVisible());
    // The cue's m mixes have the ids 1 to m, and the entry for several moods follows with m + 1.
    // With four mixes that is a fifth entry with id 5.
    ASSERT_EQ(mood.getNumItems(), m + 1);
    EXPECT_EQ(mood.getItemText(m), "Multiple Moods");
    EXPECT_EQ(mood.getSelectedId(), m + 1);
    EXPECT_EQ(Page().GetSeveralMoodsId(), m + 1);

    // The entry shown again changes nothing.
    Page().comboBoxChanged(&mood);
    EXPECT_EQ(Steps(), steps);

    // Id 2 stands for mix number 1, as the preset checked below shows. One choice replaces the
    // three points by a single one, makes one step and gives one warning.
    mood.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_MIX_CHANGE"));
    EXPECT_EQ(m_Messages.keys.size(), 1u);
    // Only the first 20 characters are compared, the length of the expected key, so whatever the
    // reporter appends does not matter. The test for an empty list is needed because the failed
    // count above would not stop the test before front() is called.
    EXPECT_EQ(m_Messages.keys.empty() ? std::string() : m_Messages.keys.front().substr(0, 20), "WARN_MIX_TRACK_RESET");
    EXPECT_EQ(Page().GetSeveralMoodsId(), -1);
    SBroadcast::Get()->BroadcastAllWaiting();
    // The track is fetched from the cue again: the bare pointer from before the choice would not
    // keep the old track alive if the cue had been given another.
    const SMixTrack& after = *cue->GetMixTrackSPtr();
    ASSERT_EQ(after.GetNumParams(), 1u);
    EXPECT_EQ(dynamic_cast<const SMixParam&>(*after.GetParam(0)).GetPreset(), 1u);

    // The mood now selected, chosen again: no step, no warning.
    Show(cue);
    EXPECT_EQ(mood.getNumItems(), m);
    EXPECT_EQ(mood.getSelectedId(), 2);
    Page().comboBoxChanged(&mood);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(m_Messages.keys.size(), 1u);
}

// Three ways of leaving the notes must each store them with the cue that was shown when they were
// typed, even when the page is already being given another cue.
TEST_F(InspectorCueTest, StorePageSavesNotesOfTheCueItWasShowing)
{
    SInspectorStoreComponent& store = Store();
    juce::TextEditor& notes = store.GetInfoDisplay().GetNotesEditor();
    struct Case {
        const char* what;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"another cue is set", [&] { store.SetCue(Cue("Slow Tide")); }},
        {"Return is pressed", [&] { notes.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); }},
        {"the editor loses the focus", [&] { store.GetInfoDisplay().textEditorFocusLost(notes); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each round types a new text, "Notes 1" to "Notes 3", and checks that it is not there
        // yet. A note left by an earlier round therefore cannot pass for a successful save.
        store.SetCue(Cue("Open Road"));
        const juce::String typed = "Notes " + juce::String(++n);
        EXPECT_NE(notes.getText(), typed) << c.what;
        notes.setText(typed, true);
        // The editor tells its listeners from the message loop.
        EXPECT_TRUE(tf::test::PumpUntil([&] { return store.GetInfoDisplay().HasChangedNotes(); })) << c.what;
        c.leave();
        // The changed mark going away is the sign that the notes were dealt with. The cue is then
        // read from the library anew, so the check does not look at the page's own copy.
        EXPECT_TRUE(tf::test::PumpUntil([&] { return !store.GetInfoDisplay().HasChangedNotes(); })) << c.what;
        EXPECT_EQ(Cue("Open Road").GetUserNotes().GetJuceString(), typed) << c.what;
    }
    store.SetCue(Cue("Open Road"));
    EXPECT_EQ(notes.getText(), "Notes 3") << "the library's notes come back";

    // The same cue without a library id: its lines, nothing else, and nothing stored.
    InspectorCueRecord unknown;
    // Assigns only the SCueInfo part. The derived struct adds no data, it merely makes two setters
    // public, so the record is a full copy whose id can then be taken away.
    static_cast<SCueInfo&>(unknown) = Cue("Open Road");
    unknown.SetID(0);
    store.SetCue(unknown);
    EXPECT_TRUE(notes.getText().isEmpty());
    EXPECT_TRUE(store.GetLyricsText().IsEmpty());
    EXPECT_TRUE(store.GetLicenseText().IsEmpty());
    EXPECT_TRUE(store.GetLicenseLink().IsEmpty());
    EXPECT_FALSE(store.GetInfoDisplay().GetInfoText().GetTotalHeight() <= 0);
    notes.setText("Lost", true);
    EXPECT_TRUE(tf::test::PumpUntil([&] { return store.GetInfoDisplay().HasChangedNotes(); }));
    // Setting another cue is the same way of leaving that saved notes in the first case. Without
    // an id there is no record to write to, and the cue the copy was made from must keep "Notes
    // 3".
    store.SetCue(Cue("Slow Tide"));
    EXPECT_EQ(Cue("Open Road").GetUserNotes().GetJuceString(), "Notes 3");
}

TEST_F(InspectorCueTest, LicenseTabFallsBackToTheLibraryTextAndGeneralPage)
{
    SInspectorStoreComponent& store = Store();
    // The library's own agreement and link, where it has them.
    const SCueInfo known = Cue("Open Road");
    ASSERT_FALSE(known.GetLicenseAgreement().IsEmpty());
    store.SetCue(known);
    EXPECT_EQ(store.GetLicenseText(), known.GetLicenseAgreement());

    InspectorCueRecord cue;
    static_cast<SCueInfo&>(cue) = Cue("Open Road");
    // The unknown code leaves the cue owned but without agreement and link. The three assertions
    // make sure of that, so the texts checked afterwards can come only from the library's
    // fallbacks.
    cue.SetLicenseCodeNoDBUpdate(SString(u"UNKNOWN-CODE"));
    ASSERT_TRUE(cue.IsOwned());
    ASSERT_TRUE(cue.GetLicenseAgreement().IsEmpty());
    ASSERT_TRUE(cue.GetLicenseLink().IsEmpty());
    store.SetCue(cue);
    const SString general = SLibraryMgr::Get()->GetLicenseLinkError();
    EXPECT_EQ(store.GetLicenseText(), SLibraryMgr::Get()->GetLicenseAgreementError());
    EXPECT_FALSE(store.GetLicenseText().IsEmpty());
    EXPECT_EQ(store.GetLicenseLink(), general);

    // Whatever the library data hold, a click opens only a web page.
    struct Case {
        // The link as the library data would give it, and the address that must reach the opener
        // after a click.
        const char16_t* link;
        SString opened;
    };
    const Case cases[] = {
        {u"file:///etc/passwd", general},
        {u"javascript:alert(1)", general},
        {u"https://example.invalid/licence", SString(u"https://example.invalid/licence")},
    };
    SInspectorStoreComponent::SLicenseLink& button = store.GetLicenseDisplay().m_Link;
    for (const Case& c : cases) {
        SCOPED_TRACE(SString(c.link).ToUTF8());
        // A new opener for each round, so that the arguments read below belong to this round's
        // click.
        tf::test::FakeOpener opener;
        // The choice is made before the link reaches the button: an https address goes through
        // unchanged, while the file and javascript ones are replaced by the general licence page.
        store.GetLicenseDisplay().SetLink(SInspectorStoreComponent::SafeLicenseLink(SString(c.link)));
        button.triggerClick();
        // triggerClick only posts a message, so the click happens once the message loop runs. A
        // last opened address that is not empty is the sign that it has.
        ASSERT_TRUE(tf::test::PumpUntil([&] { return !button.GetLastOpened().IsEmpty(); }));
        EXPECT_EQ(button.GetLastOpened(), c.opened);
        EXPECT_TRUE(button.LastOpenSucceeded());
        EXPECT_EQ(opener.WaitForArguments(), std::vector<std::string>({c.opened.ToUTF8()}));
        // The next round waits for any address that is not empty, so one left over from this round
        // would end that wait before its click had run. An empty link is clicked here and the loop
        // is run briefly to deliver that click.
        store.GetLicenseDisplay().SetLink(SString());
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
}

TEST_F(InspectorCueTest, BinPageShowsOneFileOrTheCountAndNames)
{
    SInspectorBinComponent& bin = *m_pPanel->GetBinPage();
    // 132300 samples at 44100 a second make three seconds, the rate and length the page must show
    // further down.
    const SFileSpec spec = tf::test::WriteNoiseWav(m_Home.path() / "Own take.wav", 44100 * 3, 3);
    ASSERT_EQ(SSoundFileMgr::Get()->ImportSpec(spec, false), 0);
    const SSoundFilePtr own = SSoundFileMgr::Get()->GetSPtrSoundFile(spec);
    ASSERT_TRUE(own);
    SCueInfo info = Cue("Slow Tide");
    SSoundFile* opened = nullptr;
    ASSERT_EQ(SSoundFileMgr::Get()->OpenCue(info, &opened, SSoundFileMgr::kLayersOptional, SSoundFileFlags(),
                                            SStretchSettings()),
              0);
    // OpenCue hands out a bare pointer; the shared pointer is what the page takes, and it holds
    // the library file for the rest of the test.
    const SSoundFilePtr library = SSoundFileMgr::Get()->GetSPtrSoundFile(opened);
    ASSERT_TRUE(library);

    const auto& single = bin.GetFileInfoView();
    const auto& multi = bin.GetMultiFileView();
    EXPECT_TRUE(multi.isVisible() && !single.isVisible()) << "the list at start";
    // The heading has no colon before the first selection is set. Once SetSelectedFiles has run it
    // has one, even for an empty selection, as the end of this test shows.
    EXPECT_EQ(multi.m_Header.getText(), "0 files selected");

    bin.SetSelectedFiles({own});
    ASSERT_TRUE(single.isVisible() && !multi.isVisible());
    EXPECT_EQ(single.m_Name.getText(), own->GetDisplayName().GetJuceString());
    EXPECT_EQ(single.m_Path.getText(), juce::String(spec.GetPath().ToUTF8()));
    EXPECT_EQ(single.m_Rate.getText(), "44100 Hz");
    EXPECT_EQ(single.m_Length.getText(),
              STimeParser::GetString(STime(3.0), STimeParser::kFramesDefault, false, false).GetJuceString());

    bin.SetSelectedFiles({library});
    EXPECT_EQ(single.m_Name.getText(), library->GetDisplayName().GetJuceString());
    EXPECT_TRUE(single.m_Path.getText().isEmpty()) << "a library cue's path is not shown";
    EXPECT_EQ(single.m_Rate.getText(), "48000 Hz");

    bin.SetSelectedFiles({own, library});
    ASSERT_TRUE(multi.isVisible() && !single.isVisible());
    EXPECT_EQ(multi.m_Header.getText(), "2 files selected:");
    EXPECT_EQ(multi.m_List.getText(),
              own->GetDisplayName().GetJuceString() + "\n" + library->GetDisplayName().GetJuceString() + "\n");
    bin.SetSelectedFiles({});
    EXPECT_EQ(multi.m_Header.getText(), "0 files selected:");
    EXPECT_TRUE(multi.m_List.getText().isEmpty());

    // The panel switches pages; each keeps what it showed.
    bin.SetSelectedFiles({own});
    // The file was set while the bin page was hidden behind the store page. It must still be there
    // after switching to the bin page, away and back again.
    EXPECT_TRUE(m_pPanel->GetStorePage()->isVisible()) << "the store page first";
    m_pPanel->ShowBinPage();
    EXPECT_TRUE(bin.isVisible() && !m_pPanel->GetStorePage()->isVisible());
    m_pPanel->ShowTimelinePage();
    EXPECT_TRUE(m_pPanel->GetTimelinePage()->isVisible() && !bin.isVisible());
    m_pPanel->ShowBinPage();
    EXPECT_EQ(single.m_Name.getText(), own->GetDisplayName().GetJuceString());
}

// ---- The mood point page and its layer table ----------------------------------------------------

// Counts the table's notices.
class InspectorMoodListener : public SLayerMixTable::Listener {
public:
    void LayerMixChanged(juce::Slider*) override { ++notices; }
    int notices = 0;
};

class InspectorMoodTest : public InspectorCueTest {
protected:
    SSelectionInfoMixElementDlg& MoodPage() { return m_pPanel->GetTimelinePage()->GetMoodPage(); }
    // The cue with mood points at 5 s and 10 s besides its first.
    SMixTrack* PlaceWithMoods()
    {
        // EXPECT is used for the points because ASSERT cannot be used in a function that returns a
        // value. Callers check for null, which means the cue could not be placed.
        SSeqElementVantrel* cue = Place("Open Road", 0.0, 20.0);
        if (cue == nullptr)
            return nullptr;
        SMixTrack* mixes = cue->GetMixTrackSPtr().get();
        EXPECT_TRUE(mixes->AddParam(STime(5.0), 1, true));
        EXPECT_TRUE(mixes->AddParam(STime(10.0), 0, true));
        SBroadcast::Get()->BroadcastAllWaiting();
        return mixes;
    }
    // The cast to a reference throws if the parameter is of another type, so a wrong one ends the
    // test instead of giving a null pointer. Points count from 0 in order of time: here 0 s, 5 s
    // and 10 s.
    static SMixParam& Mood(SMixTrack* mixes, uint32_t n) { return dynamic_cast<SMixParam&>(*mixes->GetParam(n)); }
    void ShowMood(SMixTrack* mixes, uint32_t n)
    {
        SBroadcast::Get()->BroadcastAllWaiting();
        MoodPage().SetMixParam(mixes->GetParam(n), m_pDoc.get());
    }
};

TEST_F(InspectorMoodTest, TheLayerTableShowsLevelsAndTellsOncePerDrag)
{
    InspectorMoodListener listener;
    SLayerMixTable table(&listener);
    table.setSize(300, 200);
    // A mood point that belongs to no cue: there is no source file to name its layers, so the rows
    // are called "Layer 1" to "Layer 3" after their position.
    SMixParam bare;
    bare.SetLayersUsed(3);
    table.SetMixParam(nullptr);
    EXPECT_EQ(table.getNumRows(), 0) << "no mood point, no rows";
    table.SetMixParam(&bare);
    ASSERT_EQ(table.getNumRows(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(table.GetCellText(row, SLayerMixTable::kLayerColumn), "Layer " + juce::String(row + 1));
    EXPECT_EQ(table.GetCellText(1, SLayerMixTable::kDBColumn), "0.0");

    // The caller owns a newly made cell component, hence the unique_ptr. Rows count from 0 and
    // layers from 1, so row 1 holds the slider of layer 2.
    std::unique_ptr<juce::Component> cell(table.refreshComponentForCell(1, SLayerMixTable::kMixColumn, false, nullptr));
    auto* slider = dynamic_cast<SLayerMixTable::SMixSlider*>(cell.get());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetLayer(), 2u);
    // Given an existing slider, the table must return that same one. A second one would have no
    // owner here, and in a live table it would replace the slider under the user's mouse.
    EXPECT_EQ(table.refreshComponentForCell(1, SLayerMixTable::kMixColumn, false, cell.get()), cell.get())
        << "a slider is reused";
    struct Case {
        double position;
        float level;
        const char* db;
    };
    // The level is the square of the position: 0.5 gives 0.25, and 20 * log10(0.25) is about
    // -12.04, shown as "-12.0". Close to the top the slider snaps to full level, so 0.99 gives
    // exactly 1 and not 0.98.
    for (const Case& c : {Case{0.99, 1.0f, "0.0"}, Case{0.5, 0.25f, "-12.0"}}) {
        slider->setValue(c.position, juce::sendNotificationSync);
        EXPECT_EQ(table.GetLevels().GetLayerValue(2), c.level) << c.position;
        EXPECT_EQ(table.GetCellText(1, SLayerMixTable::kDBColumn), c.db) << c.position;
    }
    slider->setValue(0.0, juce::sendNotificationSync);
    // Level 0 has no finite value in decibels, so a minus sign and the infinity sign are shown,
    // written here as UTF-8 bytes.
    EXPECT_EQ(table.GetCellText(1, SLayerMixTable::kDBColumn), juce::String(juce::CharPointer_UTF8("-\xe2\x88\x9e")));
    EXPECT_EQ(listener.notices, 0) << "moving tells nobody";
    // Moving the slider changes only the table's own levels; the listener hears of them when the
    // drag ends. A whole drag thus becomes one notice, and one undo step for a listener that makes
    // steps.
    table.sliderDragEnded(slider);
    EXPECT_EQ(listener.notices, 1);
    EXPECT_EQ(bare.GetLayerMix().GetLayerValue(2), 1.0f) << "the table never writes to the model";

    // The rows of a cue's mood point are named after the cue's layers.
    SMixTrack* mixes = PlaceWithMoods();
    ASSERT_NE(mixes, nullptr);
    SMixParam& first = Mood(mixes, 0);
    table.SetMixParam(&first);
    ASSERT_EQ(table.getNumRows(), int(first.GetLayerMix().GetLayersUsed()));
    ASSERT_GT(table.getNumRows(), 0);
    ASSERT_NE(first.GetSourceFile(), nullptr);
    EXPECT_EQ(table.GetCellText(0, SLayerMixTable::kLayerColumn),
              first.GetSourceFile()->GetLayerName(1).GetJuceString());
}

TEST_F(InspectorMoodTest, TheLastPointsTransitionIsDisabledAndAMixNumberBeyondTheCuesSelectsTheFirst)
{
    SMixTrack* mixes = PlaceWithMoods();
    ASSERT_NE(mixes, nullptr);
    const int steps = Steps();
    // Point 2 is the last of the three. No point follows to change over to, so slider and field
    // are disabled and show zero.
    ShowMood(mixes, 2);
    EXPECT_FALSE(MoodPage().GetTransitionSlider().isEnabled());
    EXPECT_FALSE(MoodPage().GetTransitionField().isEnabled());
    EXPECT_EQ(MoodPage().GetTransitionSlider().getValue(), 0.0);
    EXPECT_EQ(MoodPage().GetTransitionField().GetTime(), STime(0.0));

    ShowMood(mixes, 0);
    EXPECT_TRUE(MoodPage().GetTransitionSlider().isEnabled());
    // The first point lasts from 0 s to the next one at 5 s, and its transition cannot be longer
    // than that.
    EXPECT_NEAR(MoodPage().GetTransitionSlider().getMaximum(), 5.0, 1e-6) << "up to the point's length";
    std::vector<SLayerMix> cueMixes;
    Mood(mixes, 0).GetMixes(cueMixes);
    ASSERT_GT(cueMixes.size(), 1u);
    EXPECT_EQ(MoodPage().GetMoodChoice().getNumItems(), int(cueMixes.size()));
    EXPECT_EQ(MoodPage().GetMoodChoice().getSelectedId(), int(Mood(mixes, 0).GetPreset()) + 1);
    EXPECT_EQ(MoodPage().GetCueNameLabel().getText(),
              Mood(mixes, 0).GetSourceFile()->GetBlocking()->GetName().GetJuceString());

    // A mix number far beyond the cue's list has no entry. The page must fall back to id 1 instead
    // of leaving the box without a selection at id 100.
    ASSERT_TRUE(Mood(mixes, 1).SetLayerInfo(Mood(mixes, 1).GetLayerMix(), 99, false));
    ShowMood(mixes, 1);
    EXPECT_EQ(MoodPage().GetMoodChoice().getSelectedId(), 1);
    EXPECT_EQ(Steps(), steps) << "filling the page issues nothing";

    // The transition: one step on release of the slider.
    ShowMood(mixes, 0);
    const double was = Mood(mixes, 0).GetTransitionDuration().GetDoubleValue();
    EXPECT_EQ(MoodPage().GetTransitionSlider().getValue(), was);
    // Moves by 1.5 s in the direction that stays within 0 and 5: 1.0 becomes 2.5, and 4.0 becomes
    // 2.5 as well. The value therefore really changes and is not clipped at either end.
    const double wanted = was < 2.0 ? was + 1.5 : was - 1.5;
    MoodPage().GetTransitionSlider().setValue(wanted, juce::sendNotificationSync);
    EXPECT_EQ(MoodPage().GetTransitionField().GetTime(), STime(wanted));
    EXPECT_EQ(Steps(), steps) << "moving issues nothing";
    // setValue moves the slider without a drag, so the end of the drag is reported by hand. Only
    // then does the page write the transition to the mood point, as one step.
    MoodPage().sliderDragEnded(&MoodPage().GetTransitionSlider());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_MIX_CHANGE"));
    EXPECT_NEAR(Mood(mixes, 0).GetTransitionDuration().GetDoubleValue(), wanted, 1e-6);
}

TEST_F(InspectorMoodTest, CustomLevelsBelongToTheMoodPointShown)
{
    SMixTrack* mixes = PlaceWithMoods();
    ASSERT_NE(mixes, nullptr);
    std::vector<SLayerMix> cueMixes;
    Mood(mixes, 0).GetMixes(cueMixes);
    const int n = int(cueMixes.size());
    ASSERT_GT(n, 1);
    const uint32_t layers = Mood(mixes, 0).GetLayerMix().GetLayersUsed();
    ASSERT_GT(layers, 0u);

    // A table edit on the first point makes its mix custom, named with "*".
    ShowMood(mixes, 0);
    const int steps = Steps();
    std::unique_ptr<juce::Component> cell(
        MoodPage().GetLayerTable().refreshComponentForCell(0, SLayerMixTable::kMixColumn, false, nullptr));
    auto* slider = dynamic_cast<juce::Slider*>(cell.get());
    ASSERT_NE(slider, nullptr);
    slider->setValue(0.5, juce::sendNotificationSync);
    // The page is the table's listener; the notice is given to it directly. It takes the levels
    // from the table, where position 0.5 has become 0.25 for layer 1.
    MoodPage().LayerMixChanged(slider);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(TopStep(), StepLabel("UNDO_MIX_CHANGE"));
    ASSERT_TRUE(Mood(mixes, 0).IsCustomMix());
    EXPECT_FLOAT_EQ(Mood(mixes, 0).GetLayerMix().GetLayerValue(1), 0.25f);
    // Filled again so that the list gets the custom entry, which comes after the n mixes with id n
    // + 1.
    ShowMood(mixes, 0);
    const SString name = Mood(mixes, 0).GetName();
    ASSERT_FALSE(name.IsEmpty());
    EXPECT_TRUE(name.ToUTF8().back() == '*') << name.ToUTF8();
    juce::ComboBox& mood = MoodPage().GetMoodChoice();
    EXPECT_EQ(mood.getNumItems(), n + 1);
    EXPECT_EQ(mood.getItemText(n), name.GetJuceString());
    EXPECT_EQ(mood.getSelectedId(), n + 1);

    // The second point keeps the custom entry; choosing it applies the
    // second point's own levels, not the first point's.
    const SLayerMix own = Mood(mixes, 1).GetLayerMix();
    ShowMood(mixes, 1);
    EXPECT_EQ(mood.getNumItems(), n + 1) << "the custom entry stays";
    EXPECT_EQ(mood.getSelectedId(), int(Mood(mixes, 1).GetPreset()) + 1);
    mood.setSelectedId(n + 1, juce::sendNotificationSync);
    EXPECT_TRUE(Mood(mixes, 1).IsCustomMix());
    for (uint32_t layer = 1; layer <= layers; ++layer)
        EXPECT_FLOAT_EQ(Mood(mixes, 1).GetLayerMix().GetLayerValue(layer), own.GetLayerValue(layer)) << layer;

    // Once its mix is chosen again, the point's custom levels are that mix's.
    ShowMood(mixes, 0);
    mood.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_FALSE(Mood(mixes, 0).IsCustomMix());
    // Id 2 is the second mix, cueMixes[1]. The page's stored custom levels must follow it, or the
    // custom entry would bring back the levels of the earlier table edit.
    EXPECT_EQ(MoodPage().GetCustomLevels().GetLayerValue(1), cueMixes[1].GetLayerValue(1));

    // An empty selection resets the page: the custom entry goes.
    m_pPanel->GetTimelinePage()->UpdateSelection(nullptr);
    EXPECT_EQ(MoodPage().GetCustomEntryId(), -1);
    ShowMood(mixes, 1);
    // The entry count follows the point's own state after the reset. The point was made custom
    // above, so it brings its own entry and the list has n + 1 again; a point with a plain mix
    // would show n.
    EXPECT_EQ(mood.getNumItems(), Mood(mixes, 1).IsCustomMix() ? n + 1 : n);
}

} // namespace
