// The preferences dialog frame in its own modal window on the test display
// (tabs clicked through the X server), and its Internet and Store pages: the
// update check against the HTTPS peer as the update server, logins against the
// peer's store routes.
#include "PrefsTestSupport.h"
#include "SAccountMgr.h"
#include "SDateTime.h"
#include "SFileSignature.h"
#include "SLoginDialog.h"
#include "SPrefsAlbums.h"
#include "SPrefsDialog.h"
#include "SPrefsFolders.h"
#include "SPrefsGeneral.h"
#include "SPrefsInternet.h"
#include "SPrefsStore.h"
#include "SUpdateMgr.h"
#include "WUpdateDlg.h"

#include "../../services/tests/StoreTestSupport.h"

#include <memory>

namespace {

using tf::test::FakeInput;
using tf::test::PrefsDialogHost;
using tf::test::PumpUntil;
using tf::test::UiScript;

// A click on the target, returning once JUCE has seen the button go up again
// (so that what the click does has been done).
bool PrefsDialogClick(FakeInput& input, juce::Component& target, int ms = tf::test::kHangLimitMs)
{
    // The script runs from the message loop, so nothing happens until PumpUntil below turns it. A
    // wait that outlasts ms returns false, which the callers assert on.
    UiScript script;
    script.Click(input, target);
    // A click may delete its own target, as the dialog window's close button does; the pointer
    // then turns null and the click counts as finished.
    juce::Component::SafePointer<juce::Component> safe(&target);
    // The true argument includes child components, so a button held down on a child of the target
    // still counts as down.
    script.Then([safe] { return safe == nullptr || !safe->isMouseButtonDown(true); });
    return PumpUntil([&] { return script.Done(); }, ms);
}

// ---------------------------------------------------------------------------------------------------------
// The frame

// The settings of the test, on the test display.
class PrefsOnScreenBase : public tf::test::PrefsTestBase {
protected:
    void SetUp() override
    {
        // Tested before the base set-up, so a machine with no display skips without preparing
        // settings. A skip returns from this function alone, which is why the derived fixtures ask
        // IsSkipped() before they go on.
        TF_REQUIRE_DISPLAY();
        PrefsTestBase::SetUp();
    }
};

// Writes down each page that leaves the dialog ("out") or joins it ("in").
class PrefsDialogPageMoves : public juce::ComponentListener {
public:
    std::vector<juce::String> seen;
    // JUCE calls this after the parent has changed, so a null parent means the page was just
    // removed. A change further up the tree would also be written down as "in"; listen only while
    // the dialog stays in its window.
    void componentParentHierarchyChanged(juce::Component& page) override
    {
        seen.push_back(page.getParentComponent() != nullptr ? "in" : "out");
    }
};

// The tests create the dialog themselves instead of SetUp, because some must store settings or
// make a library before its constructor reads them.
class PrefsDialogOnScreen : public PrefsOnScreenBase {
protected:
    void TearDown() override
    {
        // Null when the test was skipped or ended before it made the dialog.
        if (m_pDialog) {
            // The picture of a failed test has to be taken before the reset below, while the
            // window still exists.
            if (juce::DialogWindow* window = m_pDialog->GetWindow(); window != nullptr && HasFailure())
                tf::test::SaveScreenshot(
                    *window,
                    "PrefsDialog_" + juce::String(::testing::UnitTest::GetInstance()->current_test_info()->name()));
            m_pDialog.reset();
            // The closed window deletes itself from the message loop.
            PumpUntil([] { return juce::Desktop::getInstance().getNumComponents() == 0; });
        }
        // Follows the dialog, whose Store page shows the account's state.
        SAccountMgr::Destroy();
        PrefsTestBase::TearDown();
    }
    // The General page clamps a default length below 5 s when it is displayed:
    // a length stored below that shows whether it was displayed since.
    static void StoreShortLength() { SUserPrefs::Get()->SetZVDefaultLength(1.0); }
    // Tells something only if StoreShortLength ran since the last display: the clamp writes 5.0
    // back, and that value stays until a test stores 1.0 again.
    static bool GeneralWasDisplayed() { return SUserPrefs::Get()->GetZVDefaultLength() == 5.0; }
    // Collects the tabs that are on instead of stopping at the first, so comparing with a one-name
    // list also catches two tabs on at once, or none.
    std::vector<juce::String> TabsOn() const
    {
        std::vector<juce::String> on;
        for (int i = 0; i < m_pDialog->GetNumTabButtons(); ++i)
            if (m_pDialog->GetTabButton(i)->getToggleState())
                on.push_back(m_pDialog->GetTabButton(i)->getName());
        return on;
    }
    // Looks a tab up by component name, not by the text it shows.
    juce::DrawableButton& Tab(const juce::String& name) const
    {
        for (int i = 0; i < m_pDialog->GetNumTabButtons(); ++i)
            if (m_pDialog->GetTabButton(i)->getName() == name)
                return *m_pDialog->GetTabButton(i);
        // The function returns a reference and has no null to give back; the exception makes
        // GoogleTest fail the test with the missing name in its message.
        throw std::runtime_error("no tab " + name.toStdString());
    }
    // Show returns while the modal window is still open, so the test carries on beside it and must
    // turn the message loop until the dialog is on screen.
    bool ShowAndWait()
    {
        m_pDialog->Show();
        return PumpUntil([this] { return m_pDialog->isShowing(); });
    }
    bool ClickTab(FakeInput& input, const juce::String& name) { return PrefsDialogClick(input, Tab(name)); }

