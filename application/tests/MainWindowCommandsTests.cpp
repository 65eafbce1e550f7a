// The main window's commands, menu bar and status bar, and the document-wide
// commands behind them: the command table against a fixture, the rules that
// make commands active, the menus as the menu bar builds them, the report,
// the starting timecode and Exit.
#include "FakeOpener.h"
#include "MainWindowTestSupport.h"
#include "MenuTestSupport.h"
#include "OnlinePeer.h"
#include "SAccountMgr.h"
#include "SBroadcast.h"
#include "SControlBar.h"
#include "SExportSettings.h"
#include "SFileChooser.h"
#include "SFocusable.h"
#include "SJuceProjectSettingsDlg.h"
#include "SJuceTimelineView.h"
#include "SLocation.h"
#include "SMainMenuModel.h"
#include "SMasterWindow.h"
#include "SMessageDialog.h"
#include "SModalDialog.h"
#include "SPluginManagerSubBase.h"
#include "SProjectData.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SStatusBarComponent.h"
#include "SStoreComponent.h"
#include "STNRCommandController.h"
#include "STNRProjectController.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "SVerticalStripContainer.h"
#include "SWindowEventCatchUp.h"
#include "SoundFileSupport.h"
#include "WStoreWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace tf::test {
namespace {

// A host plug-in manager as the bridge will make it: the kind of host, its
// connection and whether it runs are set by the test.
class CommandsPluginManager : public SPluginManagerSubBase {
public:
    // The constructor publishes this object through the static sub-base pointer and the destructor
    // sets that pointer to null. A manager therefore counts just for the scope it lives in, and
    // two must not overlap, since the first one destroyed would clear the pointer for the other.
    CommandsPluginManager() { s_pSubBaseInstance = this; }
    ~CommandsPluginManager() override { s_pSubBaseInstance = nullptr; }
    void CreateCommunication(ePluginControllerType) override {}
    void CloseConnection(ePluginControllerType) override {}
    ePlugInType GetPluginType() override { return m_Type; }
    void SetPluginType(ePlugInType type) override { m_Type = type; }
    void SetRunningState(bool running) override { m_bRunning = running; }
    bool IsRunning() const override { return m_bRunning; }
    ePlugInType ActivePlugin() override { return m_Active; }
    // Derived from m_Active and not from m_Type or m_bRunning, so a test that wants an active host
    // has to set m_Active as well as m_Type.
    bool IsPluginActive() override { return m_Active != kPlugInNone; }

    ePlugInType m_Type = kPlugInNone;
    ePlugInType m_Active = kPlugInNone;
    bool m_bRunning = false;
};

// A bare panel for the store's place in the window. Its focus callbacks do nothing, so a test that
// uses it sees the window's own bookkeeping of the focused panel and no store behaviour.
class CommandsStorePanel : public juce::Component, public SFocusable {
public:
    void OnFocusGained() override {}
    void OnFocusLost() override {}
};

// Base of the tests below. It answers modal dialogs through one responder and offers shortcuts
// that ask the window directly for a command's state, so a test sees the state as it is at that
// moment.
class MainWindowCommandsOnScreen : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A skip inside the base SetUp ends just that function, so it has to be asked for here
        // before anything else is set up.
        if (IsSkipped())
            return;
        // The tests compare menu texts, button captions and dialog titles with English words, so
        // the English strings must be open before a window is made.
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        // Dialogs are answered by the test; messages are written down.
        SModalDialog::SetResponder([this](juce::Component& content, const juce::String& title) {
            // Content without a label of the ID "message" leaves no entry, so m_Messages holds the
            // texts of message boxes while other dialogs still reach m_Answer.
            if (auto* text = dynamic_cast<juce::Label*>(content.findChildWithID("message")))
                m_Messages.push_back(text->getText().toStdString());
            // Without an m_Answer a dialog gets 1, the value the tests use for OK; 0 is their
            // value for Cancel.
            return m_Answer ? m_Answer(content, title) : 1;
        });
    }
    void TearDown() override
    {
        // The responder captures this fixture, and m_Answer may hold references to locals of the
        // finished test body. It is removed first, so that nothing in the rest of the teardown can
        // call it.
        SModalDialog::SetResponder({});
        SMessageDialog::Destroy();
        SAccountMgr::Destroy();
        MainWindowFixture::TearDown();
    }
    const char* ScreenshotPrefix() const override { return "MainWindowCommands_"; }

    juce::ApplicationCommandInfo Info(juce::CommandID id)
    {
        juce::ApplicationCommandInfo info(id);
        // Fills a fresh record straight from the window and not from the command manager's stored
        // copy, so enabled and ticked states are worked out anew at each call.
        m_Window->getCommandInfo(id, info);
        return info;
    }
    bool Active(juce::CommandID id) { return (Info(id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }
    bool Ticked(juce::CommandID id) { return (Info(id).flags & juce::ApplicationCommandInfo::isTicked) != 0; }
    // Goes past the command manager, so its check for disabled commands does not apply. The result
    // tells whether the window handled the id, not whether anything came of it.
    bool Perform(juce::CommandID id) { return m_Window->perform(juce::ApplicationCommandTarget::InvocationInfo(id)); }
    static STNRCommandController& Commands(SJuceTimelineView& view)
    {
        return *view.GetProjectController().GetTNRCommandController();
    }
    // A document whose project holds a placeholder element from 0 s.
    SJuceTimelineView* DocumentWithContent()
    {
        // Gives nullptr when either the document or the placeholder cannot be made, so callers
        // need one check for both.
        SJuceTimelineView* view = m_Window->NewDocument(nullptr);
        if (view == nullptr || !Commands(*view).AddPlaceholder())
            return nullptr;
        // Waiting broadcasts are delivered before the view is handed back, so that listeners have
        // taken in the new element when the caller asks for command states.
        SBroadcast::Get()->BroadcastAllWaiting();
        return view;
    }
    // The items of a menu, by text, with their state ("" for separators).
    struct MenuEntry {
        std::string text;
        int id;
        bool enabled;
        bool submenu;
    };
    // Copies what the tests need out of the menu, so the entries stay valid after a temporary menu
    // passed in is gone. A separator becomes an empty text, which is how the tests recognise one.
    static std::vector<MenuEntry> Entries(const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const auto& item = it.getItem();
            entries.push_back({item.isSeparator ? std::string() : item.text.toStdString(), item.itemID, item.isEnabled,
                               item.subMenu != nullptr});
        }
        return entries;
    }
    // The result points into the menu passed in and lasts no longer than that menu or its next
    // assignment. It is nullptr both when no item has the text and when the first such item has no
    // sub-menu.
    static const juce::PopupMenu* SubMenu(const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().text == text)
                return it.getItem().subMenu.get();
        return nullptr;
    }

    // Grows through the whole test; a test that counts messages per step has to clear it before
    // each step.
    std::vector<std::string> m_Messages;
    // Returns the button value for a dialog. Its lambdas mostly capture locals of the test body,
    // so they must not be called once the body has ended.
    std::function<int(juce::Component&, const juce::String&)> m_Answer;
};

