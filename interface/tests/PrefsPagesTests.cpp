// The preference pages of the albums, folders, export, network and plug-in
// hosts, each in a dialog window on the test display, driven by clicks and
// keys through the X server.
#include "../../services/tests/LibraryDatabaseTestSupport.h"
#include "PrefsTestSupport.h"
#include "SPrefsAlbums.h"
#include "SPrefsAlbumsProperties.h"
#include "SPrefsExport.h"
#include "SPrefsFolders.h"
#include "SPrefsNetwork.h"
#include "SPrefsPlugin.h"
#include "SQueryRemoveLibrary.h"
#include "SQueryRequestMediaDlg.h"

#include <fstream>

namespace {

using tf::test::FakeInput;
using tf::test::ModalWatchdog;
using tf::test::PrefsDialogHost;
using tf::test::PrefsFileIdentity;
using tf::test::PumpUntil;
using tf::test::UiScript;

// Shared fixture for the page tests: it adds the display check to PrefsTestBase and two small
// helpers. The fixtures for album properties and folders derive from it and fill their library
// after this set-up has run.
class PrefsPagesOnScreen : public tf::test::PrefsTestBase {
protected:
    // The display check comes before the base set-up, so a skipped test prepares nothing. A skip
    // leaves only this function, which is why derived fixtures must ask IsSkipped() before they go
    // on.
    void SetUp() override
    {
        TF_REQUIRE_DISPLAY();
        PrefsTestBase::SetUp();
    }
    // Keeps the order of the given list, so comparing the result checks the page's sorting as well
    // as its contents. Plain UTF-8 strings let a failed comparison print both lists.
    static std::vector<std::string> Names(const std::vector<SLibraryInfo>& libraries)
    {
        std::vector<std::string> names;
        for (const SLibraryInfo& library : libraries)
            names.push_back(library.GetName().ToUTF8());
        return names;
    }
    // Makes missing parent folders first, then writes a short, non-empty file over whatever had
    // the name. The stream is a temporary, so the file is written and closed when the statement
    // ends.
    static void Touch(const std::filesystem::path& file)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "audio";
    }
};

// ---------------------------------------------------------------------------------------------------------
// Albums

// Four owned libraries: Beta with all its cues on the drive, alpha with one,
// Gamma and Delta with none.
const std::initializer_list<const char*> kPrefsAlbumsLibraries = {
    "UPDATE Libs SET LibName = 'Beta' WHERE LibID = 1",
    "UPDATE Libs SET LibName = 'alpha' WHERE LibID = 2",
    "UPDATE Libs SET LibName = 'Gamma' WHERE LibID = 3",
    "UPDATE Libs SET LibName = 'Delta' WHERE LibID = 4",
    "UPDATE UserLibInfo SET IsOwned = 1",
    "INSERT INTO Locations(LocationID, Path, RefName, IsOnline, IsWritable, OldStyle) VALUES(5, '/music/', 'Music', "
    "1, 1, 0)",
    "UPDATE UserCueInfo SET LocationID = 5 WHERE CueID IN (4, 8, 12, 16, 1)"};

// Checks three orders in a row, each reached from the one before: names forwards as first shown,
// names backwards, then the copied state. The last needs the second as its starting point, so the
// steps can't be swapped.
TEST_F(PrefsPagesOnScreen, AlbumsSortByNameAndCopiedStateStably)
{
    // Sixteen cues over four libraries. The statements count on cues 4, 8, 12 and 16 being all of
    // library 1's and cue 1 being one of library 2's; another number of cues or libraries would
    // change the expected Yes, Partial and No.
    MakeLibrary(16, 4, kPrefsAlbumsLibraries);
    SPrefsAlbums page;
    PrefsDialogHost host(page, "PrefsAlbumsSort");
    page.PanelDisplayed();
    // Capitals come before small letters.
    EXPECT_EQ(Names(page.GetLibraries()), (std::vector<std::string>{"Beta", "Delta", "Gamma", "alpha"}));

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    auto& header = page.GetTable().getHeader();
    // Callers give a column id, but the header finds positions by index among the visible columns,
    // hence the conversion. The position is worked out at the call, so it fits the header's layout
    // at that moment.
    const auto headingCentre = [&header](int column) {
        return header.getColumnPosition(header.getIndexOfColumnId(column, true)).getCentre();
    };
    UiScript script;
    // The table is already sorted by column 1, so a click on that heading turns the order round. A
    // click on another heading, as for column 2 below, starts forwards.
    script.ClickAt(input, header, headingCentre(1));
    ASSERT_TRUE(Run(script));
    // The header tells the table of a new order asynchronously: wait for the page to have sorted.
    const std::vector<std::string> reversed{"alpha", "Gamma", "Delta", "Beta"};
    EXPECT_TRUE(PumpUntil([&] { return Names(page.GetLibraries()) == reversed; }));
    EXPECT_FALSE(header.isSortedForwards());
    // Repeats the condition waited for because a timed-out wait reports only false, while this
    // comparison prints the order the page really had.
    EXPECT_EQ(Names(page.GetLibraries()), reversed);

    // "No" before "Partial" before "Yes"; Gamma and Delta keep their order.
    script.ClickAt(input, header, headingCentre(2));
    ASSERT_TRUE(Run(script));
    // Worked from the reversed names: alpha, Gamma, Delta, Beta have the states Partial, No, No,
    // Yes. A stable sort gives Gamma, Delta, alpha, Beta; sorting by name again within equal
    // states would put Delta before Gamma and fail.
    const std::vector<std::string> byCopied{"Gamma", "Delta", "alpha", "Beta"};
    EXPECT_TRUE(PumpUntil([&] { return Names(page.GetLibraries()) == byCopied; }));
    EXPECT_EQ(header.getSortColumnId(), 2);
    EXPECT_EQ(Names(page.GetLibraries()), byCopied);
    std::vector<std::string> copied;
    for (const SLibraryInfo& library : page.GetLibraries())
        copied.push_back(library.IsOnlineString().ToUTF8());
    EXPECT_EQ(copied, (std::vector<std::string>{"No", "No", "Partial", "Yes"}));
}