    std::unique_ptr<SPrefsDialog> m_pDialog;
};

TEST_F(PrefsDialogOnScreen, OpensOnGeneralAndATabClickSwitchesPagesOnce)
{
    // Stored before the constructor runs, because construction itself displays General.
    StoreShortLength();
    m_pDialog = std::make_unique<SPrefsDialog>();
    // The first tab made General current at construction.
    EXPECT_TRUE(GeneralWasDisplayed());
    EXPECT_EQ(m_pDialog->GetCurrentPageName(), "General");
    EXPECT_EQ(m_pDialog->GetCurrentPage(), m_pDialog->GetGeneralPage());
    EXPECT_EQ(TabsOn(), std::vector<juce::String>{"General"});
    std::vector<juce::String> names;
    for (int i = 0; i < m_pDialog->GetNumTabButtons(); ++i)
        names.push_back(m_pDialog->GetTabButton(i)->getButtonText());
    // The order matters to TabsLineAndPageFollowTheButtonSize too, which takes index 7 (Network)
    // as the last tab.
    EXPECT_EQ(names, (std::vector<juce::String>{"General", "Albums", "Folders", "Internet", "Export", "Plug-in Hosts",
                                                "Store", "Network"}));
    // Pages that are not current are not children.
    EXPECT_EQ(m_pDialog->GetStorePage()->getParentComponent(), nullptr);

    // Show displays the current page again.
    StoreShortLength();
    ASSERT_TRUE(ShowAndWait());
    // Construction had already raised the length to 5.0; it was put back to 1.0 just above, so 5.0
    // here can only come from a second display.
    EXPECT_TRUE(GeneralWasDisplayed());
    juce::DialogWindow* window = m_pDialog->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Preferences");
    EXPECT_TRUE(window->isCurrentlyModal());
    // With a native title bar JUCE would have no close button of its own, and the closing tests
    // click the one from getCloseButton().
    EXPECT_FALSE(window->isUsingNativeTitleBar());
    EXPECT_FALSE(window->isResizable());
    EXPECT_EQ(m_pDialog->getWidth(), 575);
    EXPECT_EQ(m_pDialog->getHeight(), 540);
    EXPECT_TRUE(m_pDialog->GetGeneralPage()->isShowing());

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    // A click on the tab that is on changes nothing and displays nothing again.
    StoreShortLength();
    ASSERT_TRUE(ClickTab(input, "General"));
    // The click has been handled by now, since ClickTab waits for the release, so a length still
    // at 1.0 shows that the page was not displayed again.
    EXPECT_EQ(SUserPrefs::Get()->GetZVDefaultLength(), 1.0);
    EXPECT_EQ(TabsOn(), std::vector<juce::String>{"General"});
    EXPECT_EQ(m_pDialog->GetCurrentPage(), m_pDialog->GetGeneralPage());

    // Albums, then Store: the Store page replaces Albums (which leaves first) and reloads its boxes; one tab is on.
    ASSERT_TRUE(ClickTab(input, "Albums"));
    EXPECT_EQ(m_pDialog->GetCurrentPage(), m_pDialog->GetAlbumsPage());
    // Attached once Albums is already current, so its own arrival is not written down. One
    // listener on both pages gives a single sequence and with it their order.
    PrefsDialogPageMoves moves;
    m_pDialog->GetAlbumsPage()->addComponentListener(&moves);
    m_pDialog->GetStorePage()->addComponentListener(&moves);
    // Changed while the Store page is out of the dialog: the ticked box further down proves that
    // the page reads the setting when it is displayed.
    SAccountMgr::SetDownloadAutomatically(true);
    ASSERT_TRUE(ClickTab(input, "Store"));
    m_pDialog->GetAlbumsPage()->removeComponentListener(&moves);
    m_pDialog->GetStorePage()->removeComponentListener(&moves);
    // Exactly two entries: each page moved once, and at no time were both children of the dialog.
    // "in" before "out" would mean they overlapped.
    EXPECT_EQ(moves.seen, (std::vector<juce::String>{"out", "in"}));
    EXPECT_EQ(m_pDialog->GetCurrentPageName(), "Store");
    EXPECT_EQ(TabsOn(), std::vector<juce::String>{"Store"});
    EXPECT_EQ(m_pDialog->GetGeneralPage()->getParentComponent(), nullptr);
    EXPECT_TRUE(m_pDialog->GetStorePage()->isShowing());
    EXPECT_TRUE(m_pDialog->GetStorePage()->GetDownloadAutomaticallyBox().getToggleState());
    // The page lies behind the tabs, below them.
    EXPECT_EQ(m_pDialog->getIndexOfChildComponent(m_pDialog->GetStorePage()), 0);
    // The page starts 5 pixels below the 70-pixel tabs, at 75, and takes the rest of the height:
    // 540 - 75 = 465.
    EXPECT_EQ(m_pDialog->GetStorePage()->getBounds(), juce::Rectangle<int>(0, 75, 575, 465));
}

TEST_F(PrefsDialogOnScreen, ClosingHidesTheCurrentPageAndReopeningShowsItAgain)
{
    m_pDialog = std::make_unique<SPrefsDialog>();
    ASSERT_TRUE(ShowAndWait());
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    ASSERT_TRUE(ClickTab(input, "Internet"));
    // The page belongs to the dialog, not to its window, so this reference is still good after the
    // window closes and opens again.
    SPrefsInternet& internet = *m_pDialog->GetInternetPage();
    ASSERT_TRUE(internet.isShowing());
    // Unticking is stored at once.
    ASSERT_TRUE(internet.GetDownloadPreviewsBox().getToggleState());
    ASSERT_TRUE(PrefsDialogClick(input, internet.GetDownloadPreviewsBox()));
    EXPECT_FALSE(SUserPrefs::Get()->GetOKToUseInternet());

    // The window's own close button (no window manager draws one here).
    juce::DialogWindow* window = m_pDialog->GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->getCloseButton(), nullptr);
    ASSERT_TRUE(PrefsDialogClick(input, *window->getCloseButton()));
    // The window goes away through the message loop, so a null GetWindow() is the sign that
    // closing is complete.
    ASSERT_TRUE(PumpUntil([this] { return m_pDialog->GetWindow() == nullptr; }));
    EXPECT_FALSE(m_pDialog->isShowing());
    EXPECT_FALSE(SUserPrefs::Get()->GetOKToUseInternet()) << "closing undid a change";

