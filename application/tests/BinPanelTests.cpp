// The bin panel: its sections, its file table with buttons, menus, title and
// player, the blocks and sections view, the cells checked by their pixels,
// and the Final Cut Pro X marker import panel's lengths. Files are real WAV
// files imported through the sound-file manager; cues get their blocks from
// the block-file generator.
#include "../../services/tests/GeneratedCueSupport.h"
#include "FakeOpener.h"
#include "MainWindowTestSupport.h"
#include "MenuTestSupport.h"
#include "SoundFileSupport.h"

#include "SAppInfo.h"
#include "SBinComponent.h"
#include "SBlockInfo.h"
#include "SCommandController.h"
#include "SControlBar.h"
#include "SDraw.h"
#include "SFCPXComponent.h"
#include "SFileChooser.h"
#include "SJuceTimelineView.h"
#include "SMessageDialogBase.h"
#include "SSeqTrack.h"
#include "SSoundController.h"
#include "SSoundFileMgr.h"
#include "SStoreBinTabComponent.h"
#include "STNRProjectController.h"
#include "STNRUndoController.h"
#include "STimelineColors.h"
#include "SUserPrefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tf::test {
namespace {

// Blocks of 2 s named "Part n"; each leads to the next; the first begins
// and the last ends the cue.
tf::gen::GeneratedCue BinTestCue(int blocks)
{
    tf::gen::GeneratedCue cue;
    cue.uid = 77;
    cue.name = "Bin Cue";
    cue.bpm = 120.0;
    for (int n = 1; n <= blocks; ++n) {
        tf::gen::GeneratedBlock block;
        block.name = "Part " + std::to_string(n);
        // Tests count on this grid: block 3 starts at 4 s, and a cue of n blocks is 2n seconds
        // long.
        block.start = 2.0 * (n - 1);
        block.length = 2.0;
        // The flags are added with |= because the only block of a one-block cue is both the
        // beginning and the ending.
        if (n == 1)
            block.flags |= tf::gen::BlockFileGenerator::kBeginning;
        if (n == blocks)
            block.flags |= tf::gen::BlockFileGenerator::kEnding;
        // Successors are block numbers counted from 1, and the last block gets none. For 3 blocks
        // the chain is 1 to 2 to 3, so block 1 leads to block 2 only, which the tile colour test
        // relies on.
        if (n < blocks)
            block.successors = {n + 1};
        cue.blocks.push_back(block);
    }
    return cue;
}

// Sets the section mark of each block from the list and also clears it on blocks that are not
// listed, so marks left from before do not survive. The starts are block numbers from 1: {4, 6}
// marks the fourth and sixth block.
void BinTestMarkSections(SCueBlockingInfo& blocking, const std::vector<int>& starts)
{
    for (uint32_t k = 1; k <= blocking.GetNumBlocks(); ++k)
        blocking.Get(k)->SetSectionStart(std::find(starts.begin(), starts.end(), int(k)) != starts.end());
}

// Reduces the sections to plain pairs that can be compared with one EXPECT_EQ. The pairs are block
// indices from 0, while the section starts given to BinTestMarkSections are numbers from 1.
std::vector<std::pair<int, int>> BinTestRanges(const std::vector<SBinSection>& sections)
{
    std::vector<std::pair<int, int>> ranges;
    for (const SBinSection& s : sections)
        ranges.emplace_back(s.firstBlock, s.lastBlock);
    return ranges;
}

TEST(BinSectionsTest, SectionsOfEveryKindOfFile)
{
    juce::MessageManager::getInstance();
    struct Case {
        int blocks;
        std::vector<int> starts;
        std::vector<std::pair<int, int>> ranges;
    };
    // Starts count from 1 and ranges from 0. Starts 1, 4 and 6 in 7 blocks give blocks 1 to 3, 4
    // to 5 and 6 to 7, written as {0, 2}, {3, 4} and {5, 6}.
    const Case cases[] = {
        {7, {1, 4, 6}, {{0, 2}, {3, 4}, {5, 6}}},
        {7, {4, 6}, {{0, 2}, {3, 4}, {5, 6}}}, // block 1 always begins one
        {1, {}, {{0, 0}}},
        {3, {1, 2, 3}, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        GeneratedCueFiles files(BinTestCue(c.blocks));
        ASSERT_TRUE(files.IsReady());
        BinTestMarkSections(*files.Blocking(), c.starts);
        files.File()->MakeElementsFromCueBlocking();
        const std::vector<SBinSection> sections = SSectionsGrid::BuildSections(files.File());
        EXPECT_EQ(BinTestRanges(sections), c.ranges);
        ASSERT_FALSE(sections.empty());
        EXPECT_EQ(sections.front().name, SString(u"Part 1"));
        EXPECT_EQ(sections.front().start, STime(0.0));
        // Blocks are 2 s long and lie end to end, so the last section of the 7-block cue ends at
        // 14 s.
        EXPECT_EQ(sections.back().end, STime(2.0 * c.blocks));
    }

    // A blocking whose blocks are all gone has no section; a plain file one.
    GeneratedCueFiles files(BinTestCue(2));
    ASSERT_TRUE(files.IsReady());
    // The last block goes first, so block 1 still has its number when the second call names it.
    ASSERT_TRUE(files.Blocking()->DeleteBlock(2, false));
    ASSERT_TRUE(files.Blocking()->DeleteBlock(1, false));
    EXPECT_TRUE(SSectionsGrid::BuildSections(files.File()).empty());
    // Without a blocking the elements are made from the file itself, and the whole file becomes
    // one section that carries the file's name instead of a block's.
    files.File()->SetBlocking(nullptr);
    files.File()->MakeElementsFromFile();
    const std::vector<SBinSection> plain = SSectionsGrid::BuildSections(files.File());
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].name, SString(u"Bin Cue"));
    EXPECT_EQ(BinTestRanges(plain), (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_GT(plain[0].end, STime(0.0));
}

// ---- The marker import panel ---------------------------------------------------------

SMarkerInfo BinTestMarker(const char16_t* name, double start, double duration, int subType)
{
    // The sub-type comes in as a number and is cast here, which keeps the marker table below
    // short.
    SMarkerInfo marker;
    marker.SetName(SString(name));
    marker.SetStart(STime(start));
    marker.SetDuration(STime(duration));
    marker.SetSubType(SElementMarker::eMarkerSubType(subType));
    return marker;
}

TEST(FcpxImportTest, LengthOfTheChosenMarkersTypesAndTexts)
{
    juce::MessageManager::getInstance();
    ScopedHome home;
    SUserPrefs::Get()->SetZVDefaultLength(25.0);
    // The fallback is read back instead of written as 25, so the cases compare with the value the
    // preferences really hand out.
    const double fallback = SUserPrefs::Get()->GetZVDefaultLength();
    ASSERT_GT(fallback, 0.0);
    std::vector<STime> applied;
    // Each length the panel reports is collected here, so the test can tell a wrong length from no
    // report at all.
    SFCPXComponent panel(nullptr, [&](const STime& length) { applied.push_back(length); });
    panel.SetMarkers(SString(u"Trailer"), {
                                              BinTestMarker(u"Opening", 1.0, 2.5, 0),    // 0
                                              BinTestMarker(u"IN", 4.0, 0.0, 0),         // 1
                                              BinTestMarker(u"Chapter", 5.0, 0.0, 1),    // 2
                                              BinTestMarker(u"Out", 9.0, 0.0, 0),        // 3
                                              BinTestMarker(u"in", 10.0, 0.0, 3),        // 4
                                              BinTestMarker(u"Lonely", 12.0, 0.0, 0),    // 5
                                              BinTestMarker(u"Solo", 13.0, 0.0, 1),      // 6
                                              BinTestMarker(u"Chapter 2", 20.0, 0.0, 1), // 7
                                              BinTestMarker(u"out", 21.0, 1.5, 2),       // 8
                                          });
    EXPECT_EQ(panel.GetTitle().getText(), "Final Cut Pro X Project: Trailer");
    struct Case {
        std::vector<int> rows;
        double length;
    };
    // Three rules meet here. A single marker with a duration uses it; one without looks for a
    // later partner, the nearest one winning: row 1 at 4 s stops at row 3 (9 s), not at row 8 (21
    // s). Row 4 at 10 s lies behind row 3, so only row 8 is left for it. Several chosen rows span
    // from the first start to the last marker's end.
    const Case cases[] = {
        {{0}, 2.5},      // its own duration
        {{1}, 5.0},      // "IN" to the next "out" ignoring case: 4 to 9
        {{2}, 8.0},      // sub-type 1 to the next of sub-type 1: 5 to 13
        {{5}, fallback}, // sub-type 0, no "in": the default length
        {{4}, 11.0},     // an "in" of another sub-type still looks for "out": 10 to 21
        {{7}, fallback}, // no later marker of sub-type 1
        {{2, 5}, 7.0},   // 5 to 12 + 0
        {{0, 8}, 21.5},  // 1 to 21 + 1.5, whatever lies between
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.front());
        applied.clear();
        panel.GetTable().deselectAllRows();
        // The last argument keeps the rows already selected; with true, the cases {2, 5} and {0,
        // 8} would end up with only their second row.
        for (int row : c.rows)
            panel.GetTable().selectRow(row, false, false);
        EXPECT_EQ(panel.GetChosenLength(), STime(c.length));
        ASSERT_FALSE(applied.empty());
        // Rows are selected one by one, so a length may be reported after each. For {2, 5} row 2
        // alone stands for 8 s; only the last report, 7 s, belongs to the full selection.
        EXPECT_EQ(applied.back(), STime(c.length));
    }
    // Cleared first, so that what is found afterwards can only come from the deselection.
    applied.clear();
    panel.GetTable().deselectAllRows();
    EXPECT_TRUE(applied.empty()) << "no row chosen changes nothing";

    // The type letters compare case-sensitively; sub-type 2 has none.
    const std::vector<std::string> letters = {"G", "G", "C", "G", "S", "G", "C", "C", ""};
    for (int row = 0; row < 9; ++row)
        EXPECT_EQ(panel.GetCellText(row, SFCPXComponent::kColumnType).toStdString(), letters[size_t(row)]) << row;
    // Exact lower-case names of sub-type 0 get their own letters, while "IN" and "Out" in rows 1
    // and 3 got "G". The search for a partner differs: it ignores case. Row 4, an "in" of sub-type
    // 3, shows that the sub-type goes before the name.
    EXPECT_EQ(SFCPXComponent::TypeLetter(BinTestMarker(u"in", 0, 0, 0)), "I");
    EXPECT_EQ(SFCPXComponent::TypeLetter(BinTestMarker(u"out", 0, 0, 0)), "O");
    // The column shows the marker's own duration, so row 1 has dashes although choosing it gives a
    // length of 5 s.
    EXPECT_EQ(panel.GetCellText(1, SFCPXComponent::kColumnDuration), "--:--:--");
    EXPECT_NE(panel.GetCellText(0, SFCPXComponent::kColumnDuration), "--:--:--");
    // Row 9 is one past the last of the nine markers; asking for it must give empty text.
    EXPECT_EQ(panel.GetCellText(9, SFCPXComponent::kColumnName), "");
    EXPECT_EQ(panel.GetCellText(0, 5), "");

    // "Close" empties the table.
    panel.buttonClicked(&panel.GetCloseButton());
    EXPECT_EQ(panel.getNumRows(), 0);
    // The preferences object outlives the panel, so it is dropped here and the default length set
    // above does not reach the next test.
    SUserPrefs::Destroy();
}

// ---- The bin in the main window ------------------------------------------------------

// A message reporter that writes down the keys it is asked to show.
class BinTestReporter : public SMessageDialogBase {
public:
    // Returning true at once stands for a message that was shown, so a test never waits for
    // someone to close a box.
    bool ShowMessage(const char* key, EErrType, const SString&, const SString&, const SString&) override
    {
        keys.push_back(key);
        return true;
    }
    bool ShowMessageOnce(const char* key, EErrorBitFlag, const SString&, const SString&) override
    {
        keys.push_back(key);
        return true;
    }
    long ConvertErrorCode(long code) override { return code; }
    std::vector<std::string> keys;
};

// Opens the real main window for each test and adds what bin tests need: known colours, a reporter
// in place of message boxes, a folder for the WAV files, and helpers that import files and read
// the document back. The helpers that reach into the bin use m_Window, so a test calls OpenOnBin
// before them.
class BinPanelOnScreen : public MainWindowFixture {
protected:
    const char* ScreenshotPrefix() const override { return "BinPanel_"; }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The pixel checks compare with entries of this colour table, so it starts from the
        // defaults in each test.
        STimelineColors::Get()->SetDefaults();
        SSoundFileMgr::Get()->SetMessageReporter(&m_Reporter);
    }
    void TearDown() override
    {
        // The cues are locals of the test bodies and are already gone here, while the files are
        // still in the manager. Each file is parted from its cue's blocking before the window and
        // the manager are taken down.
        for (SSoundFile* file : m_Blocked)
            file->SetBlocking(nullptr);
        MainWindowFixture::TearDown();
        // The reporter is a member of this fixture and dies with it, so a manager that is still
        // there must let go of the pointer first.
        if (SSoundFileMgr::IsInstance())
            SSoundFileMgr::Get()->SetMessageReporter(nullptr);
        SSoundFileMgr::Destroy();
    }