TEST_F(MainWindowCommandsOnScreen, CommandTableMatchesTheFixtureAndLeavesOtherIdsAlone)
{
    SMasterWindow& window = Open();
    std::ifstream fixture(std::string(TF_TEST_DATA_DIR) + "main_window_commands.txt");
    ASSERT_TRUE(fixture.good());
    juce::Array<juce::CommandID> ids;
    ids.add(42); // ids already there stay in front
    window.getAllCommands(ids);
    // One id was there before and the window appends 93, which makes 94.
    ASSERT_EQ(ids.size(), 94);
    EXPECT_EQ(ids[0], 42);

    int row = 0;
    for (std::string line; std::getline(fixture, line);) {
        if (line.empty())
            continue;
        // Empty fields are kept as tokens, so a command without keys still yields four fields and
        // passes the size check.
        const juce::StringArray fields = juce::StringArray::fromTokens(juce::String(line), "|", "");
        ASSERT_EQ(fields.size(), 4) << line;
        const juce::CommandID id = juce::CommandID(fields[0].getHexValue32());
        SCOPED_TRACE(line);
        // Counted up before use, so the first fixture line is compared with ids[1] and the 42 at
        // index 0 is passed over.
        ++row;
        // Stops the test when the fixture has more lines than the window has commands, before ids
        // is read past its end.
        ASSERT_LT(row, ids.size());
        EXPECT_EQ(ids[row], id) << "ascending, run by run";
        const juce::ApplicationCommandInfo info = Info(id);
        EXPECT_EQ(info.shortName, fields[1]);
        EXPECT_EQ(info.categoryName, fields[2]);
        EXPECT_FALSE(info.description.isEmpty());
        const std::vector<juce::KeyPress> expected = CommandsFixtureKeys(fields[3]);
        // The sizes must agree before the loop below indexes both lists; the keys are then
        // compared in order, so the first key of a command matters too.
        ASSERT_EQ(info.defaultKeypresses.size(), int(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(info.defaultKeypresses[int(i)], expected[i])
                << info.defaultKeypresses[int(i)].getTextDescription();
    }
    // A fixture that ends early would pass each comparison above, so the number of lines compared
    // is checked as well.
    EXPECT_EQ(row, 93);

    // Ids outside the set: the record stays as it was, and nothing is performed.
    for (const juce::CommandID id : {0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2020, 0x2700}) {
        juce::ApplicationCommandInfo info(id);
        // The record is given recognisable values first; an id that the window wrongly filled in
        // or reset would show as a changed name, category or flag.
        info.setInfo("Mine", "Untouched", "Other", juce::ApplicationCommandInfo::isTicked);
        window.getCommandInfo(id, info);
        EXPECT_EQ(info.shortName, "Mine") << id;
        EXPECT_EQ(info.categoryName, "Other") << id;
        EXPECT_EQ(info.flags, juce::ApplicationCommandInfo::isTicked) << id;
        EXPECT_FALSE(Perform(id)) << id;
    }
    // Commands whose targets are missing are still handled.
    for (const juce::CommandID id : {0x2002, 0x2010, 0x2016, 0x2500})
        EXPECT_TRUE(Perform(id)) << id;
}

TEST_F(MainWindowCommandsOnScreen, ActiveAndTickedRulesFollowDocumentsFocusAndHosts)
{
    SMasterWindow& window = Open();
    // No document.
    struct Case {
        juce::CommandID id;
        bool active;
    };
    // Commands that need a document are expected off here. Several of them, such as 0x2008 and
    // 0x201B, come back in the next table, where a new document turns them on.
    for (const Case& c : {Case{0x2000, true},
                          {0x2001, true},
                          {0x2015, true},
                          {0x201F, true},
                          {0x2008, false},
                          {0x2009, false},
                          {0x200A, false},
                          {0x201B, false},
                          {0x210A, false},
                          {0x200C, false},
                          {0x2014, false},
                          {0x201E, false},
                          {0x2100, false},
                          {0x2400, false},
                          {0x2501, true}})
        EXPECT_EQ(Active(c.id), c.active) << std::hex << c.id;

    // A document without content and without changes.
    SJuceTimelineView* empty = window.NewDocument(nullptr);
    ASSERT_NE(empty, nullptr);
    for (const Case& c : {Case{0x2008, true},
                          {0x2009, true},
                          {0x201B, true},
                          {0x210A, true},
                          {0x201E, true},
                          {0x200B, false},
                          {0x200C, false},
                          {0x200D, false},
                          {0x2014, false},
                          {0x201C, false}})
        EXPECT_EQ(Active(c.id), c.active) << std::hex << c.id;

    // Content makes export, cut video and report possible; the edit makes revert possible.
    SJuceTimelineView* view = DocumentWithContent();
    // The window now has two documents and the states follow the one just made: the four ids
    // checked next were all inactive for the empty document above.
    ASSERT_NE(view, nullptr);
    for (const juce::CommandID id : {0x200B, 0x200C, 0x200D, 0x2014})
        EXPECT_TRUE(Active(id)) << std::hex << id;

    // While the store is focused, export and report follow the music search (none here).
    window.SetPanel(SMasterWindow::kPanelStore, std::make_unique<CommandsStorePanel>());
    // Installing the panel is not enough for the store rule; the store counts as focused after
    // this call, which the next assertion makes sure of before the states are read.
    window.FocusPanel(SMasterWindow::kPanelStore);
    ASSERT_TRUE(window.IsStoreFocused());
    EXPECT_FALSE(Active(0x200C));
    EXPECT_FALSE(Active(0x2014));
    EXPECT_TRUE(Active(0x200D)) << "the cut-video export ignores the store";
    // The focus goes back to the timeline so that the store rule does not reach into the checks
    // that follow.
    window.FocusPanel(SMasterWindow::kPanelTimeline);

    // Host kinds: without a manager every host command is inactive.
    for (const juce::CommandID id : {0x200E, 0x200F, 0x2010, 0x2011, 0x2012, 0x2013})
        EXPECT_FALSE(Active(id)) << std::hex << id;
    // One host and the ids expected to be active for it; the others of the six host commands must
    // be inactive.
    struct HostCase {
        ePlugInType kind;
        bool running;
        std::vector<juce::CommandID> active;
    };
    const HostCase hosts[] = {
        {kPlugInPremierePro, false, {0x200E, 0x2013}},
        {kPlugInPremiereElements, false, {0x200E, 0x2013}},
        {kPlugInAfterEffects, false, {0x200F, 0x2013}},
        {kPlugInFinalCutProX, false, {0x2010, 0x2013}},
        {kPlugInStudio, false, {0x2013}},
        {kPlugInStudio, true, {0x2011, 0x2013}},
        {kPlugInVegas, false, {0x2012, 0x2013}},
    };
    for (const HostCase& host : hosts) {
        // Lives for one pass of the loop. Its destructor clears the static pointer, so each case
        // starts without the manager of the case before.
        CommandsPluginManager manager;
        manager.m_Type = manager.m_Active = host.kind;
        manager.m_bRunning = host.running;
        for (const juce::CommandID id : {0x200E, 0x200F, 0x2010, 0x2011, 0x2012, 0x2013}) {
            // For example kPlugInStudio that is not running expects just 0x2013, and the same host
            // running expects 0x2011 as well, so 0x2011 is the one id that depends on the running
            // state here.
            const bool expected = std::find(host.active.begin(), host.active.end(), id) != host.active.end();
            EXPECT_EQ(Active(id), expected)
                << "kind " << host.kind << " running " << host.running << " command " << std::hex << id;
        }
    }

    // Ticks follow the settings and flip with their commands.
    for (const juce::CommandID id : {0x2208, 0x2209, 0x220A, 0x220B, 0x2204}) {
        // Each command is performed twice: the first must flip the tick and the second must bring
        // it back, which also leaves the setting as it was found.
        const bool before = Ticked(id);
        EXPECT_TRUE(Perform(id));
        EXPECT_NE(Ticked(id), before) << std::hex << id;
        EXPECT_TRUE(Perform(id));
        EXPECT_EQ(Ticked(id), before) << std::hex << id;
    }
    // The loop shows that the tick flips but not which way round it is; this ties it to the stored
    // preference.
    EXPECT_EQ(Ticked(0x2209), SUserPrefs::Get()->GetAutoAudition());
}

TEST_F(MainWindowCommandsOnScreen, MenusShowCommandsRecentFilesStoreAndHelp)
{
    SMasterWindow& window = Open();
    SMainMenuModel* model = window.GetMenuModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(window.GetContainer()->GetMenuBar().getModel(), model);
    EXPECT_EQ(model->getMenuBarNames(),
              juce::StringArray({"File", "Edit", "View", "Tracks", "Timeline", "Playback", "Tools", "Store", "Help"}));
    // The nine titles have the indexes 0 to 8, so 9 is the first one past the end and must give an
    // empty menu.
    EXPECT_TRUE(Entries(model->getMenuForIndex(9, "")).empty());

    // Without recent files the sub-menu is empty.
    window.ClearRecentFiles();
    // A menu is built from the state at the time of the call. It does not follow later changes,
    // which is why the File menu is fetched again after files have been added.
    juce::PopupMenu file = model->getMenuForIndex(0, "File");
    ASSERT_NE(SubMenu(file, "Open Recent"), nullptr);
    EXPECT_TRUE(Entries(*SubMenu(file, "Open Recent")).empty());

    // A deleted file is left out; the others come newest first with "Clear Recent Files".
    ScopedTempDir dir;
    for (const char* name : {"Old.seq", "Gone.seq", "New.seq"}) {
        // The temporary stream closes at the end of the statement, so the file is on disk before
        // it is added to the recent files.
        std::ofstream(dir / name) << "x";
        window.AddRecentFile(SFileSpec(SString::FromUTF8((dir / name).string())));
    }
    // Removed after it was added, so the entry is in the recent list and it is the building of the
    // menu that has to leave it out.
    std::filesystem::remove(dir / "Gone.seq");
    file = model->getMenuForIndex(0, "File");
    const auto recent = Entries(*SubMenu(file, "Open Recent"));
    // Two files that still exist, a separator and the clearing item make four entries; Gone.seq
    // would make a fifth.
    ASSERT_EQ(recent.size(), 4u);
    EXPECT_EQ(recent[0].text, "New.seq");
    EXPECT_EQ(recent[0].id, 0x2002);
    EXPECT_EQ(recent[1].text, "Old.seq");
    EXPECT_TRUE(recent[2].text.empty());
    EXPECT_EQ(recent[3].text, "Clear Recent Files");
    // The arguments are the item's id and the index of its top-level menu, 0 for File.
    model->menuItemSelected(SMainMenuModel::kItemClearRecentFiles, 0);
    EXPECT_EQ(window.GetRecentFiles().getNumFiles(), 0);

    // Command items show the command's name and state; Import From has no FCPX item on this platform.
    const auto fileEntries = Entries(file);
    // Searched by id, so the check does not depend on where the item stands in the menu. The
    // entries come from the File menu built before the recent files were cleared, which makes no
    // difference to this item.
    const auto close = std::find_if(fileEntries.begin(), fileEntries.end(), [](auto& e) { return e.id == 0x2008; });
    ASSERT_NE(close, fileEntries.end());
    EXPECT_EQ(close->text, "Close");
    EXPECT_FALSE(close->enabled) << "no document";
    EXPECT_EQ(std::count_if(fileEntries.begin(), fileEntries.end(), [](auto& e) { return e.id == 0x2010; }), 0);
    const auto importFrom = Entries(*SubMenu(file, "Import From"));
    ASSERT_EQ(importFrom.size(), 1u);
    EXPECT_EQ(importFrom[0].id, 0x2017);

    // Store texts and states by account state.
    struct StoreCase {
        bool loggedIn;
        const char* login;
        bool loginEnabled;
    };
    for (const StoreCase& c : {StoreCase{false, "Login...", true}, StoreCase{true, "Logged In", false}}) {
        // Both cases differ in the first argument alone, and the menu is built anew after each
        // call, so the texts below follow the account state and not an earlier menu.
        SAccountMgr::Get()->UpdateServerLogin(c.loggedIn ? SString(u"user@example.org") : SString(), SString(u"Ann"));
        const auto store = Entries(model->getMenuForIndex(7, "Store"));
        ASSERT_EQ(store.size(), 5u);
        EXPECT_EQ(store[0].text, c.login);
        EXPECT_EQ(store[0].enabled, c.loginEnabled);
        EXPECT_EQ(store[2].text, "Add To Cart");
        EXPECT_FALSE(store[2].enabled);
        EXPECT_EQ(store[3].text, "View Cart: Empty");
        EXPECT_EQ(store[4].text, "Pending Downloads Check...");
        EXPECT_TRUE(store[4].enabled);
    }

    const auto help = Entries(model->getMenuForIndex(8, "Help"));
    ASSERT_EQ(help.size(), 4u);
    EXPECT_EQ(help[0].text, "Tenorfield Pro Help");
    EXPECT_EQ(help[3].id, SMainMenuModel::kItemAbout);
}

TEST_F(MainWindowCommandsOnScreen, MenuBarOpensItsMenusAndKeysReachTheWindow)
{
    SMasterWindow& window = Open();
    juce::MenuBarComponent& bar = window.GetContainer()->GetMenuBar();
    ASSERT_TRUE(bar.isShowing());
    bar.showMenu(0);
    // Opening and closing are waited for and not tested at once, because the menu's window comes
    // and goes while messages are handled.
    EXPECT_TRUE(PumpUntil(PopupMenuShowing));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(PumpUntil([] { return !PopupMenuShowing(); }));

    // The command manager knows every command and hands them to the window.
    juce::ApplicationCommandManager& manager = window.GetCommandManager();
    // The same 93 commands as in the fixture test, here as registered with the manager, which the
    // menus and the key mappings use.
    EXPECT_EQ(manager.getNumCommands(), 93);
    EXPECT_EQ(manager.getNameOfCommand(0x2400), "Go To Start");
    const bool audition = SUserPrefs::Get()->GetAutoAudition();
    // The false asks for a synchronous call, so the preference can be read on the next line
    // without handling messages in between.
    EXPECT_TRUE(manager.invokeDirectly(0x2209, false));
    EXPECT_NE(SUserPrefs::Get()->GetAutoAudition(), audition);
    const auto keys = manager.getKeyMappings()->getKeyPressesAssignedToCommand(0x2209);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0], juce::KeyPress('a', juce::ModifierKeys::shiftModifier, 0));
}