    // Reopened on Internet, reloaded from what is stored now.
    SUserPrefs::Get()->SetAutoUpdate(false);
    ASSERT_TRUE(ShowAndWait());
    EXPECT_EQ(m_pDialog->GetCurrentPageName(), "Internet");
    EXPECT_EQ(TabsOn(), std::vector<juce::String>{"Internet"});
    EXPECT_TRUE(internet.isShowing());
    // This box was not clicked; its setting was changed while the dialog was closed. Unticked
    // therefore means the page was reloaded, not merely shown as it was left.
    EXPECT_FALSE(internet.GetAutoCheckBox().getToggleState());
    EXPECT_FALSE(internet.GetDownloadPreviewsBox().getToggleState());
    // A second Show while open keeps the one window.
    juce::DialogWindow* open = m_pDialog->GetWindow();
    // The pointer is compared across the call, because a second window would leave the first one
    // open and modal with nothing pointing to it.
    m_pDialog->Show();
    EXPECT_EQ(m_pDialog->GetWindow(), open);
}

TEST_F(PrefsDialogOnScreen, ClosingTellsTheFoldersPageToActOnItsChange)
{
    MakeLibrary(4, 1, {});
    m_pDialog = std::make_unique<SPrefsDialog>();
    ASSERT_TRUE(ShowAndWait());
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    ASSERT_TRUE(ClickTab(input, "Folders"));
    SPrefsFolders& folders = *m_pDialog->GetFoldersPage();
    const std::filesystem::path added = m_Home.path() / "added";
    std::filesystem::create_directories(added);
    // Answers the file chooser that the Add button opens, returning the one folder made above, so
    // the test has no chooser window to operate.
    SFileChooser::SetResponder(
        [&](const SFileChooserRequest&) { return juce::Array<juce::File>{juce::File(added.string())}; });
    ASSERT_TRUE(PrefsDialogClick(input, folders.GetAddButton()));
    // Adding a folder only marks the locations as changed; the work waits until the page is
    // hidden.
    ASSERT_TRUE(PumpUntil([&] { return folders.AreLocationsChanged(); }));

    // Closed with the window's button: the page hears it is hidden and rebuilds the working library.
    SLibraryMgr* manager = SLibraryMgr::Get();
    // Stopped by hand first, so that a thread found running at the end must have been started by
    // the closing of the page.
    manager->StopLibMgrThread();
    ASSERT_TRUE(PrefsDialogClick(input, *m_pDialog->GetWindow()->getCloseButton()));
    ASSERT_TRUE(PumpUntil([this] { return m_pDialog->GetWindow() == nullptr; }));
    EXPECT_FALSE(folders.AreLocationsChanged());
    EXPECT_TRUE(manager->IsLibMgrThreadRunning());
}