// Follows the buttons through three states: nothing selected, a row selected, and the selection
// gone after a removal. Add and Singles need no row, so they are enabled from the start.
TEST_F(PrefsPagesOnScreen, AlbumsButtonsFollowTheSelectionAndARemovalClearsIt)
{
    MakeLibrary(16, 4, kPrefsAlbumsLibraries);
    SPrefsAlbums page;
    PrefsDialogHost host(page, "PrefsAlbumsRemove");
    page.PanelDisplayed();
    EXPECT_FALSE(page.GetRemoveButton().isEnabled());
    EXPECT_FALSE(page.GetMoreInfoButton().isEnabled());
    EXPECT_TRUE(page.GetAddButton().isEnabled());
    EXPECT_TRUE(page.GetSinglesButton().isEnabled());

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    int asked = 0;
    // Every dialog is answered with 1, which accepts it, but only the removal question is counted.
    // The cast yields true or false, which adds 1 or 0, so another box can't satisfy the wait for
    // asked == 1.
    AnswerDialogs([&asked](juce::Component& content, const juce::String&) {
        asked += dynamic_cast<SQueryRemoveLibrary*>(&content) != nullptr;
        return 1;
    });
    UiScript script;
    // Beta is the first row.
    script.ClickAt(input, page.GetTable(), {100, page.GetTable().getHeader().getHeight() + 5});
    // Waits for the button as well as the row, since the next script clicks Remove and a disabled
    // button would ignore it.
    script.Then([&] { return page.GetTable().getSelectedRow() == 0 && page.GetRemoveButton().isEnabled(); });
    ASSERT_TRUE(Run(script));
    EXPECT_TRUE(page.GetMoreInfoButton().isEnabled());

    script.Click(input, page.GetRemoveButton());
    ASSERT_TRUE(Run(script));
    ASSERT_TRUE(PumpUntil([&] { return asked == 1; }));
    // After the removal row 0 holds Delta. A selection kept by its number would leave Remove and
    // More Info acting on a library the user never picked, so it has to be cleared.
    EXPECT_EQ(page.GetTable().getSelectedRow(), -1);
    EXPECT_FALSE(page.GetRemoveButton().isEnabled());
    EXPECT_FALSE(page.GetMoreInfoButton().isEnabled());
    EXPECT_EQ(Names(page.GetLibraries()), (std::vector<std::string>{"Delta", "Gamma", "alpha"}));
}

TEST_F(PrefsPagesOnScreen, AlbumsSinglesOpenThePropertiesOfTheSinglesLibrary)
{
    MakeLibrary(16, 4, kPrefsAlbumsLibraries);
    SPrefsAlbums page;
    PrefsDialogHost host(page, "PrefsAlbumsSingles");
    page.PanelDisplayed();
    // With no row selected, the properties window can't take its library from the table; what it
    // shows must come from the Singles button.
    ASSERT_EQ(page.GetTable().getSelectedRow(), -1);

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    ModalWatchdog watchdog;
    juce::String title, heading;
    // A safe pointer turns null when its component is deleted. That lets the wait at the end tell
    // a window that has merely stopped being modal from one that is really gone.
    juce::Component::SafePointer<juce::Component> shown;
    // Finds the Done button and also records what the window shows. It gives null until the
    // current modal window holds the properties component, so it serves as the test for open, as
    // the target of the click and as the test for closed.
    const auto done = [&]() -> juce::Component* {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        auto* window = dynamic_cast<juce::DialogWindow*>(modal);
        auto* properties = window ? dynamic_cast<SPrefsAlbumsProperties*>(window->getContentComponent()) : nullptr;
        if (properties == nullptr)
            return nullptr;
        shown = window;
        title = window->getName();
        heading = properties->GetHeading().getText();
        return &properties->GetDoneButton();
    };
    // The click opens the window, which waits for Done while the test's own loop goes on: no loop of its own
    // inside the click.
    UiScript click;
    click.Click(input, page.GetSinglesButton());
    // Both conditions are needed: the click script must have finished, and the window must be up,
    // before a second script starts to send input.
    ASSERT_TRUE(PumpUntil([&] { return click.Done() && done() != nullptr; }));
    UiScript script;
    script.ClickWhenShown(input, done);
    ASSERT_TRUE(Run(script));
    // The window is deleted by a message of its own after it closes: the page and the libraries it shows stay until
    // it has gone.
    ASSERT_TRUE(PumpUntil([&] { return done() == nullptr && shown == nullptr; }));
    EXPECT_FALSE(watchdog.Fired());
    const juce::String singles = page.GetSinglesLibrary().GetName().GetJuceString();
    EXPECT_EQ(singles, "Purchased Online");
    EXPECT_EQ(heading, singles);
    EXPECT_EQ(title, singles + " Properties");
}