// A command that a key asks for runs from a message of its own: Ctrl+O's file box waits for the user outside the
// key's handling.
TEST_F(MainWindowCommandsOnScreen, AKeysCommandOpensItsBoxOutsideTheKeysHandling)
{
    SMasterWindow& window = Open();
    int asked = 0;
    bool insideKey = false;
    // Gives back no files, as a cancelled box does, so nothing is opened. insideKey is or-ed over
    // the calls, so one call from within an input callback is enough to fail the test.
    SFileChooser::SetResponder([&](const SFileChooserRequest&) {
        ++asked;
        insideKey = insideKey || SModalDialog::IsInsideInputCallback();
        return juce::Array<juce::File>();
    });
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    // The keys go to whichever window has the keyboard, so focus is asked for again until the
    // window's own peer reports it.
    ASSERT_TRUE(
        PumpUntil([&] { return input.Focus(window) && window.getPeer() != nullptr && window.getPeer()->isFocused(); }));
    input.Ctrl(true);
    input.Keys("o");
    input.Ctrl(false);
    // The command runs from a later message, so the box has not been asked for yet when the keys
    // have been sent; messages must be handled first.
    EXPECT_TRUE(PumpUntil([&] { return asked > 0; }));
    // The window has seen Ctrl go up: JUCE keeps the keys held for the whole program, and the next test's clicks
    // would be Ctrl-clicks.
    EXPECT_TRUE(PumpUntil([] { return !juce::ModifierKeys::getCurrentModifiers().isCtrlDown(); }));
    // The responder refers to locals of this test and must be gone before they are.
    SFileChooser::SetResponder({});
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(insideKey);
}