// Runs without Show: the layout depends on the dialog's size and button size, so setting the size
// by hand is enough, and the snapshot needs no window.
TEST_F(PrefsDialogOnScreen, TabsLineAndPageFollowTheButtonSize)
{
    m_pDialog = std::make_unique<SPrefsDialog>();
    m_pDialog->setSize(575, 540);
    EXPECT_EQ(m_pDialog->getButtonSize(), 70);
    // Tabs stand side by side from x 0, so the eighth starts at 7 * 70 = 490 and ends at 560,
    // inside the width of 575.
    EXPECT_EQ(m_pDialog->GetTabButton(7)->getBounds(), juce::Rectangle<int>(490, 0, 70, 70));
    EXPECT_EQ(m_pDialog->GetCurrentPage()->getY(), 75);
    // The grey line is drawn at y 72 only, across the width.
    const juce::Image shot = m_pDialog->createComponentSnapshot(m_pDialog->getLocalBounds());
    // The first column, one inside and the last (574 of 575), so a line that stops short of either
    // edge is noticed.
    for (const int x : {0, 300, 574}) {
        SCOPED_TRACE(x);
        // Row 72 lies in the gap between the tabs, which end at 70, and the page, which starts at
        // 75. The rows on both sides must differ, which fixes the line at one pixel thick.
        EXPECT_EQ(shot.getPixelAt(x, 72), juce::Colours::grey);
        EXPECT_NE(shot.getPixelAt(x, 71), juce::Colours::grey);
        EXPECT_NE(shot.getPixelAt(x, 73), juce::Colours::grey);
    }
    m_pDialog->setButtonSize(50);
    EXPECT_EQ(m_pDialog->GetTabButton(7)->getBounds(), juce::Rectangle<int>(350, 0, 50, 50));
    // The same sums with the new size: 50 + 5 = 55 for the top and 540 - 55 = 485 for the height.
    EXPECT_EQ(m_pDialog->GetCurrentPage()->getBounds(), juce::Rectangle<int>(0, 55, 575, 485));

    // A name of no page leaves no page, and no tab on.
    m_pDialog->setCurrentPage("Nothing");
    EXPECT_EQ(m_pDialog->GetCurrentPage(), nullptr);
    // The name is kept even though no page answers to it, so a non-empty name does not prove there
    // is a page; test GetCurrentPage() for null.
    EXPECT_EQ(m_pDialog->GetCurrentPageName(), "Nothing");
    EXPECT_EQ(m_pDialog->GetGeneralPage()->getParentComponent(), nullptr);
    EXPECT_EQ(m_pDialog->getComponentForPage("general"), nullptr) << "names compare exactly";
    EXPECT_EQ(m_pDialog->getComponentForPage("Plug-in Hosts"), m_pDialog->GetPluginPage());
}