    SBinComponent& Bin() { return *m_Window->GetBinPanel(); }
    SBinTableComponent& Table() { return Bin().GetTable(); }
    SBinBlocksComponent& Blocks() { return Bin().GetBlocksView(); }
    // Tab 1 is the bin's; its title carries the number of files.
    juce::String BinTabTitle() { return m_Window->GetStoreBinTabs()->GetTabs()->getTabNames()[1]; }

    // A WAV of noise in the bin; the file.
    SSoundFile* ImportNoise(const std::string& name, double seconds)
    {
        // The length is passed as a count of samples: 2.0 s times 44100 gives 88200.
        const SFileSpec spec = WriteNoiseWav(m_Dir.path() / name, uint64_t(seconds * 44100), 5);
        EXPECT_EQ(SSoundFileMgr::Get()->ImportSpec(spec, false), 0);
        // Delivers the queued messages now, so the bin's table already shows the file when the
        // helper returns and tests need not pump the loop.
        SBroadcast::Get()->BroadcastAllWaiting();
        return SSoundFileMgr::Get()->GetSoundFile(spec);
    }
    // The cue's audio imported into the bin, carrying the cue's blocking.
    SSoundFile* ImportCue(GeneratedCueFiles& cue)
    {
        const SFileSpec spec = cue.File()->GetFile();
        EXPECT_EQ(SSoundFileMgr::Get()->ImportSpec(spec, false), 0);
        SSoundFile* file = SSoundFileMgr::Get()->GetSoundFile(spec);
        // A plain return, because the ASSERT macros cannot be used in a function that returns a
        // value; the callers assert on the null pointer.
        if (file == nullptr)
            return nullptr;
        file->SetDisplayName(SString::FromUTF8(cue.Cue().name));
        // The link is made in both directions, the blocking to the manager's file and the file to
        // the blocking, before the elements are built from it. The file is then noted in
        // m_Blocked, so that TearDown can undo the link.
        cue.Blocking()->SetSoundFile(file);
        file->SetBlocking(cue.Blocking());
        file->MakeElementsFromCueBlocking();
        m_Blocked.push_back(file);
        SBroadcast::Get()->BroadcastAllWaiting();
        return file;
    }
    SBinComponent& OpenOnBin()
    {
        SMasterWindow& window = Open();
        window.ShowBinTab();
        window.FocusPanel(SMasterWindow::kPanelBin);
        // The result is not checked here: if the panel does not show in time, the test goes on and
        // its own expectations fail.
        PumpUntil([&] { return Bin().isShowing(); });
        return Bin();
    }
    // (id, enabled) of every item of the menu.
    static std::vector<std::pair<int, bool>> Items(const juce::PopupMenu& menu)
    {
        // The iterator is used without its recursive flag, so items of submenus are not listed.
        std::vector<std::pair<int, bool>> items;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            items.emplace_back(it.getItem().itemID, it.getItem().isEnabled);
        return items;
    }
    SProjectData& DocumentProject() { return m_Window->GetCurrentTimelineView()->GetDocumentData(); }
    // The elements of that kind on every track of the current document.
    SElementVector DocumentElements(uint32_t kinds)
    {
        SElementVector all;
        SSeqTrackBaseVector tracks;
        // Elements are collected track by track, so the result is not sorted by time. Tests that
        // care about the order sort it themselves.
        DocumentProject().GetTracks(tracks, SSeqTrackBase::kUsageAudio);
        for (const SSeqTrackBasePtr& track : tracks) {
            SElementVector some;
            track->GetElements(some, kinds, SElementBase::kAnyElement);
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }

    ScopedTempDir m_Dir;
    BinTestReporter m_Reporter;
    std::vector<SSoundFile*> m_Blocked;
};

// One long walk from an empty bin to two files and back, in which later steps need the earlier
// ones: the insert that is undone and redone leaves the first file in use, which is what makes
// closing it fail further down.
TEST_F(BinPanelOnScreen, FileTableButtonsTitleMenusAndClosing)
{
    OpenOnBin();
    using T = SBinTableComponent;
    EXPECT_EQ(BinTabTitle(), "Bin");
    EXPECT_TRUE(Table().GetAddButton().isEnabled());
    for (juce::Button* b : {&Table().GetRemoveButton(), &Table().GetShowButton(), &Table().GetSelectUnusedButton(),
                            &Table().GetInsertButton()})
        EXPECT_FALSE(b->isEnabled()) << b->getName();
    // With no file in the bin, the item with id 5 is the only one that can be chosen; the other
    // five need something to work on.
    EXPECT_EQ(
        Items(Table().MakeContextMenu(T::kMenuFull)),
        (std::vector<std::pair<int, bool>>{{5, true}, {6, false}, {1, false}, {2, false}, {3, false}, {4, false}}));

    SSoundFile* first = ImportNoise("first.wav", 2.0);
    SSoundFile* second = ImportNoise("second.wav", 3.0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(Table().GetNumFiles(), 2);
    EXPECT_EQ(BinTabTitle(), "Bin (2)");
    EXPECT_EQ(Table().GetFirstSelectedFile(), second) << "an imported file's row is selected";
    EXPECT_EQ(Blocks().GetSoundFile(), second);

    // Two rows: no blocks view, remove and insert, no show.
    Table().GetList().selectRangeOfRows(0, 1);
    EXPECT_EQ(Blocks().GetSoundFile(), nullptr);
    EXPECT_EQ(Blocks().GetBlocksGrid().GetNumCells(), 0u);
    EXPECT_TRUE(Table().GetRemoveButton().isEnabled());
    EXPECT_TRUE(Table().GetInsertButton().isEnabled());
    EXPECT_FALSE(Table().GetShowButton().isEnabled());
    // A void description is how JUCE is told not to start a drag, so two selected rows cannot be
    // dragged from the table.
    EXPECT_TRUE(Table().getDragSourceDescription(Table().GetList().getSelectedRows()).isVoid());

    // Both go in by one insert (one undo step), in row order, at the playhead.
    ASSERT_NE(m_Window->NewDocument(nullptr), nullptr);
    Table().InsertToTimeline();
    SBroadcast::Get()->BroadcastAllWaiting();
    SElementVector elements = DocumentElements(SElementBase::kAudioElements);
    ASSERT_EQ(elements.size(), 2u);
    // Sorted by start time, because the two files are expected one after the other: the file of
    // the upper row has to have the earlier start.
    std::sort(elements.begin(), elements.end(),
              [](const SElementPtr& a, const SElementPtr& b) { return a->GetStart() < b->GetStart(); });
    EXPECT_EQ(elements[0]->GetSourceFile(), first);
    EXPECT_EQ(elements[1]->GetSourceFile(), second);
    STNRUndoController& undo = m_Window->GetCurrentTimelineView()->GetProjectController().GetUndoController();
    // A single Undo has to remove both elements, which proves that the insert was one step. The
    // Redo puts them back, and the check that a used file is not closed depends on that.
    ASSERT_TRUE(undo.Undo());
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_TRUE(DocumentElements(SElementBase::kAudioElements).empty());
    ASSERT_TRUE(undo.Redo());
    SBroadcast::Get()->BroadcastAllWaiting();

    // Previous and Next stop at the ends.
    Table().GoToNext();
    EXPECT_EQ(Table().GetFirstSelectedFile(), second);
    Table().GoToNext();
    EXPECT_EQ(Table().GetFirstSelectedFile(), second);
    // Two rows were selected before the stepping, so it also has to bring the selection down to
    // one row.
    EXPECT_EQ(Table().GetNumSelectedRows(), 1);
    Table().GoToPrevious();
    Table().GoToPrevious();
    EXPECT_EQ(Table().GetFirstSelectedFile(), first);

    // Show File opens the file's folder.
    {
        FakeOpener opener;
        m_Window->perform(juce::ApplicationCommandTarget::InvocationInfo(0x201A));
        const std::vector<std::string> args = opener.WaitForArguments();
        ASSERT_EQ(args.size(), 1u);
        std::string folder = args[0];
        // The opener may be given the folder with or without a slash at its end, so slashes are
        // cut before comparing. The size check keeps a bare "/" whole.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        EXPECT_EQ(folder, m_Dir.path().string());
    }

    // A right click below the rows clears them and shows the full menu.
    FakeInput input;
    UiScript script;
    juce::TableListBox& list = Table().GetList();
    // Ten pixels above the list's lower edge, which is below the two rows as long as the list is
    // taller than they are.
    const juce::Point<int> below(list.getWidth() / 2, list.getHeight() - 10);
    input.Aim(list);
    // Each step waits for its condition before it acts: the press waits until the list has noticed
    // the mouse. For the release either sign will do, the button seen as held or the rows already
    // cleared, since both show that the press arrived.
    script.Then([&] { return input.CanReach(list); }, [&] { input.MoveTo(list, below); })
        .Then([&] { return list.isMouseOver(true); }, [&] { input.ButtonOf(3, true); })
        .Then([&] { return list.isMouseButtonDown(true) || Table().GetNumSelectedRows() == 0; },
              [&] { input.ButtonOf(3, false); });
    ASSERT_TRUE(PumpUntil(PopupMenuShowing));
    EXPECT_EQ(Table().GetNumSelectedRows(), 0);
    // An open popup menu would take the input meant for the window, so the test waits until it has
    // gone.
    juce::PopupMenu::dismissAllActiveMenus();
    PumpUntil([] { return !PopupMenuShowing(); });
    input.AimNowhere();

    // A file a document uses is not closed, and the user is told.
    Table().SelectFile(first);
    m_Window->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2018));
    EXPECT_EQ(Table().GetNumFiles(), 2);
    EXPECT_EQ(m_Reporter.keys, std::vector<std::string>{"SM_CANT_CLOSE_FILE"});
    // Called directly, CloseFile reports the refusal by its result, for a file in use as well as
    // for null.
    EXPECT_FALSE(Bin().CloseFile(second));
    EXPECT_FALSE(Bin().CloseFile(nullptr));