// The centre of a title of the menu bar, in the bar's coordinates (titles are laid out one after the other).
juce::Point<int> MenuTitleCentre(juce::MenuBarComponent& bar, int index)
{
    // Adds up the widths of the titles before the index and half the width of its own. With widths
    // of 40 and 45, the centre of title 1 lies at 40 + 22 = 62. The widths come from the look and
    // feel that also draws the bar, so they follow its font.
    const juce::StringArray names = bar.getModel()->getMenuBarNames();
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += bar.getLookAndFeel().getMenuBarItemWidth(bar, i, names[i]);
    return {x + bar.getLookAndFeel().getMenuBarItemWidth(bar, index, names[index]) / 2, bar.getHeight() / 2};
}

// The menu bar answers a person's mouse: a click on a title opens its menu also right after Escape closed one,
// and the pointer moved to another title while a menu is open opens that title's menu.
TEST_F(MainWindowCommandsOnScreen, MenuTitlesAnswerEveryClickAndHover)
{
    SMasterWindow& window = Open();
    juce::MenuBarComponent& bar = window.GetContainer()->GetMenuBar();
    ASSERT_TRUE(PumpUntil([&] { return bar.isShowing(); }));
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    // The window has the keyboard, as a person's window has when they use it.
    ASSERT_TRUE(PumpUntil([&] {
        // Asked for on each turn of the wait, since one request may come before the window can
        // take the focus.
        input.Focus(window);
        return window.getPeer() != nullptr && window.getPeer()->isFocused();
    }));
    ModalWatchdog watchdog;
    UiScript script;
    // Makes a condition that recognises the open menu by its first item: "New" stands for File,
    // "Undo" for Edit and "Zoom In" for View. The outer lambda returns a new one that keeps the
    // text.
    const auto opened = [](const char* first) { return [first] { return FirstShownMenuItemText() == first; }; };
    const auto closed = [] { return !PopupMenuShowing(); };
    // Moves the pointer along the bar to a title in small steps, as a hand moves it.
    const auto hover = [&](int from, int to) {
        // The two points are copied into each step, because the steps run later, when the locals
        // of this lambda are gone; input and bar outlive the script's run and are taken by
        // reference.
        const juce::Point<int> a = MenuTitleCentre(bar, from), b = MenuTitleCentre(bar, to);
        // Multiplying before dividing keeps rounding from adding up and puts step 8 exactly on the
        // target. From x 20 to x 100 the pointer goes to 30, 40 and so on up to 100.
        for (int step = 1; step <= 8; ++step)
            script.Then([] { return true; }, [&input, &bar, a, b, step] { input.MoveTo(bar, a + (b - a) * step / 8); });
    };
    // This queues steps and runs none of them yet. The second click waits until Escape has closed
    // the first menu, so it is a click on a bar without an open menu, the case where a title could
    // be missed.
    script.ClickAt(input, bar, MenuTitleCentre(bar, 0))
        .Then(opened("New"))
        .Then([] { return true; }, [&input] { input.Keys("\x1b"); })
        .Then(closed)
        .ClickAt(input, bar, MenuTitleCentre(bar, 1))
        .Then(opened("Undo"));
    // The Edit menu is still open here, so moving the pointer without a click has to be enough to
    // change menus.
    hover(1, 2);
    script.Then(opened("Zoom In"));
    // The way from View back to File leads across Edit, whose menu may open in passing; just the
    // menu at the end of the way is checked.
    hover(2, 0);
    script.Then(opened("New")).Then([] { return true; }, [&input] { input.Keys("\x1b"); }).Then(closed);
    // The queued steps run while messages are handled here. Should the script not finish, the step
    // it stopped at is printed.
    EXPECT_TRUE(PumpUntil([&] { return script.Done(); })) << script.Stopped();
    EXPECT_FALSE(watchdog.Fired());
}