// ---------------------------------------------------------------------------------------------------------
// The Internet page

class PrefsInternetOnScreen : public PrefsOnScreenBase {
protected:
    void SetUp() override
    {
        PrefsOnScreenBase::SetUp();
        // Without this the set-up would carry on after the base skipped, on settings that were not
        // prepared.
        if (IsSkipped())
            return;
        REVODatabase::InitializeXMLFramework();
        // Dialogs opened by the page are answered here, in place of a person. The update dialog is
        // driven to its end and its own result returned; other dialogs, such as the cache message,
        // get 1.
        AnswerDialogs([this](juce::Component& content, const juce::String& title) {
            if (auto* dialog = dynamic_cast<WUpdateDlg*>(&content)) {
                m_UpdateDialogs.push_back(title.toStdString());
                // One turn of the dialog's timer, called by hand so that the test does not wait
                // for the real one.
                dialog->OnTimer();
                // A dialog still open after that turn is cancelled, so that it has ended by the
                // time its result is read.
                if (!dialog->HasEnded())
                    dialog->OnCancel();
                return dialog->GetResult();
            }
            return 1;
        });
    }
    void TearDown() override
    {
        SUpdateMgr::Destroy();
        // CheckNowWithAVerifiedListShowsTheNewDate installs a key of its own; left in place, it
        // would make later tests check signatures against the wrong key.
        SFileSignature::ResetPublicKey();
        REVODatabase::TerminateXMLFramework();
        PrefsTestBase::TearDown();
    }
    std::vector<std::string> m_UpdateDialogs;
};