    // Unused once the document has gone: both are selected, then closed.
    ASSERT_TRUE(m_Window->CloseCurrentDocument(true));
    SBroadcast::Get()->BroadcastAllWaiting();
    // Closing the document released both files, so selecting the unused ones now takes both rows,
    // and the same close command that was refused before empties the table.
    m_Window->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2019));
    EXPECT_EQ(Table().GetNumSelectedRows(), 2);
    m_Window->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2018));
    EXPECT_EQ(Table().GetNumFiles(), 0);
    EXPECT_EQ(BinTabTitle(), "Bin");
}

TEST_F(BinPanelOnScreen, AddFileAndImportAudioAskThroughTheChooser)
{
    OpenOnBin();
    std::vector<juce::File> answers;
    for (const char* name : {"added.wav", "imported.wav"}) {
        const SFileSpec spec = WriteNoiseWav(m_Dir.path() / name, 44100, 9);
        answers.emplace_back(spec.GetPath().GetJuceString());
    }
    int asked = 0;
    // Answers the chooser without a dialog. The first request gets answers[0], the second
    // answers[1]; min keeps further requests on the last answer instead of running past the
    // vector, and asked still counts them for the check at the end.
    SFileChooser::SetResponder(
        [&](const SFileChooserRequest&) { return juce::Array<juce::File>{answers[size_t(std::min(asked++, 1))]}; });
    FakeInput input;
    UiScript script;
    script.Click(input, Table().GetAddButton());
    // The click travels through the message loop and the import then queues its own messages, so
    // the queue is delivered inside the condition, each time it is tried.
    const bool added = PumpUntil([&] {
        SBroadcast::Get()->BroadcastAllWaiting();
        return Table().GetNumFiles() == 1;
    });
    EXPECT_TRUE(added);
    EXPECT_EQ(BinTabTitle(), "Bin (1)");

    // "Import Audio..." brings the Bin tab forward with the new file.
    m_Window->GetStoreBinTabs()->GetTabs()->setCurrentTabIndex(SStoreBinTabComponent::kTabSearch);
    EXPECT_TRUE(m_Window->perform(juce::ApplicationCommandTarget::InvocationInfo(0x2015)));
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(m_Window->GetStoreBinTabs()->GetTabs()->getCurrentTabIndex(), SStoreBinTabComponent::kTabBin);
    EXPECT_EQ(Table().GetNumFiles(), 2);
    EXPECT_EQ(asked, 2);
    // The responder refers to locals of this test, so it is taken out before they go.
    SFileChooser::SetResponder(nullptr);
}