TEST_F(MainWindowCommandsOnScreen, ExportFromTheMenuWritesTheSoundtrack)
{
    SMasterWindow& window = Open();
    SJuceTimelineView* view = window.NewDocument(nullptr);
    ASSERT_NE(view, nullptr);
    // 96000 samples are two seconds at 48 kHz, the same length as the stretch inserted below and
    // as the exported file is expected to have.
    const SFileSpec source = WriteNoiseWav(m_Home.path() / "noise.wav", 2 * 48000, 7);
    // The manager has to know the file before GetSoundFile can find it; 0 is the result for
    // success.
    ASSERT_EQ(SSoundFileMgr::Get()->ImportSpec(source, true), 0);
    SSoundFile* file = SSoundFileMgr::Get()->GetSoundFile(source);
    ASSERT_NE(file, nullptr);
    SSeqTrack* track = nullptr;
    ASSERT_TRUE(Commands(*view).InsertSoundFile(*file, false, &track, STime(0.0), STime(2.0), false, nullptr));
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_TRUE(Active(0x200C));

    const std::filesystem::path out = m_Home.path() / "out";
    std::filesystem::create_directories(out);
    // Names the folder to export into. With suggested names switched on below, the test does not
    // count on "Song.wav" but looks for whatever WAV file appears in the folder.
    view->GetDocumentData().SetExportSpec(SFileSpec(SString::FromUTF8((out / "Song.wav").string())));
    SExportSettings& settings = SApplicationController::Get()->GetExportSettings();
    // The settings belong to the application and not to the document, so each one this test
    // depends on is set here and not taken as it stands.
    settings.SetUseSuggestedNames(true);
    settings.SetEmbedProject(false);
    settings.SetExportMarkers(false);
    settings.SetFileType(kExportFileWAV);
    std::vector<juce::String> titles;
    m_Answer = [&](juce::Component&, const juce::String& title) {
        titles.push_back(title);
        return 1;
    };
    // The export is finished when this returns: the folder is read right afterwards, without
    // waiting.
    EXPECT_TRUE(Perform(0x200C));
    EXPECT_EQ(titles, std::vector<juce::String>{"Export Soundtrack"});
    // The streamed text is evaluated just when the check fails, and then there is at least one
    // message, so front() has something to return.
    EXPECT_TRUE(m_Messages.empty()) << m_Messages.front();

    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        if (entry.path().extension() == ".wav")
            written.push_back(entry.path());
    std::string found;
    // Collects the WAV files anywhere under the home folder for the failure text alone, so a file
    // written to the wrong place can be seen. The source noise.wav is in this list too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Home.path()))
        if (entry.path().extension() == ".wav")
            found += entry.path().string() + " ";
    ASSERT_EQ(written.size(), 1u) << found;
    juce::AudioFormatManager formats;
    // Without registered formats the manager has nothing to read the file with and createReaderFor
    // would give nullptr.
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(written[0].string())));
    ASSERT_NE(reader, nullptr);
    // The length is worked out with the file's own sample rate, so the check holds whatever rate
    // the export uses; 0.01 s leaves room for block rounding.
    EXPECT_NEAR(double(reader->lengthInSamples) / reader->sampleRate, 2.0, 0.01);

    // The control bar's Cut Video To Music asks as the menu's cut-video export does;
    // cancelled, it writes nothing.
    SControlBar& bar = *window.GetControlBar();
    // Brings the buttons up to date with the document before their state is read.
    bar.RefreshEditButtons();
    ASSERT_TRUE(bar.GetButton(SControlBar::kCutVideoToMusic).isEnabled());
    titles.clear();
    m_Answer = [&](juce::Component&, const juce::String& title) {
        titles.push_back(title);
        return 0;
    };
    // Called directly and not through triggerClick, which posts a message, so the dialog has been
    // asked for when this returns.
    bar.buttonClicked(&bar.GetButton(SControlBar::kCutVideoToMusic));
    EXPECT_EQ(titles, std::vector<juce::String>{"Cut-Video-To-Music"});
    size_t after = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        after += entry.path().extension() == ".wav" ? 1 : 0;
    // The one file is the soundtrack from the first half; a second would mean that the cancelled
    // export had written something.
    EXPECT_EQ(after, 1u);
}