// A folder handed to the page before it shows is examined once the page shows: the library found there is asked
// about from a message of its own, not inside the page's timer, where its box would hold that timer until closed.
TEST_F(PrefsPagesOnScreen, AlbumsAskAboutTheLibraryOfAFolderHandedInOutsideTheirTimer)
{
    InstallStarterLibraryForTest(m_Common);
    // A fatal check inside a helper leaves only that helper, so the test has to ask for the
    // failure itself before building on the starter library.
    ASSERT_FALSE(HasFatalFailure());
    const std::filesystem::path disc = m_Home.path() / "NEWLIB_DISC";
    std::filesystem::create_directories(disc / "Library Enablers");
    {
        // The braces end the catalogue object's life before the volume list is set and the page
        // looks at the disc, so nothing here still holds the file when it is read.
        tf::test::LibraryFile catalogue(disc / "Library Enablers" / "NewLib.ovdb", "NewLibSig", "2021-03-04");
        catalogue.AddLib(50, "New Library", "NEWLIB_DISC", "NewLib");
        catalogue.AddCue(5001, "Harbour Lights");
        catalogue.Link(5001, 50);
        catalogue.AddMinimumRows(5001);
    }
    auto volumes = std::make_shared<FakeVolumes>();
    // The volume gets the same name as the disc given to AddLib, so the library and the folder on
    // the fake disc belong together. The list is handed to the manager before the page shows,
    // because that is when the folder is examined.
    volumes->Add(disc, "NEWLIB_DISC");
    SLibraryMgr::Get()->SetVolumeList(volumes);
    int asked = 0;
    int insideTimer = 0;
    // Notes for each dialog whether it was opened from within a timer callback. This must be asked
    // while the dialog is being answered; afterwards the callback would have ended and the answer
    // would tell nothing.
    AnswerDialogs([&](juce::Component&, const juce::String&) {
        ++asked;
        insideTimer += SModalDialog::IsInsideTimerCallback() ? 1 : 0;
        return 0; // declined
    });

    SPrefsAlbums page;
    PrefsDialogHost host(page, "PrefsAlbumsAddPath");
    // Must come before PanelDisplayed(), which starts the examination of a folder already handed
    // in.
    page.SetLibraryAddPath(SString::FromUTF8(disc.string() + "/"));
    page.PanelDisplayed();
    ASSERT_TRUE(PumpUntil([&] { return asked > 0; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(insideTimer, 0);
    SLibraryInfo library;
    // Declining may leave the library unknown or known but not owned, and both pass. The lookup is
    // tested first, so IsOwned() is read only from a library that was found.
    EXPECT_TRUE(!SLibraryMgr::Get()->GetLibraryFromID(50, library) || !library.IsOwned());
}

// ---------------------------------------------------------------------------------------------------------
// Album properties

class PrefsPropertiesOnScreen : public PrefsPagesOnScreen {
protected:
    // One library of twelve cues; cues 1 to 5 on the drive, as files of a
    // sound folder (cue 2's "file" a folder that cannot be deleted as one);
    // cue 6 bought in the store but not on the drive.
    void SetUp() override
    {
        PrefsPagesOnScreen::SetUp();
        // The base set-up returns here even when it has skipped the test; without this check the
        // files and the library would be made for a test that won't run.
        if (IsSkipped())
            return;
        m_Music = m_Common / "music";
        for (long cue = 1; cue <= 5; ++cue)
            if (cue != 2)
                Touch(m_Music / ("Cue" + std::to_string(cue) + ".kds"));
        // Touch makes the parents of its file, so Cue2.kds becomes a folder with a file in it. It
        // exists like the other cues' files, but deleting it as a single file fails, which the
        // removal test needs.
        Touch(m_Music / "Cue2.kds" / "inside");
        const std::string folder = m_Music.string() + "/";
        const std::string location = "INSERT INTO Locations(LocationID, Path, RefName, IsOnline, IsWritable, OldStyle) "
                                     "VALUES(5, '" +
                                     folder + "', 'Music', 1, 1, 0)";
        // The database joins the cue's number into the path: for cue 3 it is the folder followed
        // by Cue3.kds. The folder string ends in a slash, so none is added, and the names must
        // match those given to Touch.
        std::string paths =
            "UPDATE UserCueInfo SET LocationID = 5, Path = '" + folder + "Cue' || CueID || '.kds' WHERE CueID <= 5";
        // The list holds bare character pointers, so the two strings have to outlive this call.
        // Cue 6 is marked as a single but gets no location, which makes it bought and not on the
        // drive.
        MakeLibrary(12, 1,
                    {"UPDATE UserLibInfo SET IsOwned = 1", location.c_str(), paths.c_str(),
                     "UPDATE UserCueInfo SET IsSingle = 1 WHERE CueID = 6"});
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
        // m_Library being the one owned library.
        std::vector<SLibraryInfo> owned;
        ASSERT_EQ(SLibraryMgr::Get()->GetLibrariesOwned(owned), 1u);
        m_Library = owned[0];
    }
    // Table rows follow the order of GetCues(), which need not be the order of the ids, so tests
    // look up a cue's row instead of computing it. Gives -1 when the window doesn't list the cue.
    int RowOf(const SPrefsAlbumsProperties& window, long cueId) const
    {
        const auto& cues = window.GetCues();
        for (size_t i = 0; i < cues.size(); ++i)
            if (cues[i].GetID() == cueId)
                return static_cast<int>(i);
        return -1;
    }

    std::filesystem::path m_Music;
    SLibraryInfo m_Library;
};

TEST_F(PrefsPropertiesOnScreen, SummaryCountsAndButtonsFollowTheRowsCue)
{
    SPrefsAlbumsProperties window;
    window.SetLibrary(m_Library);
    PrefsDialogHost host(window, "PrefsPropertiesButtons");
    // Twelve cues, of which the set-up placed numbers 1 to 5. Cue 2 is counted although a folder
    // stands at its path, so the removal test also starts from 5.
    EXPECT_EQ(window.GetSummary().getText(), "12 selections, 5 copied to drive");
    EXPECT_EQ(window.GetHeading().getText(), m_Library.GetName().GetJuceString());
    EXPECT_FALSE(window.GetRemoveButton().isEnabled());
    EXPECT_FALSE(window.GetCopyButton().isEnabled());

    struct Case {
        const char* what;
        long cue;
        bool remove, copy;
    };
    // Remove goes with cues that are on the drive or bought, Copy with those not on the drive. Cue
    // 6 is both bought and absent, so it is the case that enables both.
    const Case cases[] = {
        {"on the drive", 1, true, false}, {"bought, not on the drive", 6, true, true}, {"neither", 7, false, true}};
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    auto& table = window.GetTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int row = RowOf(window, c.cue);
        ASSERT_GE(row, 0);
        // A row outside the visible part would have its centre outside the table, and the click
        // would miss it. Scrolling therefore comes before the position is read.
        table.scrollToEnsureRowIsOnscreen(row);
        UiScript script;
        script.ClickAt(input, table, table.getRowPosition(row, true).getCentre());
        // Waits for the new row, so the button checks below can't read the state left by the case
        // before.
        script.Then([&] { return table.getSelectedRow() == row; });
        ASSERT_TRUE(Run(script));
        EXPECT_EQ(window.GetRemoveButton().isEnabled(), c.remove);
        EXPECT_EQ(window.GetCopyButton().isEnabled(), c.copy);
        EXPECT_TRUE(window.GetDoneButton().isEnabled());
    }
}

TEST_F(PrefsPropertiesOnScreen, CopySendsTheSelectedCuesInOneCall)
{
    SPrefsAlbumsProperties window;
    window.SetLibrary(m_Library);
    PrefsDialogHost host(window, "PrefsPropertiesCopy");
    // The cues' disc is not mounted: the library manager asks for it once per
    // copy, and Cancel ends that copy.
    int mediaAsked = 0;
    // Counts only the request for the disc, and answers any dialog with 0, which is Cancel.
    AnswerDialogs([&mediaAsked](juce::Component& content, const juce::String&) {
        mediaAsked += dynamic_cast<SQueryRequestMediaDlg*>(&content) != nullptr;
        return 0;
    });
    // The last argument keeps the rows already selected, so the three calls add up to one
    // selection. Cues 7, 8 and 9 are neither bought nor on the drive, so Copy is enabled for them.
    for (long cue : {7, 8, 9})
        window.GetTable().selectRow(RowOf(window, cue), false, false);
    ASSERT_EQ(window.GetTable().getNumSelectedRows(), 3);
    ASSERT_TRUE(window.GetCopyButton().isEnabled());

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    UiScript script;
    script.Click(input, window.GetCopyButton());
    ASSERT_TRUE(Run(script));
    ASSERT_TRUE(PumpUntil([&] { return mediaAsked > 0; }));
    // The condition never holds, so this pumps messages for the whole time allowed. Had the page
    // sent the cues one by one, the requests for the second and third would arrive here and raise
    // the count above 1.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(mediaAsked, 1);
    EXPECT_EQ(window.GetSummary().getText(), "12 selections, 5 copied to drive");
}

TEST_F(PrefsPropertiesOnScreen, RemoveTakesOneCueACallAndStopsAtAFailure)
{
    SPrefsAlbumsProperties window;
    window.SetLibrary(m_Library);
    PrefsDialogHost host(window, "PrefsPropertiesRemove");
    AnswerDialogs([](juce::Component&, const juce::String&) { return 1; });
    // Cue 2, the one that can't be deleted, sits between two that can. This shows both that the
    // removal before the failure stands and that nothing after it is tried.
    for (long cue : {1, 2, 3})
        window.GetTable().selectRow(RowOf(window, cue), false, false);
    ASSERT_EQ(window.GetTable().getNumSelectedRows(), 3);

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    UiScript script;
    script.Click(input, window.GetRemoveButton());
    ASSERT_TRUE(Run(script));
    ASSERT_TRUE(PumpUntil([&] { return !m_DialogTexts.isEmpty(); }));
    // Cue 1 went; cue 2 could not; cue 3 was not tried.
    EXPECT_FALSE(std::filesystem::exists(m_Music / "Cue1.kds"));
    EXPECT_TRUE(std::filesystem::exists(m_Music / "Cue2.kds" / "inside"));
    EXPECT_TRUE(std::filesystem::exists(m_Music / "Cue3.kds"));
    ASSERT_EQ(m_DialogTexts.size(), 1);
    EXPECT_TRUE(m_DialogTexts[0].contains("Lbcp")) << m_DialogTexts[0];
    // Down from 5 by one: only cue 1 left the drive, so the summary follows what was really
    // removed and not the three cues selected.
    EXPECT_EQ(window.GetSummary().getText(), "12 selections, 4 copied to drive");
}

// ---------------------------------------------------------------------------------------------------------
// Folders

class PrefsFoldersOnScreen : public PrefsPagesOnScreen {
protected:
    void SetUp() override
    {
        PrefsPagesOnScreen::SetUp();
        if (IsSkipped())
            return;
        MakeLibrary(4, 1, {});
    }
};

TEST_F(PrefsFoldersOnScreen, TwoAddsAndAPageSwitchRebuildOnceAndNoChangeNone)
{
    SPrefsFolders page;
    PrefsDialogHost host(page, "PrefsFoldersAdd");
    page.PanelDisplayed();
    EXPECT_EQ(page.GetCommonPath().getText(), juce::String(m_Common.string()) + "/");
    // The number of locations at the start isn't fixed by the test, so the adds are checked
    // against it.
    const size_t before = page.GetLocations().size();

    std::vector<std::filesystem::path> answers = {m_Home.path() / "one", m_Home.path() / "two"};
    for (const auto& folder : answers)
        std::filesystem::create_directories(folder);
    size_t next = 0;
    // Stands in for the folder chooser. The counter picks the answer and tells how many choosers
    // have opened: the first click gets "one" and leaves it at 1, the second gets "two" and leaves
    // it at 2.
    SFileChooser::SetResponder([&](const SFileChooserRequest& request) {
        EXPECT_EQ(request.kind, SFileChooserRequest::kChooseFolder);
        EXPECT_EQ(request.title, "Choose a folder of sound files");
        return juce::Array<juce::File>{juce::File(answers[next++].string())};
    });
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    UiScript script;
    script.Click(input, page.GetAddButton());
    // Holds back the second click until the first chooser has been answered, so the two adds can't
    // overlap.
    script.Then([&] { return next == 1; });
    script.Click(input, page.GetAddButton());
    script.Then([&] { return next == 2; });
    ASSERT_TRUE(Run(script));
    EXPECT_EQ(page.GetLocations().size(), before + 2);
    EXPECT_TRUE(page.AreLocationsChanged());

    // Switching pages: one rebuild, which restarts the library worker.
    SLibraryMgr* manager = SLibraryMgr::Get();
    // The worker is stopped first so that finding it running after PanelHidden() proves a rebuild.
    // It is stopped again below for the opposite check: if it is still stopped at the end, no
    // rebuild took place.
    manager->StopLibMgrThread();
    page.PanelHidden();
    EXPECT_FALSE(page.AreLocationsChanged());
    EXPECT_TRUE(manager->IsLibMgrThreadRunning());
    manager->StopLibMgrThread();
    // Hidden again (the window closing) and a display and switch without a change: nothing.
    page.PanelHidden();
    page.PanelDisplayed();
    page.PanelHidden();
    EXPECT_FALSE(manager->IsLibMgrThreadRunning());
}

TEST_F(PrefsFoldersOnScreen, ButtonsFollowTheSelectedLocationAndANewDestinationIsAnnounced)
{
    const std::filesystem::path extra = m_Home.path() / "extra";
    std::filesystem::create_directories(extra);
    ASSERT_TRUE(
        SLibraryMgr::Get()->AddSupportFolder(SFileSpec(SString::FromUTF8(extra.string()), true), false, nullptr));
    SPrefsFolders page;
    PrefsDialogHost host(page, "PrefsFoldersButtons");
    page.PanelDisplayed();
    const auto& locations = page.GetLocations();
    // Row numbers of the three locations the test needs, -1 while not found. The default is looked
    // for in a separate condition because one location can be both common and default.
    int common = -1, added = -1, standing = -1;
    for (size_t i = 0; i < locations.size(); ++i) {
        if (locations[i].IsCommon())
            common = static_cast<int>(i);
        else if (locations[i].GetFolder().GetPath().ToUTF8() == extra.string() + "/")
            added = static_cast<int>(i);
        if (locations[i].IsDefault())
            standing = static_cast<int>(i);
    }
    ASSERT_GE(common, 0);
    ASSERT_GE(added, 0);
    ASSERT_GE(standing, 0);

    auto& table = page.GetTable();
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    // Returns whether the click led to the selection, so callers can stop at once; the button
    // checks would otherwise judge the wrong row.
    const auto select = [&](int row) {
        UiScript script;
        script.ClickAt(input, table, table.getRowPosition(row, true).getCentre());
        script.Then([&table, row] { return table.getSelectedRow() == row; });
        return Run(script);
    };
    // The default location: neither button.
    ASSERT_TRUE(select(standing));
    EXPECT_FALSE(page.GetRemoveButton().isEnabled());
    EXPECT_FALSE(page.GetCopyDestinationButton().isEnabled());
    ASSERT_TRUE(select(added));
    EXPECT_TRUE(page.GetRemoveButton().isEnabled());
    ASSERT_TRUE(page.GetCopyDestinationButton().isEnabled());
    EXPECT_EQ(SPrefsFolders::IconNameOf(locations[static_cast<size_t>(added)]), "PrefsFolders.png");

    // The new destination: the message names its path, its icon becomes the application's.
    AnswerDialogs([](juce::Component&, const juce::String&) { return 1; });
    UiScript script;
    script.Click(input, page.GetCopyDestinationButton());
    ASSERT_TRUE(Run(script));
    ASSERT_TRUE(PumpUntil([&] { return !m_DialogTexts.isEmpty(); }));
    EXPECT_TRUE(m_DialogTexts[0].contains(juce::String(extra.string()))) << m_DialogTexts[0];
    EXPECT_FALSE(page.GetRemoveButton().isEnabled());
    EXPECT_FALSE(page.GetCopyDestinationButton().isEnabled());
    bool found = false;
    // The location is found again by its path, since the list may have been rebuilt or reordered
    // by the change and the old row number may no longer fit.
    for (const SLocationInfo& location : page.GetLocations())
        if (location.GetFolder().GetPath().ToUTF8() == extra.string() + "/") {
            found = true;
            EXPECT_TRUE(location.IsDefault());
            EXPECT_EQ(SPrefsFolders::IconNameOf(location), "icon_64x64.png");
        }
    EXPECT_TRUE(found);
    // Choosing another destination is not an add or a removal, so it leaves the flag alone that
    // goes with the rebuild on a page switch.
    EXPECT_FALSE(page.AreLocationsChanged());

    // The common location, no longer the default: never removable, a destination when acceptable.
    for (size_t i = 0; i < page.GetLocations().size(); ++i)
        if (page.GetLocations()[i].IsCommon())
            common = static_cast<int>(i);
    // Guards the step below: a default location has both buttons disabled, so the checks would say
    // nothing about the common one.
    ASSERT_FALSE(page.GetLocations()[static_cast<size_t>(common)].IsDefault());
    ASSERT_TRUE(select(common));
    EXPECT_FALSE(page.GetRemoveButton().isEnabled());
    // Compared with the library manager's own verdict on the folder, so the check holds whichever
    // way that verdict falls.
    EXPECT_EQ(page.GetCopyDestinationButton().isEnabled(),
              SLibraryMgr::Get()->IsAcceptableAsDefaultFolder(
                  page.GetLocations()[static_cast<size_t>(common)].GetFolder(), false));
}

// ---------------------------------------------------------------------------------------------------------
// Export

TEST_F(PrefsPagesOnScreen, ExportTemplateIsStoredWhenAnEditEndsAndOnlyWhenChanged)
{
    SPrefsExport page;
    PrefsDialogHost host(page, "PrefsExport");
    page.PanelDisplayed();
    const juce::String standard = "#SN - #BN [#SM;#SS;#SF]";
    EXPECT_EQ(page.GetTemplateEditor().getText(), standard);
    EXPECT_TRUE(page.GetEmbedBox().getToggleState()); // never written
    // Showing the standard template is not the same as storing it: the preference stays empty
    // until an edit ends.
    EXPECT_EQ(SUserPrefs::Get()->GetExportTemplateString(), u"");

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    // The first edit that ends stores the default, even unchanged.
    UiScript script;
    script.Type(input, page.GetTemplateEditor(), "\n");
    ASSERT_TRUE(Run(script));
    ASSERT_TRUE(
        PumpUntil([] { return SUserPrefs::Get()->GetExportTemplateString() == SString(u"#SN - #BN [#SM;#SS;#SF]"); }));

    // An edit ended on the stored text writes nothing.
    const std::string identity = PrefsFileIdentity(UserSettingsFile());
    script.Type(input, page.GetTemplateEditor(), "\n");
    ASSERT_TRUE(Run(script));
    // Pumps for a while with a condition that never holds, so a late write would have time to
    // reach the file before its identity is compared.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(PrefsFileIdentity(UserSettingsFile()), identity);

    // Cleared: the sample shows the default's at once; the end restores and stores the default.
    SUserPrefs::Get()->SetExportTemplateString(SString(u"#SN"));
    // The preference was set directly, so the page has to be shown again for its editor to take up
    // the new text.
    page.PanelDisplayed();
    EXPECT_EQ(page.GetTemplateEditor().getText(), "#SN");
    // Computed by the naming class with its default template, not written out, so the expected
    // sample follows the formatter.
    const juce::String sampleOfDefault = [] {
        SExportFileSegmentNaming naming;
        return naming.GetFormattedFilename(SString(), true).GetJuceString();
    }();
    page.GetTemplateEditor().selectAll();
    script.Type(input, page.GetTemplateEditor(), "\b");
    script.Then([&] { return page.GetTemplateEditor().isEmpty(); });
    ASSERT_TRUE(Run(script));
    EXPECT_TRUE(PumpUntil([&] { return page.GetSampleLabel().getText() == sampleOfDefault; }))
        << page.GetSampleLabel().getText();
    // Clearing the editor changes the sample at once but not the preference: the old template
    // stays stored until Return ends the edit.
    EXPECT_EQ(SUserPrefs::Get()->GetExportTemplateString(), u"#SN");
    script.Type(input, page.GetTemplateEditor(), "\n");
    ASSERT_TRUE(Run(script));
    ASSERT_TRUE(
        PumpUntil([] { return SUserPrefs::Get()->GetExportTemplateString() == SString(u"#SN - #BN [#SM;#SS;#SF]"); }));
    EXPECT_EQ(page.GetTemplateEditor().getText(), standard);

    // The embed box stores each click at once.
    script.Click(input, page.GetEmbedBox());
    ASSERT_TRUE(Run(script));
    ASSERT_TRUE(PumpUntil([] { return !SAppPrefs::Get()->GetEmbedProjectDataInExportedFiles(); }));
}

// ---------------------------------------------------------------------------------------------------------
// Network

TEST_F(PrefsPagesOnScreen, NetworkStrictNamingDefaultsOnAndReloadsOnAModeChange)
{
    SPrefsNetwork page;
    PrefsDialogHost host(page, "PrefsNetwork");
    page.PanelDisplayed();
    EXPECT_TRUE(page.GetStrictNamingBox().getToggleState());
    EXPECT_EQ(page.GetStrictNamingLabel().getText(), "Use strict export naming");

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    UiScript script;
    script.Click(input, page.GetStrictNamingBox());
    ASSERT_TRUE(Run(script));
    ASSERT_TRUE(PumpUntil([] { return !SAppPrefs::Get()->GetStrictExportNaming(); }));

    // Changed behind the page, then the application mode changes.
    SAppPrefs::Get()->SetStrictExportNaming(true);
    // Setting the preference doesn't reach the page by itself, so the box still shows the value
    // from the click. This makes sure the check after the broadcast sees a real change.
    EXPECT_FALSE(page.GetStrictNamingBox().getToggleState());
    // No messages are pumped before the next check, so the page has to reload its box within this
    // call.
    SBroadcast::Get()->BroadcastGlobal(kMsgAppModeChange, false, nullptr, nullptr);
    EXPECT_TRUE(page.GetStrictNamingBox().getToggleState());
}

// ---------------------------------------------------------------------------------------------------------
// Plug-in hosts

TEST_F(PrefsPagesOnScreen, PluginHostsKeepOneSetOfValuesPerHost)
{
    SPrefsPlugin page;
    PrefsDialogHost host(page, "PrefsPlugin");
    page.PanelDisplayed();
    // Nothing stored: Premiere Pro, the project folder, 48k, WAVE, no folder field.
    EXPECT_EQ(page.GetHostMenu().getText(), "Adobe Premiere Pro");
    EXPECT_TRUE(page.GetProjectFolderButton().getToggleState());
    EXPECT_EQ(page.GetSoundFormatMenu().getText(), "Digital Video (48k)");
    EXPECT_EQ(page.GetFileTypeMenu().getText(), "WAVE");
    EXPECT_FALSE(page.GetExportFolderField().isEnabled());
    EXPECT_FALSE(page.GetChooseButton().isEnabled());

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    UiScript script;
    script.Click(input, page.GetAlwaysUseButton());
    ASSERT_TRUE(Run(script));
    // The value 2 is the "always use" choice. The other hosts' options still read 0 below, so the
    // click was stored for the selected host alone.
    ASSERT_TRUE(PumpUntil([] { return SUserPrefs::Get()->GetPremProFolderOption() == 2; }));
    EXPECT_TRUE(page.GetExportFolderField().isEnabled());
    EXPECT_TRUE(page.GetChooseButton().isEnabled());
    EXPECT_EQ(SUserPrefs::Get()->GetAfterEffectsFolderOption(), 0);
    EXPECT_EQ(SUserPrefs::Get()->GetSonyVegasFolderOption(), 0);

    // Another host shows its own option, and the Premiere choice stays.
    page.GetHostMenu().setSelectedId(kPlugInAfterEffects, juce::sendNotificationSync);
    // The menu was changed with a synchronous notification, so its effects can be checked right
    // away, without pumping.
    EXPECT_EQ(SUserPrefs::Get()->GetAppLinkSelectedOption(), kPlugInAfterEffects);
    EXPECT_TRUE(page.GetProjectFolderButton().getToggleState());
    EXPECT_FALSE(page.GetChooseButton().isEnabled());
    EXPECT_EQ(SUserPrefs::Get()->GetPremProFolderOption(), 2);

    // Studio has no settings, and its link leads to its own page.
    page.GetHostMenu().setSelectedId(kPlugInStudio, juce::sendNotificationSync);
    EXPECT_TRUE(page.GetNoneGroup().isVisible());
    EXPECT_FALSE(page.GetFolderGroup().isVisible());
    EXPECT_FALSE(page.GetExportSettingsGroup().isVisible());
    // The argument keeps the query parameters in the text; the page name looked for below could
    // otherwise be lost.
    const juce::String link = page.GetLearnMoreLink().getURL().toString(true);
    EXPECT_TRUE(link.contains("page,avidstudioinfo&")) << link;
    EXPECT_TRUE(link.startsWith(SLocation::BuildHttpLink(SString()).GetJuceString())) << link;
}

TEST_F(PrefsPagesOnScreen, PluginHostsShowValuesOutOfRangeAsDefaultsWithoutWriting)
{
    // Pairs what is stored with what the page should show. The first three numbers go into the
    // preferences, the last three texts are expected in the menus.
    struct Case {
        const char* what;
        int storedHost;
        int storedRate;
        int storedType;
        const char* host;
        const char* rate;
        const char* type;
    };
    // Rates 1 and 3 both show as 48k while 2 shows as 44k; type 1 shows as AIFF and 7 as WAVE.
    // Hosts 0 and 6 fall back to Premiere Pro, so its rate and type are the ones shown.
    const Case cases[] = {
        {"sample rate 1", kPlugInPremierePro, 1, 1, "Adobe Premiere Pro", "Digital Video (48k)", "AIFF"},
        {"host never chosen", 0, 2, 0, "Adobe Premiere Pro", "Audio CD (44k)", "WAVE"},
        {"host 6", 6, 3, 7, "Adobe Premiere Pro", "Digital Video (48k)", "WAVE"},
        {"Vegas", kPlugInVegas, 2, 1, "VEGAS Pro/Movie Studio", "Audio CD (44k)", "AIFF"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SUserPrefs* prefs = SUserPrefs::Get();
        prefs->SetAppLinkSelectedOption(c.storedHost);
        prefs->SetPremProSampleRate(c.storedRate);
        prefs->SetPremProFileType(c.storedType);
        // Vegas gets the same rate and type as Premiere Pro, so a case needs one expected pair
        // whichever host the page ends up showing.
        prefs->SetSonyVegasSampleRate(c.storedRate);
        prefs->SetSonyVegasFileType(c.storedType);
        SPrefsPlugin page;
        PrefsDialogHost host(page, "PrefsPluginRange");
        page.PanelDisplayed();
        PumpUntil([] { return false; }, 50); // the host menu's notification comes later
        EXPECT_EQ(page.GetHostMenu().getText(), c.host);
        EXPECT_EQ(page.GetSoundFormatMenu().getText(), c.rate);
        EXPECT_EQ(page.GetFileTypeMenu().getText(), c.type);
        // Shown corrected, kept as stored.
        EXPECT_EQ(prefs->GetPremProSampleRate(), c.storedRate);
        // Read after the pumping above, so a correction written back by the menu's late
        // notification would be caught. In the case "host 6", type 7 shows as WAVE and must still
        // be stored as 7.
        EXPECT_EQ(prefs->GetPremProFileType(), c.storedType);
        EXPECT_EQ(prefs->GetSonyVegasSampleRate(), c.storedRate);
    }
}

} // namespace