TEST_F(BinPanelOnScreen, BlocksAndSectionsHeaderSelectionsAndInsert)
{
    OpenOnBin();
    GeneratedCueFiles cue(BinTestCue(7));
    ASSERT_TRUE(cue.IsReady());
    // Block numbers 1, 4 and 6 start sections, giving blocks 1 to 3, 4 to 5 and 6 to 7. The later
    // numbers of this test follow from that.
    BinTestMarkSections(*cue.Blocking(), {1, 4, 6});
    SSoundFile* file = ImportCue(cue);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(Table().GetFirstSelectedFile(), file);
    ASSERT_EQ(Blocks().GetSoundFile(), file);
    SBlocksGrid& blocks = Blocks().GetBlocksGrid();
    ASSERT_EQ(blocks.GetNumCells(), 7u);
    EXPECT_EQ(Blocks().GetFileLabel().getText(), "Bin Cue: 7 Blocks");
    EXPECT_EQ(Blocks().GetStartLabel().getText(), "Start: 00:00:00");

    FakeInput input;
    // Shift with no selection selects from cell 0.
    juce::MouseEvent shiftAt(juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::shiftModifier,
                             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, blocks.GetCell(3), blocks.GetCell(3), juce::Time(), {},
                             juce::Time(), 1, false);
    // Both events are built by hand around cell 3 and handed to the grid directly. The cell passed
    // as the last argument is the one that counts: with cell 5 there, the selection becomes 5.
    juce::MouseEvent plainAt(juce::Desktop::getInstance().getMainMouseSource(), {},
                             juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, blocks.GetCell(3),
                             blocks.GetCell(3), juce::Time(), {}, juce::Time(), 1, false);
    blocks.OnMouseDownInCell(shiftAt, 0, 0, blocks.GetCell(3));
    EXPECT_EQ(std::make_pair(blocks.GetSelFirst(), blocks.GetSelLast()), std::make_pair(0, 3));
    EXPECT_EQ(Blocks().GetFileLabel().getText(), "Blocks 1 - 4 of 7");
    // Cells 0 to 3 are four blocks of 2 s, so 8 s; the middle field of the label is the seconds.
    EXPECT_EQ(Blocks().GetLengthLabel().getText(), "Length: 00:08:00");
    blocks.OnMouseDownInCell(plainAt, 0, 0, blocks.GetCell(5));
    EXPECT_EQ(std::make_pair(blocks.GetSelFirst(), blocks.GetSelLast()), std::make_pair(5, 5));
    EXPECT_EQ(Blocks().GetFileLabel().getText(), "Block 6 of 7");
    // Shift on a cell before the selection: it becomes the first, the old first the last.
    blocks.OnMouseDownInCell(shiftAt, 0, 0, blocks.GetCell(2));
    EXPECT_EQ(std::make_pair(blocks.GetSelFirst(), blocks.GetSelLast()), std::make_pair(2, 5));
    // A plain click inside the selection keeps it.
    blocks.OnMouseDownInCell(plainAt, 0, 0, blocks.GetCell(3));
    EXPECT_EQ(std::make_pair(blocks.GetSelFirst(), blocks.GetSelLast()), std::make_pair(2, 5));

    // The sections view, with its own selection, and back.
    UiScript toSections;
    toSections.Click(input, Blocks().GetSectionsButton());
    ASSERT_TRUE(PumpUntil([&] { return !Blocks().IsShowingBlocks(); }));
    SSectionsGrid& sections = Blocks().GetSectionsGrid();
    ASSERT_EQ(sections.GetNumCells(), 3u);
    EXPECT_EQ(Blocks().GetFileLabel().getText(), "Bin Cue: 3 Sections");
    // Section cells 1 and 2 are blocks 4 to 7. As indices that is 3 to 6, and the start is 3 times
    // 2 s, the 6 s on the label.
    sections.OnMouseDownInCell(plainAt, 0, 0, sections.GetCell(1));
    sections.OnMouseDownInCell(shiftAt, 0, 0, sections.GetCell(2));
    EXPECT_EQ(Blocks().GetFileLabel().getText(), "Sections 2 - 3 of 3");
    EXPECT_EQ(Blocks().GetStartLabel().getText(), "Start: 00:06:00");
    int first = -1, last = -1;
    Blocks().GetSelectedBlockRange(first, last);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(3, 6));
    Blocks().ShowBlocks();
    // The blocks view still has its cells 2 to 5, shown as 3 to 6. Choosing sections did not
    // change them, and going back finds sections 2 to 3 again.
    EXPECT_EQ(Blocks().GetFileLabel().getText(), "Blocks 3 - 6 of 7");
    Blocks().ShowSections();
    EXPECT_EQ(Blocks().GetFileLabel().getText(), "Sections 2 - 3 of 3");

    // Sections 2 to 3 insert blocks 4 to 7 as a new track at the playhead.
    ASSERT_NE(m_Window->NewDocument(nullptr), nullptr);
    // The view in front decides what is inserted. The sections view shows, so parts 4 to 7 go in;
    // the selection of the blocks view would have given parts 3 to 6.
    Table().InsertToTimeline();
    SBroadcast::Get()->BroadcastAllWaiting();
    SElementVector elements = DocumentElements(SElementBase::kBlockElement);
    ASSERT_EQ(elements.size(), 4u);
    std::vector<SString> names;
    for (const SElementPtr& e : elements)
        names.push_back(e->GetName(false));
    // Sorted by name, so the comparison does not depend on the order in which the tracks return
    // their elements.
    std::sort(names.begin(), names.end(), [](const SString& a, const SString& b) { return a.Compare(b) < 0; });
    EXPECT_EQ(names,
              (std::vector<SString>{SString(u"Part 4"), SString(u"Part 5"), SString(u"Part 6"), SString(u"Part 7")}));

    // A press and drag on selected blocks 1 and 2 starts one drag, however
    // far the mouse moves; the dragged track (holding its files) goes when
    // the drag ends without a drop.
    Blocks().ShowBlocks();
    blocks.SetSelection(0, 1);
    STNRUndoController& undo = m_Window->GetCurrentTimelineView()->GetProjectController().GetUndoController();
    // Undo steps hold copies of elements, and those hold the file. They are cleared before the
    // reference count is taken, so later changes of the count come from the drag alone.
    undo.ClearUndo();
    const int32_t references = file->RefCount();
    juce::Component& cell = *blocks.GetCell(0);
    int moves = 0;
    int32_t during = 0;
    input.Aim(cell);
    UiScript press;
    press.Then([&] { return input.CanReach(cell); },
               [&] {
                   input.MoveTo(cell, {10, 10});
               })
        .Then([&] { return cell.isMouseOver(true); }, [&] { input.Button(true); })
        .Then([&] { return cell.isMouseButtonDown(true); },
              [&] {
                  input.MoveTo(cell, {30, 20});
              });
    // The first of the four moves waits until the drag has begun; the others follow without that
    // condition. Each one notes the file's reference count while the button is still down, at x
    // 40, 50, 60 and 70.
    for (int step = 0; step < 4; ++step)
        press.Then([&] { return m_Window->isDragAndDropActive() || moves > 0; },
                   [&, step] {
                       ++moves;
                       during = file->RefCount();
                       input.MoveTo(cell, {40 + 10 * step, 25});
                   });
    press.Then([&] { return moves == 4; }, [&] { input.Button(false); });
    ASSERT_TRUE(PumpUntil([&] { return press.Done(); }));
    // Each block element holds the file once, so two blocks add 2. A second track made during the
    // moves would add 2 more.
    EXPECT_EQ(during, references + 2) << "one track of two blocks, made once";
    ASSERT_TRUE(PumpUntil([&] { return !m_Window->isDragAndDropActive() && !Blocks().IsDragging(); }));
    // The dragged track may be released a little after the drag has ended, so the loop is pumped
    // until the count is back before it is checked.
    PumpUntil([&] { return file->RefCount() == references; });
    EXPECT_EQ(file->RefCount(), references);

    // Dropped on the document's timeline, the two blocks go in; the dragged
    // track goes with the drag.
    juce::Component& lanes = m_Window->GetCurrentTimelineView()->GetElementsViewport();
    // The document already holds the blocks inserted above, so the drop is checked as an increase
    // of two.
    const size_t blocksBefore = DocumentElements(SElementBase::kBlockElement).size();
    input.Aim(cell);
    UiScript drop;
    // During a drag JUCE keeps sending mouse events to the component where the button went down,
    // so the target is found by the mouse's screen position instead of isMouseOver.
    const auto mouseOverLanes = [&] { return lanes.getScreenBounds().contains(juce::Desktop::getMousePosition()); };
    const auto pressAt = [&] { input.MoveTo(cell, {10, 10}); };
    const auto moveOff = [&] { input.MoveTo(cell, {30, 20}); };
    const auto moveIn = [&] { input.MoveTo(lanes, {60, 30}); };
    const auto moveOn = [&] { input.MoveTo(lanes, {80, 30}); };
    // The mouse moves twice over the lanes before the button is let go, so the timeline sees the
    // drag come in and move on before the drop.
    drop.Then([&] { return input.CanReach(cell); }, pressAt)
        .Then([&] { return cell.isMouseOver(true); }, [&] { input.Button(true); })
        .Then([&] { return cell.isMouseButtonDown(true); }, moveOff)
        .Then([&] { return m_Window->isDragAndDropActive(); }, moveIn)
        .Then(mouseOverLanes, moveOn)
        .Then(mouseOverLanes, [&] { input.Button(false); });
    const bool dropped = PumpUntil([&] { return drop.Done() && !m_Window->isDragAndDropActive(); });
    // Released again in case the script stopped half-way; the assertion below would otherwise
    // leave the test with the button held down.
    input.Button(false);
    ASSERT_TRUE(dropped) << "drag " << m_Window->isDragAndDropActive() << " over " << mouseOverLanes() << " showing "
                         << lanes.isShowing();
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(DocumentElements(SElementBase::kBlockElement).size(), blocksBefore + 2);
    // The undo steps keep copies of their own; without them only the
    // document's blocks are left holding the file.
    undo.ClearUndo();
    PumpUntil([&] { return file->RefCount() == references + 2; });
    EXPECT_EQ(file->RefCount(), references + 2) << "only the document's two blocks hold the file";
    input.AimNowhere();
}