TEST_F(MainWindowCommandsOnScreen, HelpAndWebLinksGoThroughTheOpener)
{
    SMasterWindow& window = Open();
    const juce::File help = SMainMenuModel::GetHelpFile();
    ASSERT_TRUE(help.replaceWithText("<html></html>"));
    {
        // Each half has an opener of its own in its own scope, so the arguments caught for the
        // help file cannot be taken for those of the web site.
        FakeOpener opener;
        window.GetMenuModel()->menuItemSelected(SMainMenuModel::kItemHelp, 8);
        // The opener is a program started by the command, so its arguments arrive some time after
        // the menu call has returned.
        const auto args = opener.WaitForArguments();
        ASSERT_EQ(args.size(), 1u);
        EXPECT_EQ(args[0], help.getFullPathName().toStdString());
    }
    help.deleteFile();
    {
        FakeOpener opener;
        EXPECT_TRUE(SStatusBarComponent::OpenWebSite());
        const auto args = opener.WaitForArguments();
        ASSERT_EQ(args.size(), 1u);
        EXPECT_EQ(args[0], SLocation::BuildHttpLink(SString()).ToUTF8());
    }
}

TEST_F(MainWindowCommandsOnScreen, StatusBarFollowsCartAndLogin)
{
    SMasterWindow& window = Open();
    SStatusBarComponent* bar = window.GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isShowing());
    bar->setSize(600, SStatusBarComponent::kHeight);
    // At a width of 600 the button ends at 565 + 25 = 590, ten pixels short of the right edge.
    EXPECT_EQ(bar->GetWebButton().getBounds(), juce::Rectangle<int>(565, 2, 25, 25));
    bar->setSize(400, SStatusBarComponent::kHeight);
    // The icon's x is the width less 510: 400 - 510 = -110, whereas a bar 600 wide would put it at
    // 90.
    EXPECT_EQ(bar->GetBusyIcon().getX(), -110) << "hangs from the right edge without clamping";
    EXPECT_FALSE(bar->GetBusyIcon().isVisible());

    SAccountMgr::Get()->UpdateServerLogin(SString(u"user@example.org"), SString(u"Ann"));
    // The bar learns of the login through a broadcast, which has to be delivered before its text
    // is compared.
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(bar->GetWelcomeLink().getButtonText(), SAccountMgr::Get()->GetZVWelcomeText().GetJuceString());
    EXPECT_TRUE(bar->OnCartChanged());
    SString text;
    bool enabled = true;
    // Both variables are filled by the call, and the bar is measured against the same source that
    // it is meant to show, so no cart text is fixed here.
    SAccountMgr::Get()->GetCartButtonState(text, enabled);
    EXPECT_EQ(bar->GetCartLabel().getText(), text.GetJuceString());
    EXPECT_EQ(bar->GetCartButton().isEnabled(), enabled);

    // Dismissing the login menu changes nothing and stops nothing; "Log
    // Out" stops the store's preview and logs out.
    SStoreComponent* store = window.GetStorePanel();
    ASSERT_NE(store, nullptr);
    // The store shows no cue, so its preview plays nothing and its tick ends the play at once: without the tick
    // the preview plays until something stops it.
    store->StopTimer(SStoreComponent::kTimerTick);
    store->GetTempesto().StartPlaying();
    ASSERT_TRUE(store->GetTempesto().IsPlaying());
    // The window has handled the events of its opening: those that the X library read unseen wait for the
    // window's next frame, and the configure event of its own placing, handled once the menu is open, is taken
    // by JUCE for a drag of the title bar, which closes the menu at once.
    ASSERT_TRUE(PumpUntil([] { return !SWindowEventCatchUp::HasQueuedEvents(); }));
    // triggerClick posts the click, so the menu appears while messages are handled in the next
    // line.
    bar->GetWelcomeLink().triggerClick();
    ASSERT_TRUE(PumpUntil(PopupMenuShowing));
    EXPECT_TRUE(store->GetTempesto().IsPlaying());
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    ASSERT_TRUE(PumpUntil([] { return !PopupMenuShowing(); }));
    // 0 is the result a JUCE popup menu gives when it is dismissed without a choice. It must leave
    // both the login and the preview alone.
    bar->OnLoginMenuItem(0);
    EXPECT_TRUE(SAccountMgr::Get()->IsLoggedIn());
    EXPECT_TRUE(store->GetTempesto().IsPlaying());
    bar->OnLoginMenuItem(SStatusBarComponent::kItemLogOut);
    EXPECT_FALSE(SAccountMgr::Get()->IsLoggedIn());
    EXPECT_FALSE(store->GetTempesto().IsPlaying());
}