TEST_F(PrefsInternetOnScreen, ANewProfileTicksBothBoxesAndTheCacheMessageComesEveryTime)
{
    SPrefsInternet page;
    PrefsDialogHost host(page, "PrefsInternetDefaults");
    // The page stands in a plain host instead of SPrefsDialog, so the test makes the call that the
    // dialog makes when a page becomes current.
    page.PanelDisplayed();
    EXPECT_TRUE(page.GetDownloadPreviewsBox().getToggleState());
    EXPECT_TRUE(page.GetAutoCheckBox().getToggleState());
    // With no update time stored, the label shows this placeholder instead of a date.
    EXPECT_EQ(page.GetLastUpdateLabel().getText(), "Last update occurred on: Month xx, Year");

    // The automatic check is stored at once, in both directions.
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    // Two clicks: the first must store false and the second true, so a handler that could only
    // switch the check off would fail.
    ASSERT_TRUE(PrefsDialogClick(input, page.GetAutoCheckBox()));
    EXPECT_FALSE(SUserPrefs::Get()->GetAutoUpdate());
    ASSERT_TRUE(PrefsDialogClick(input, page.GetAutoCheckBox()));
    EXPECT_TRUE(SUserPrefs::Get()->GetAutoUpdate());

    // The cache is emptied and the message shown on every click, also with nothing left to delete.
    const std::filesystem::path cached = m_Common / "Previews" / "cue.ogg";
    std::filesystem::create_directories(cached.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the button is clicked.
    std::ofstream(cached) << "audio";
    // Points the previews folder at the test's own directory before the first click, because the
    // button deletes what it finds there.
    SLocation::Get()->SetFolder(kFolderPreviews, SFileSpec(SString::FromUTF8(cached.parent_path().string()), true));
    for (int click = 0; click < 2; ++click) {
        ASSERT_TRUE(PrefsDialogClick(input, page.GetClearCacheButton()));
        // Waiting for click + 1 texts, 1 and then 2, makes sure the first message has come before
        // the second click.
        ASSERT_TRUE(PumpUntil([&] { return int(m_DialogTexts.size()) == click + 1; }));
    }
    EXPECT_FALSE(std::filesystem::exists(cached));
    ASSERT_EQ(m_DialogTexts.size(), 2u);
    EXPECT_TRUE(m_DialogTexts[0].endsWith("|The downloaded preview files were deleted.")) << m_DialogTexts[0];
    EXPECT_EQ(m_DialogTexts[1], m_DialogTexts[0]);
}

TEST_F(PrefsInternetOnScreen, CheckNowWithAVerifiedListShowsTheNewDate)
{
    tf::test::OnlinePeer peer;
    SLocation::Get()->InitializeFolders();
    SAppInfo::Get()->SetTag(SString(u"TNR"));
    const SHostNames saved = SLocation::GetHostNames();
    SHostNames hosts = saved;
    hosts.backendDownload = SString::FromUTF8("127.0.0.1:" + std::to_string(peer.Port()));
    SLocation::SetHostNames(hosts);
    SFileSignature::Key privateKey{}, publicKey{};
    // A fresh pair for this run: the private half signs the list below and the public half is
    // installed, so the update check accepts the signature.
    ASSERT_TRUE(SFileSignature::GenerateKey(privateKey, publicKey));
    SFileSignature::SetPublicKey(publicKey);
    // A signed list with one record for any version.
    const std::string list =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Updates>\n"
        R"(<Update name="news" product_gt="-1"><Message lang="en" title="New cues">Read on.</Message></Update>)"
        "\n</Updates>\n";
    const std::string zip = (m_Home.path() / "list.zip").string();
    ASSERT_TRUE(tf::test::MakeZip(zip, {{"updatesystem.xml", list}}));
    // The signature covers the bytes of the archive, not the XML inside it, so the bytes served
    // and the bytes signed must be the same ones.
    const std::string archive = tf::test::ReadFileBytes(zip);
    peer.Put("updatesystem5.zip", archive);
    peer.Put("updatesystem5.zip.sig", tf::test::SignatureOf(archive, privateKey));

    SPrefsInternet page;
    PrefsDialogHost host(page, "PrefsInternetCheckNow");
    page.PanelDisplayed();
    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    ASSERT_TRUE(PrefsDialogClick(input, page.GetCheckNowButton()));
    // The titles are filled in by the handler from SetUp, which also runs the dialog, so a title
    // here shows that the check got as far as its dialog.
    ASSERT_TRUE(PumpUntil([&] { return !m_UpdateDialogs.empty(); }));
    SLocation::SetHostNames(saved);
    EXPECT_EQ(m_UpdateDialogs, std::vector<std::string>{"Library Updates"});
    EXPECT_EQ(peer.RequestsFor("/updatesystem5.zip"), 1);
    const SDateTime stored(SUserPrefs::Get()->GetLastUpdateTime());
    ASSERT_TRUE(stored.IsValid());
    SDateTime today;
    today.SetCurrentDate();
    // Compares the day alone, since the stored time was taken some moments before this one.
    EXPECT_EQ(stored.GetDateString(), today.GetDateString());
    EXPECT_EQ(page.GetLastUpdateLabel().getText(),
              "Last update occurred on: " + stored.GetDateString().GetJuceString());
}

// ---------------------------------------------------------------------------------------------------------
// The Store page

// Writes down the page's login button text whenever message 35 reaches it; made
// before the page, it hears the message before the page does.
class PrefsStoreLoginProbe : public SMessageListener {
public:
    // Null until the page exists, because the probe has to be built first; messages that come
    // before the test sets it are not written down.
    const juce::Button* button = nullptr;
    std::vector<juce::String> seen;

protected:
    bool OnLoginChanged() override
    {
        if (button != nullptr)
            seen.push_back(button->getButtonText());
        return true;
    }
};

class PrefsStoreOnScreen : public PrefsOnScreenBase {
protected:
    void SetUp() override
    {
        PrefsOnScreenBase::SetUp();
        if (IsSkipped())
            return;
        // Kept for TearDown, as the names are shared by the whole program and the next lines point
        // the store at the peer.
        m_Hosts = SLocation::GetHostNames();
        SHostNames hosts = m_Hosts;
        hosts.production = SString::FromUTF8("127.0.0.1:" + std::to_string(m_Peer.Port()));
        SLocation::SetHostNames(hosts);
        // The fields are separated by tabs, and the first two must match what AnswerLoginWindow
        // types, or the login is refused.
        m_Peer.Put("store/accounts", "ann@example.com\ts3cret\tAnn\n");
        // Success with an empty list: a request for pending installs gets a valid answer and finds
        // nothing to install.
        m_Peer.Put("store/pages/pendingInstalls",
                   tf::test::StorePageHtml(
                       {{"ov-resp", R"({"req":"pendingInstalls","status":"success"})"}, {"ov-pendingInstalls", "[]"}}));
    }
    void TearDown() override
    {
        // The responder holds this fixture's pointer, so it is removed before the fixture goes
        // away.
        SModalDialog::SetResponder({});
        SPurchaseBrowserBase::DestroyListener();
        SAccountMgr::Destroy();
        WStoreCookieJar::Destroy();
        SLocation::SetHostNames(m_Hosts);
        PrefsTestBase::TearDown();
    }
    // The login window, answered as a person does: the password typed, Log In clicked.
    void AnswerLoginWindow()
    {
        SModalDialog::SetResponder([this](juce::Component& content, const juce::String& title) {
            // Written down before the window is examined, so an unexpected dialog also appears in
            // the list and spoils the comparison with "Login".
            m_Windows.push_back(title.toStdString());
            auto* email = dynamic_cast<juce::TextEditor*>(content.findChildWithID("email"));
            auto* password = dynamic_cast<juce::TextEditor*>(content.findChildWithID("password"));
            auto* ok = dynamic_cast<juce::Button*>(content.findChildWithID("ok"));
            // Another dialog, or a login window that lacks one of its controls, is answered with 0
            // and nothing typed; the test then fails waiting for "Log Out".
            if (dynamic_cast<SLoginDialog*>(&content) == nullptr || email == nullptr || password == nullptr ||
                ok == nullptr)
                return 0;
            email->setText("ann@example.com");
            password->setText("s3cret");
            ok->triggerClick();
            // triggerClick only posts the click, so the loop has to turn here for the login to
            // happen before the window is answered. A login that fails still returns 1 and shows
            // up in the test's own wait.
            PumpUntil([] { return SAccountMgr::Get()->IsLoggedIn(); });
            return 1;
        });
    }
    // Broadcasts wait in a queue; delivering them by hand lets a test look at the page both before
    // and after it hears one.
    static void Deliver() { SBroadcast::Get()->BroadcastAllWaiting(); }

    tf::test::OnlinePeer m_Peer;
    SHostNames m_Hosts;
    std::vector<std::string> m_Windows;
};

TEST_F(PrefsStoreOnScreen, LogInThroughTheStoreAndOutFollowingTheBroadcast)
{
    PrefsStoreLoginProbe probe;
    SPrefsStore page;
    probe.button = &page.GetLoginButton();
    PrefsDialogHost host(page, "PrefsStoreLogin");
    page.PanelDisplayed();
    EXPECT_EQ(page.GetLoginStateLabel().getText(), SAccountMgr::Get()->GetLoggedInAs().GetJuceString());
    EXPECT_EQ(page.GetLoginButton().getButtonText(), "Log In");

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    AnswerLoginWindow();
    ASSERT_TRUE(PrefsDialogClick(input, page.GetLoginButton()));
    ASSERT_TRUE(PumpUntil([&] {
        // Delivered on every turn, because the login message may be queued at any moment after the
        // click.
        Deliver();
        return page.GetLoginButton().getButtonText() == "Log Out";
    }));
    EXPECT_EQ(m_Windows, std::vector<std::string>{"Login"});
    EXPECT_TRUE(SAccountMgr::Get()->IsLoggedIn());
    EXPECT_TRUE(page.GetLoginStateLabel().getText().contains("ann@example.com")) << page.GetLoginStateLabel().getText();

    // Log Out: the page does not change itself; the account's message 35 does.
    probe.seen.clear();
    ASSERT_EQ(page.GetLoginButton().getButtonText(), "Log Out");
    ASSERT_TRUE(PrefsDialogClick(input, page.GetLoginButton()));
    Deliver();
    EXPECT_FALSE(SAccountMgr::Get()->IsLoggedIn());
    // An assertion rather than an expectation: front() on an empty vector below would be
    // undefined.
    ASSERT_FALSE(probe.seen.empty()) << "no login message";
    // When the message came the button still showed its old text, so the click on Log Out had not
    // changed the page by itself.
    EXPECT_EQ(probe.seen.front(), "Log Out");
    EXPECT_EQ(page.GetLoginButton().getButtonText(), "Log In");
    EXPECT_EQ(page.GetLoginStateLabel().getText(), SAccountMgr::Get()->GetLoggedInAs().GetJuceString());
}

TEST_F(PrefsStoreOnScreen, OptionsAreStoredAtOnceAndFollowChangesMadeElsewhere)
{
    SPrefsStore page;
    PrefsDialogHost host(page, "PrefsStoreOptions");
    page.PanelDisplayed();
    // Nothing stored: remember on, download off.
    EXPECT_TRUE(page.GetRememberPasswordBox().getToggleState());
    EXPECT_FALSE(page.GetDownloadAutomaticallyBox().getToggleState());

    FakeInput input;
    ASSERT_TRUE(input.IsOpen());
    ASSERT_TRUE(PrefsDialogClick(input, page.GetDownloadAutomaticallyBox()));
    EXPECT_TRUE(SAccountMgr::GetDownloadAutomatically());
    ASSERT_TRUE(PrefsDialogClick(input, page.GetRememberPasswordBox()));
    EXPECT_FALSE(SAccountMgr::GetRememberPassword());
    // Clears what the clicks may have queued, so that the reload tested below can only come from
    // the message sent there.
    Deliver();

    // Changed elsewhere (the store panel): message 36 reloads both boxes.
    SUserPrefs::Get()->SetOnlineRememberPassword(true);
    // Both values are the opposite of what the clicks stored, so both boxes have to flip when the
    // page reloads.
    SUserPrefs::Get()->SetOnlineDownloadAutomatically(false);
    // Writing to the settings directly tells the page nothing: the box keeps its old state until
    // the message is delivered.
    EXPECT_FALSE(page.GetRememberPasswordBox().getToggleState());
    SBroadcast::Get()->BroadcastGlobal(kMsgStorePrefsChanged, nullptr, nullptr);
    Deliver();
    EXPECT_TRUE(page.GetRememberPasswordBox().getToggleState());
    EXPECT_FALSE(page.GetDownloadAutomaticallyBox().getToggleState());

    // A login made elsewhere while the page shows updates label and button.
    SAccountMgr::Get()->UpdateServerLogin(SString(u"ann@example.com"), SString(u"Ann"));
    // The login was set straight on the account manager, with no window and no click on this page,
    // so the new label and button text can only come from the broadcast delivered here.
    Deliver();
    EXPECT_EQ(page.GetLoginButton().getButtonText(), "Log Out");
    EXPECT_EQ(page.GetLoginStateLabel().getText(), SAccountMgr::Get()->GetLoggedInAs().GetJuceString());
}

} // namespace