// The tile's colour at a pixel of the painted cell.
juce::Colour BinTestPaint(SElementBase* first, SElementBase* last, bool selected, int x, int y,
                          juce::Image* out = nullptr)
{
    // A fresh, fully transparent image for each call, so nothing from an earlier tile shows
    // through. The graphics context lives in its own block and has ended before a pixel is read.
    juce::Image image(juce::Image::ARGB, 80, 40, true);
    {
        juce::Graphics g(image);
        SDraw d(g);
        DrawBlockCell(d, SRect(0, 0, 80, 40), first, last, selected);
    }
    // A juce::Image shares its pixels when copied, so this costs little. The caller's image stays
    // valid after the local one goes.
    if (out != nullptr)
        *out = image;
    return image.getPixelAt(x, y);
}

// Looks for an exact match, so pixels blended by anti-aliasing do not count; one pixel in the full
// colour is enough.
bool BinTestHasColour(const juce::Image& image, const SColor& colour)
{
    const juce::Colour wanted = SDraw::JuceColor(colour);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y) == wanted)
                return true;
    return false;
}

TEST_F(BinPanelOnScreen, CellColoursMarksAndWaveformsByPixels)
{
    OpenOnBin();
    GeneratedCueFiles cue(BinTestCue(3));
    ASSERT_TRUE(cue.IsReady());
    SSoundFile* file = ImportCue(cue);
    ASSERT_NE(file, nullptr);
    SSoundFile* plain = ImportNoise("plain.wav", 2.0);
    ASSERT_NE(plain, nullptr);
    const SSeqTrackEdit& blocks = *file->GetTrack();
    ASSERT_EQ(blocks.GetNumElements(), 3u);
    SElementBase* one = blocks.GetElements()[0].get();
    SElementBase* two = blocks.GetElements()[1].get();
    SElementBase* three = blocks.GetElements()[2].get();
    const juce::Colour background = SDraw::JuceColor(STimelineColors::Entry(90));
    const juce::Colour mismatch = SDraw::JuceColor(STimelineColors::Entry(91));
    // A pixel of the tile that the waveform, name and marks leave alone.
    const auto tile = [&](SElementBase* e) { return BinTestPaint(e, e, false, 40, 38); };

    // No project: every tile in entry 90.
    EXPECT_EQ(tile(three), background);

    // Block 1 of the cue selected on the timeline: it leads to block 2 only.
    ASSERT_NE(m_Window->NewDocument(nullptr), nullptr);
    SCommandController* commands = m_Window->GetCurrentTimelineView()->GetProjectController().GetCommandController();
    // The track is built from a copy of block 1, so the element that belongs to the bin's file
    // stays out of the document.
    std::unique_ptr<SSeqTrack> made(SApplicationController::Get()->CreateTrackForSameCueElements({one->MakeCopy()}));
    ASSERT_TRUE(commands->InsertTrack(made.get(), nullptr, true, STime(0.0), false, false, nullptr, false));
    SSeqTrack* fileTrack = nullptr;
    // The second file goes in at 10 s as an element of another track; the case with two tracks
    // selected needs it.
    ASSERT_TRUE(commands->InsertSoundFile(*plain, false, &fileTrack, STime(10.0), STime(-1.0), true, nullptr));
    SBroadcast::Get()->BroadcastAllWaiting();
    SElementVector all = DocumentElements(SElementBase::kAudioElements);
    SElementPtr onTimeline, fileElement;
    for (const SElementPtr& e : all)
        (e->GetType() == SElementBase::kBlockElement ? onTimeline : fileElement) = e;
    ASSERT_TRUE(onTimeline && fileElement);
    const auto selectOnly = [&](std::vector<SElementPtr> chosen) {
        // Clears the selection before setting the new one, so each case starts from nothing, and
        // delivers the queued messages before a tile is painted.
        commands->SelectAllElements(false);
        for (const SElementPtr& e : chosen)
            e->SetSelected(true);
        SBroadcast::Get()->BroadcastAllWaiting();
    };
    selectOnly({onTimeline});
    EXPECT_EQ(tile(two), background) << "block 1 leads to block 2";
    EXPECT_EQ(tile(three), mismatch) << "block 1 does not lead to block 3";
    // Block 1 has block 2 as its only successor, so even its own tile counts as a mismatch.
    EXPECT_EQ(tile(one), mismatch);
    // Two tracks selected: entry 90.
    selectOnly({onTimeline, fileElement});
    ASSERT_TRUE(DocumentProject().IsSelectedElementsInMultiTracks());
    EXPECT_EQ(tile(three), background);
    // No blocking: never the same file.
    selectOnly({onTimeline});
    // The timeline selection stays the same while the blocking is taken away and put back. The
    // colour changes both times, so it depends on the file having a blocking.
    file->SetBlocking(nullptr);
    EXPECT_EQ(tile(three), background);
    file->SetBlocking(cue.Blocking());
    EXPECT_EQ(tile(three), mismatch);
    selectOnly({});
    EXPECT_EQ(tile(three), background);

    // Marks: block 1 begins, block 3 ends; a section tile of blocks 1 to 3 has both.
    juce::Image image;
    BinTestPaint(one, one, false, 0, 0, &image);
    // BinTestPaint puts a new image into the variable on each call instead of drawing over the old
    // pixels, so this copy keeps the tile of block 1 when the next one is painted.
    const juce::Image beginning = image;
    BinTestPaint(three, three, false, 0, 0, &image);
    const juce::Image ending = image;
    BinTestPaint(one, three, true, 0, 0, &image);
    const juce::Image both = image;
    const auto differs = [](const juce::Image& a, const juce::Image& b, int x0, int x1) {
        // Compares rows 2 to 13 in the given columns only. The callers' columns lie within 3 to
        // 78, so the outermost pixels, where the selected tile has its outline, do not count as a
        // mark.
        for (int y = 2; y < 14; ++y)
            for (int x = x0; x < x1; ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return true;
        return false;
    };
    // Block 2 neither begins nor ends the cue, so its tile is the one without marks that the
    // others are compared with. It is also painted before the summary is loaded, which the first
    // waveform check uses.
    BinTestPaint(two, two, false, 0, 0, &image);
    const juce::Image none = image;
    EXPECT_TRUE(differs(beginning, none, 3, 12)) << "beginning mark at the left";
    EXPECT_FALSE(differs(beginning, none, 70, 79));
    EXPECT_TRUE(differs(ending, none, 68, 79)) << "ending mark at the right";
    EXPECT_TRUE(differs(both, none, 3, 12));
    EXPECT_TRUE(differs(both, none, 68, 79));
    EXPECT_EQ(both.getPixelAt(40, 0), SDraw::JuceColor(STimelineColors::Entry(48))) << "the selected outline";

    // The waveform only once the summary is loaded; a block of no length none.
    EXPECT_FALSE(BinTestHasColour(none, STimelineColors::Entry(51)));
    // Loading is asked for again on each pass until the summary reports that it is loaded; only
    // then can the tile be painted with its waveform.
    ASSERT_TRUE(PumpUntil([&] {
        if (file->GetWaveData().GetLoadState() != SWaveDataSummary::kLoaded)
            LoadWaveSummary(file->GetWaveData(), file->GetFile());
        return file->GetWaveData().GetLoadState() == SWaveDataSummary::kLoaded;
    }));
    BinTestPaint(two, two, false, 0, 0, &image);
    EXPECT_TRUE(BinTestHasColour(image, STimelineColors::Entry(51)));
    SElementPtr zero = two->MakeCopy();
    // End equal to start gives a length of zero. It is done on a copy, so block 2 of the bin keeps
    // its 2 s for the grid check below.
    zero->SetEnd(zero->GetStart());
    BinTestPaint(zero.get(), zero.get(), false, 0, 0, &image);
    EXPECT_FALSE(BinTestHasColour(image, STimelineColors::Entry(51)));

    // The grid's cells get theirs after the wave-data message.
    Table().SelectFile(file);
    SBroadcast::Get()->BroadcastGlobal(kMsgWaveDataLoaded, false, file, nullptr);
    SGridComponent::SGridCell* cell = Blocks().GetBlocksGrid().GetCell(1);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return cell->isShowing(); }));
    // The snapshot goes through the painting of the real cell component, whereas the checks above
    // call DrawBlockCell themselves.
    const juce::Image shot = cell->createComponentSnapshot(cell->getLocalBounds());
    EXPECT_TRUE(BinTestHasColour(shot, STimelineColors::Entry(51)));
}