TEST_F(MainWindowCommandsOnScreen, ReportReachesTheOpener)
{
    Open();
    ASSERT_NE(DocumentWithContent(), nullptr);
    const std::filesystem::path documents = m_Home.path() / "Documents";
    std::filesystem::create_directories(documents);
    // Points the documents folder into the test's home, so that what the report command writes
    // stays there; the reports folder is set to the build's bin directory next.
    SLocation::Get()->SetFolder(kFolderDocuments, SFileSpec(SString::FromUTF8(documents.string() + "/"), true));
    SLocation::Get()->SetFolder(kFolderReports,
                                SFileSpec(SString::FromUTF8(std::string(TF_BINARY_DIR) + "bin/"), true));
    // Has to be in place before the command runs, or the report would go to the real opener of the
    // desktop.
    FakeOpener opener;
    std::vector<juce::String> titles;
    m_Answer = [&](juce::Component&, const juce::String& title) {
        titles.push_back(title);
        return 1;
    };
    ASSERT_TRUE(Active(0x2014));
    EXPECT_TRUE(Perform(0x2014));
    const auto args = opener.WaitForArguments();
    // The number of messages is checked first because a failure here may come without any, and
    // front() on an empty vector is undefined.
    ASSERT_EQ(args.size(), 1u) << (m_Messages.empty() ? "" : m_Messages.front());
    EXPECT_TRUE(juce::File(args[0]).existsAsFile()) << args[0];
    EXPECT_TRUE(juce::String(args[0]).contains("Cue Sheet Report-")) << args[0];
    // Searched for and not compared with the whole list, so other dialogs shown on the way do not
    // fail the test.
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Cue Sheet Report"), titles.end());
    // Drops the two folders set above, so that they do not carry over into later tests.
    SLocation::Destroy();
}

TEST_F(MainWindowCommandsOnScreen, ProjectSettingsChangeTheStartOnlyWhenAllowed)
{
    SMasterWindow& window = Open();
    SJuceTimelineView* view = window.NewDocument(nullptr);
    ASSERT_NE(view, nullptr);
    STNRCommandController& commands = Commands(*view);
    SProjectData& project = view->GetDocumentData();
    // The placeholder goes in at the playhead, so the first element starts well after 0 s. The
    // cases below need a start of 5 s that lies before it.
    commands.PlayheadLocateAbsolute(STime(20.0), false, false);
    ASSERT_TRUE(commands.AddPlaceholder());
    SBroadcast::Get()->BroadcastAllWaiting();
    const STime first = project.GetEarliestElementStart();
    ASSERT_GT(first, STime(10.0));

    // The dialog answered by the test: Cancel, OK on the shown time, OK on a time.
    struct Case {
        int button;
        double typed;
        bool changed;
        double edge;
        bool refused;
    };
    // Read once before the loop. This holds because the one case that changes the start comes
    // last; the dialog of each case must still open with this time.
    const double shown = view->GetProjectController().GetViewController().GetViewStartTime().GetSeconds();
    // OK on one second past the first element is refused with a message and leaves the offset at
    // 0. OK on 5 s, which lies before that element, is accepted and makes the offset 5.
    for (const Case& c : {Case{0, 5.0, false, 0.0, false}, Case{1, shown, false, 0.0, false},
                          Case{1, first.GetSeconds() + 1.0, false, 0.0, true}, Case{1, 5.0, true, 5.0, false}}) {
        SCOPED_TRACE(c.typed);
        m_Messages.clear();
        m_Answer = [&](juce::Component& content, const juce::String&) {
            // The same answer also serves the message that refuses a time; that content is not the
            // settings dialog and is simply acknowledged with 1.
            auto* dialog = dynamic_cast<SJuceProjectSettingsDlg*>(&content);
            if (dialog == nullptr)
                return 1;
            EXPECT_EQ(dialog->GetTime(), STime(shown));
            dialog->SetTime(STime(c.typed));
            return c.button;
        };
        STime start(0.0);
        EXPECT_EQ(commands.EditProjectSettings(start), c.changed);
        EXPECT_EQ(project.GetLeftEdgeOffset(), STime(c.edge));
        EXPECT_EQ(m_Messages.size(), c.refused ? 1u : 0u);
        if (c.changed) {
            // start is compared just for the accepted case; for the others the test makes no
            // demand on it.
            EXPECT_EQ(start, STime(c.typed));
            EXPECT_EQ(view->GetProjectController().GetViewController().GetPlayTime(), STime(c.typed));
        }
    }
    EXPECT_EQ(project.GetEarliestElementStart(), first) << "elements stay where they were";
    // A start below zero is turned down here without the dialog, and the offset keeps the 5 s of
    // the last case.
    STime below(-1.0);
    EXPECT_FALSE(commands.ApplyProjectStart(below, STime(5.0)));
    EXPECT_EQ(project.GetLeftEdgeOffset(), STime(5.0));
}

TEST_F(MainWindowCommandsOnScreen, SettingsDialogEndsWithReturnAsOkAndCancelAsZero)
{
    // Return in the time field is OK; Cancel is 0.
    for (const bool ok : {true, false}) {
        SJuceProjectSettingsDlg dialog;
        EXPECT_EQ(dialog.getWidth(), SJuceProjectSettingsDlg::kWidth);
        // Takes away the fixture's responder, which would answer in the dialog's place; this test
        // needs the real modal run.
        SModalDialog::SetResponder({});
        // Queued before RunModal because that call does not return until the dialog ends; the
        // message is then handled inside the modal run, while the dialog still exists.
        juce::MessageManager::callAsync([&dialog, ok] {
            if (ok) {
                // The false sets the text without a change notification, so it is the UpdateValue
                // call after it that takes the time over and ends the dialog. The third field of
                // the timecode is seconds, which gives the 3.0 checked below.
                dialog.GetTimeField().setText("00:00:03:00", false);
                dialog.GetTimeField().UpdateValue(true);
            } else if (auto* cancel = dynamic_cast<juce::Button*>(dialog.findChildWithID("cancel"))) {
                cancel->triggerClick();
            }
        });
        ModalWatchdog watchdog;
        EXPECT_EQ(dialog.RunModal(nullptr), ok);
        EXPECT_FALSE(watchdog.Fired());
        if (ok) {
            EXPECT_EQ(dialog.GetTime(), STime(3.0));
        }
    }
}