TEST_F(BinPanelOnScreen, ControlBarPlaysTheSelectedBlocksOnTheBinsOwnPlayer)
{
    OpenOnBin();
    GeneratedCueFiles cue(BinTestCue(4));
    ASSERT_TRUE(cue.IsReady());
    SSoundFile* file = ImportCue(cue);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(m_Window->NewDocument(nullptr), nullptr);
    SProjectData& document = DocumentProject();
    // Counted before playing, so the test can show that the bin's player adds no track to the
    // document.
    const uint32_t documentTracks =
        document.GetTrack()->GetNumChildTracks(SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, true);
    m_Window->ShowBinTab();
    m_Window->FocusPanel(SMasterWindow::kPanelBin);
    Table().SelectFile(file);
    ASSERT_EQ(Blocks().GetSoundFile(), file);
    // Cells 2 and 3 are blocks 3 and 4, which cover 4 s to 8 s of the cue.
    Blocks().GetBlocksGrid().SetSelection(2, 3);

    SControlBar& bar = *m_Window->GetControlBar();
    FakeInput input;
    UiScript script;
    script.Click(input, bar.GetButton(SControlBar::kPlay));
    ASSERT_TRUE(PumpUntil([&] { return Table().GetCommands()->IsPlaying(); }));
    bool playing = false, canPlay = false;
    STime time;
    // Waits for a time beyond 4 s, not equal to it: the position must have moved on from the start
    // of the selection. The upper limit of 7 s leaves room for a slow machine and is still inside
    // the selected blocks.
    ASSERT_TRUE(PumpUntil([&] {
        Table().GetTransportState(playing, canPlay, time);
        return time > STime(4.0);
    }));
    EXPECT_TRUE(canPlay);
    EXPECT_LT(time, STime(7.0)) << "from block 3, which starts at 4 s";
    EXPECT_EQ(document.GetTrack()->GetNumChildTracks(SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio, true),
              documentTracks)
        << "the document is untouched";
    Table().Stop();
    EXPECT_FALSE(Table().GetCommands()->IsPlaying());
}

TEST_F(BinPanelOnScreen, ImportPanelOnlyUnderTheFinalCutProXTag)
{
    OpenOnBin();
    EXPECT_EQ(m_Window->GetPanel(SMasterWindow::kPanelFcpxImport), nullptr);
    // The first window is closed before the tag changes, because the panel is made or left out
    // while a window is being opened.
    m_Window.reset();
    SAppInfo::Get()->SetPlatformTag(SString(u"MAC"));
    SMasterWindow& window = Open();
    // Put back straight after opening and before the assertions, one of which may leave the test
    // early. The panel is found after that, so the tag matters only while the window is built.
    SAppInfo::Get()->SetPlatformTag(SString(u"WIN"));
    auto* import = dynamic_cast<SFCPXComponent*>(window.GetPanel(SMasterWindow::kPanelFcpxImport));
    ASSERT_NE(import, nullptr);
    window.ShowFcpxImport();
    EXPECT_TRUE(window.IsFcpxImportShown());
    // No markers were given yet, so the title ends after the colon and the table has no rows.
    EXPECT_EQ(import->GetTitle().getText(), "Final Cut Pro X Project: ");
    EXPECT_EQ(import->getNumRows(), 0);
}

} // namespace
} // namespace tf::test