TEST_F(MainWindowCommandsOnScreen, ExitStopsAtTheFirstDocumentThatStaysOpen)
{
    SMasterWindow& window = Open();
    SJuceTimelineView* changed = window.NewDocument(nullptr);
    ASSERT_NE(changed, nullptr);
    // An edit to the project without any content, enough to make closing this document ask first.
    // It is the first of two documents; the second stays unchanged.
    changed->GetDocumentData().SetLeftEdgeOffset(STime(2.0));
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_NE(window.NewDocument(nullptr), nullptr);

    FakeInput input;
    ModalWatchdog watchdog;
    UiScript script;
    // Looks for the button anew until it is there, and gives nullptr while no alert window is
    // modal. It has to be set up before the command, which does not return while the box is open.
    script.ClickWhenShown(input, []() -> juce::Component* {
        auto* box = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        if (box == nullptr)
            return nullptr;
        for (auto* child : box->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child); button && button->getButtonText() == "Cancel")
                return button;
        return nullptr;
    });
    EXPECT_TRUE(Perform(0x201F));
    EXPECT_FALSE(watchdog.Fired());
    // Both documents are still there: Cancel on the changed one stops the exit before the
    // unchanged one is closed.
    EXPECT_EQ(window.GetNumDocuments(), 2);
    EXPECT_FALSE(SMasterWindow::IsShuttingDown());
}

TEST_F(MainWindowCommandsOnScreen, StoreMenuLoginAndStatusBarLogInOpenTheLoginWindow)
{
    SMasterWindow& window = Open();
    std::vector<std::string> titles;
    m_Answer = [&titles](juce::Component& content, const juce::String& title) {
        titles.push_back(title.toStdString());
        // The e-mail field identifies the content as the login form; the title alone could belong
        // to another dialog.
        EXPECT_NE(content.findChildWithID("email"), nullptr);
        // Cancels, so the test ends logged out and no login is attempted.
        return 0;
    };
    window.GetMenuModel()->menuItemSelected(SMainMenuModel::kItemLogin, 7);
    window.GetStatusBar()->OnLoginMenuItem(SStatusBarComponent::kItemLogIn);
    EXPECT_EQ(titles, (std::vector<std::string>{"Login", "Login"}));
    EXPECT_FALSE(SAccountMgr::Get()->IsLoggedIn());
}

// The Store menu's cart item and the status bar's cart button (clicked) show the
// store's cart page in the store window; "Add To Cart" waits for a cue to buy.
TEST_F(MainWindowCommandsOnScreen, StoreMenuCartItemAndStatusBarCartButtonShowTheCartPage)
{
    OnlinePeer peer;
    struct StoreHost {
        // Initialised before the constructor body runs, so it holds the host names as they were.
        // The destructor puts them back on every way out of the test, a failed ASSERT included.
        SHostNames saved = SLocation::GetHostNames();
        explicit StoreHost(int port)
        {
            SHostNames hosts = saved;
            // Replaces just the production host and leaves the other names as they are, so store
            // pages are asked of the local peer. The peer is declared first and thus outlives this
            // redirection.
            hosts.production = SString::FromUTF8("127.0.0.1:" + std::to_string(port));
            SLocation::SetHostNames(hosts);
        }
        ~StoreHost()
        {
            WStoreWindow::SetPageHook({});
            SLocation::SetHostNames(saved);
        }
    } host(peer.Port());
    ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    std::vector<std::string> pages;
    // Notes the address and closes the store window at once, so the first page does not stay open
    // in front of the status bar button that is clicked later.
    WStoreWindow::SetPageHook([&pages](WStoreWindow& store, const std::string& url) {
        pages.push_back(url);
        store.Close();
    });
    SMasterWindow& window = Open();
    SMainMenuModel* model = window.GetMenuModel();
    const std::vector<MenuEntry> items = Entries(model->getMenuForIndex(7, "Store"));
    const auto add = std::find_if(items.begin(), items.end(),
                                  [](const MenuEntry& entry) { return entry.id == SMainMenuModel::kItemAddToCart; });
    ASSERT_NE(add, items.end());
    EXPECT_FALSE(add->enabled); // no cue shown

    // Items in the cart are what enables the status bar's cart button, which the click below
    // depends on; the broadcast carries the change to the bar.
    SAccountMgr::Get()->SetNumItemsInCart(2, 0, true);
    SBroadcast::Get()->BroadcastAllWaiting();
    model->menuItemSelected(SMainMenuModel::kItemViewCart, 7);
    // The page has already been noted when the menu call returns, so nothing is waited for here,
    // unlike after the mouse click below.
    ASSERT_EQ(pages.size(), 1u);

    juce::Component& cart = window.GetStatusBar()->GetCartButton();
    ASSERT_TRUE(cart.isEnabled());
    FakeInput input;
    input.Aim(cart);
    // Waits until the pointer can really hit the button before pressing, since a click sent too
    // early would land elsewhere.
    ASSERT_TRUE(PumpUntil([&] { return input.CanReach(cart); }));
    input.MoveTo(cart);
    input.Button(true);
    input.Button(false);
    EXPECT_TRUE(PumpUntil([&] { return pages.size() == 2; }));
    input.AimNowhere();
    for (const std::string& page : pages)
        EXPECT_NE(page.find("/store/tnr/cart/"), std::string::npos) << page;
    // One request from the menu item and one from the button, with the same complete query, so
    // both ways lead to the same page and not merely to the same path.
    EXPECT_EQ(peer.RequestsFor("/store/tnr/cart/?affiliate=&firstRunDate=&isConsumer=0&isProView=0"), 2);
}

} // namespace
} // namespace tf::test
