// The store's login window, the start-up welcome window and the start-up login,
// against the HTTPS peer: each window answered in place of a person through the
// modal dialog's responder, which edits the fields and clicks as a user does.
#include "RecordingProgress.h"
#include "SLogFile.h"
#include "SLoginDialog.h"
#include "SModalDialog.h"
#include "SStoreConnect.h"
#include "SUpdateMgr.h"
#include "StoreTestSupport.h"
#include "WUpdateDlg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

using namespace tf::test;

namespace {

const char* const kLoginEmail = "ann@example.com";
const char* const kLoginPassword = "s3cret pass";

// The helpers let a responder find a window's parts by component ID, click them and read the
// status line, all while the modal call under test is still on the stack. What the responder saw
// is kept in locals and checked after that call returns.
class StoreLoginTest : public StorePeerTestBase {
protected:
    void TearDown() override
    {
        // The responders capture locals of the test by reference. Those are gone by now, so the
        // responder must be removed before anything else could open a window.
        SModalDialog::SetResponder(nullptr);
        StorePeerTestBase::TearDown();
    }
    SAccountMgr* Account() const { return SAccountMgr::Get(); }
    // Null when no direct child has this ID or when it is another kind of component; callers that
    // go on without a check rely on the window having the field.
    static juce::TextEditor* Field(juce::Component& content, const char* id)
    {
        return dynamic_cast<juce::TextEditor*>(content.findChildWithID(id));
    }
    static juce::Button* Button(juce::Component& content, const char* id)
    {
        return dynamic_cast<juce::Button*>(content.findChildWithID(id));
    }
    static juce::String Status(juce::Component& content)
    {
        auto* label = dynamic_cast<juce::Label*>(content.findChildWithID("status"));
        // The placeholder turns a missing label into a failed text comparison instead of a null
        // dereference.
        return label != nullptr ? label->getText() : juce::String("<no status>");
    }
    // Clicks the button as the mouse does and runs the message loop until the click
    // has been handled (a login runs inside the click).
    static void Click(juce::Button& button)
    {
        // JUCE's triggerClick only posts the click, so the message loop has to run before anything
        // happens. JUCE calls onClick after the button's listeners, so the flag rises once a
        // listener has finished its work, a whole login included. The helper overwrites onClick,
        // so it suits only buttons whose window does not handle its clicks there.
        bool clicked = false;
        button.onClick = [&clicked] { clicked = true; };
        button.triggerClick();
        WaitFor([&clicked] { return clicked; });
        // The handler refers to a local of this function and must not outlive it.
        button.onClick = nullptr;
    }
    // Without items the answer is still a success, with an empty list, so the caller sees "nothing
    // pending" and not a failure.
    void PutPendingPage(bool withItems) const
    {
        PutPage(
            "pendingInstalls",
            StorePageHtml({{"ov-resp", R"({"req":"pendingInstalls","status":"success"})"},
                           {"ov-pendingInstalls",
                            withItems ? R"([{"name":"Night Drive","url":"/store/tnr/item/x9","cueid":77}])" : "[]"}}));
    }
    // Requests for a page, whatever their query.
    int CountRequests(const std::string& page) const
    {
        int count = 0;
        // The blank before the page anchors the match at the start of the request's path, and
        // whatever follows is ignored. A page given with a closing slash, such as
        // "/store/tnr/completedInstall/x9/", does not match a longer code such as "x90".
        for (const std::string& line : m_Peer.Requests())
            count += line.find(" " + page) != std::string::npos ? 1 : 0;
        return count;
    }
    int LoginRequests() const { return CountRequests("/store/tnr/login"); }
};

TEST_F(StoreLoginTest, TheLoginWindowAsksForMissingInfoThenRetriesARefusedLoginAndCancelKeepsTheEdits)
{
    PutAccount(kLoginEmail, kLoginPassword, "Ann");
    SAccountMgr::SetRememberPassword(false);
    std::vector<juce::String> statuses;
    juce::String okText;
    SModalDialog::SetResponder([&](juce::Component& content, const juce::String& title) {
        EXPECT_EQ(title, "Login");
        EXPECT_EQ(content.getWidth(), 315);
        EXPECT_EQ(content.getHeight(), 280);
        juce::TextEditor* email = Field(content, "email");
        juce::TextEditor* password = Field(content, "password");
        juce::Button* ok = Button(content, "ok");
        juce::Button* cancel = Button(content, "cancel");
        juce::Button* remember = Button(content, "remember");
        // An ASSERT cannot be used here, since it returns without a value and the responder must
        // return the window's result. Returning 0 leaves too few statuses, and the size check
        // after the login then fails.
        if (email == nullptr || password == nullptr || ok == nullptr || cancel == nullptr || remember == nullptr)
            return 0;
        statuses.push_back(Status(content));
        EXPECT_EQ(ok->getButtonText(), "Log In");
        // No e-mail: nothing is sent.
        Click(*ok);
        statuses.push_back(Status(content));
        // The password is still empty, so the next click gets past the first check and stops at
        // the second.
        email->setText(kLoginEmail);
        Click(*ok);
        statuses.push_back(Status(content));
        password->setText("wrong");
        // Remember password was switched off before the window opened, so a single click turns it
        // on.
        Click(*remember);
        Click(*ok);
        statuses.push_back(Status(content));
        okText = ok->getButtonText();
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(cancel->isEnabled());
        // This text is never sent; it only shows that Cancel stores what the field holds at that
        // moment.
        password->setText("edited");
        Click(*cancel);
        return 0;
    });
    EXPECT_FALSE(Account()->Login(kLoginCloseAfterLogin));
    // The elements are indexed next, so a window that was never answered must stop the test here.
    ASSERT_EQ(statuses.size(), 4u);
    EXPECT_EQ(statuses[0], "Not logged in");
    EXPECT_EQ(statuses[1], "Missing info. Please enter username.");
    EXPECT_EQ(statuses[2], "Missing info. Please enter password.");
    EXPECT_EQ(statuses[3], "Login failed. Invalid username/password.");
    EXPECT_EQ(okText, "Retry Login");
    // Of the three clicks on the button only the last had both fields filled, so only that one
    // reached the store.
    EXPECT_EQ(LoginRequests(), 1);
    EXPECT_FALSE(Account()->IsLoggedIn());
    EXPECT_EQ(Account()->GetLoginPhase(), kLoginPhaseIdle);
    // Cancel kept the edited name, the remember choice and (remembered) the password.
    EXPECT_EQ(Account()->GetUsername().ToUTF8(), kLoginEmail);
    EXPECT_TRUE(SAccountMgr::GetRememberPassword());
    EXPECT_EQ(Account()->GetPassword(), u"edited");
}

TEST_F(StoreLoginTest, ALoginThatStaysOpenDisablesTheFieldsAndOkThenCloses)
{
    PutAccount(kLoginEmail, kLoginPassword, "Ann");
    Account()->SetUsername(SString::FromUTF8(kLoginEmail));
    SAccountMgr::SetRememberPassword(false);
    // The three flags start at the opposite of what is expected at the end, so the test also fails
    // if the responder never ran.
    bool closedByLogin = true;
    bool fieldsEnabled = true;
    juce::String status;
    juce::String okText;
    bool closedByOk = false;
    SModalDialog::SetResponder([&](juce::Component& content, const juce::String&) {
        // The cast to a reference throws when the window is of another type, which suits a test
        // that expects just this one. The next test uses the pointer form because it meets two
        // kinds of window.
        auto& dialog = dynamic_cast<SLoginDialog&>(content);
        juce::Button* ok = Button(content, "ok");
        if (ok == nullptr)
            return 0;
        // The e-mail needs no typing: the window takes it from the account's user name set above.
        Field(content, "password")->setText(kLoginPassword);
        Click(*ok);
        closedByLogin = dialog.IsCloseRequested();
        // Joined with "or", the result is false only when both fields are disabled.
        fieldsEnabled = Field(content, "email")->isEnabled() || Field(content, "password")->isEnabled();
        status = Status(content);
        okText = ok->getButtonText();
        // The same button has changed its role: the first click logged in, and this one closes the
        // window.
        Click(*ok);
        closedByOk = dialog.IsCloseRequested();
        return 1;
    });
    EXPECT_TRUE(Account()->Login(kLoginNeither));
    EXPECT_FALSE(closedByLogin);
    EXPECT_FALSE(fieldsEnabled);
    EXPECT_EQ(status, "Login successful. Hi Ann!");
    EXPECT_EQ(okText, "Close");
    EXPECT_TRUE(closedByOk);
    EXPECT_TRUE(Account()->IsLoggedIn());
    EXPECT_EQ(Account()->GetLoginPhase(), kLoginPhaseDone);
    // Nothing was fetched: the window was not asked to.
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/pendingInstalls"), 0);
    // Remember password was off: the password was not kept.
    EXPECT_EQ(Account()->GetPassword(), u"");
}

TEST_F(StoreLoginTest, ChangingTheLoginFetchesAfterTheLoginAndClosesWhenPurchasesWait)
{
    PutAccount(kLoginEmail, kLoginPassword, "Ann");
    PutPendingPage(true);
    Account()->SetUsername(SString::FromUTF8(kLoginEmail));
    bool closed = false;
    std::vector<std::string> offered;
    // One responder serves both windows and tells them apart by type. The login window comes first
    // and sets closed; the list then checks that flag, which proves the order.
    SModalDialog::SetResponder([&](juce::Component& content, const juce::String& title) {
        auto* dialog = dynamic_cast<SLoginDialog*>(&content);
        if (dialog == nullptr) {
            // The pending purchases' list, offered once the login window closed.
            EXPECT_TRUE(closed);
            offered.push_back(title.toStdString());
            // The purchase is still on the account while its list is open; it is dropped only
            // after the list closes, as the last check shows.
            EXPECT_EQ(Account()->GetPendingInstalls().size(), 1u);
            return 0;
        }
        Field(content, "password")->setText(kLoginPassword);
        // The login and both fetches run inside this click, so the close request read next already
        // reflects the purchase that was found.
        Click(*Button(content, "ok"));
        closed = dialog->IsCloseRequested();
        return 1;
    });
    Account()->ChangeLogin();
    EXPECT_TRUE(closed);
    EXPECT_EQ(offered.size(), 1u);
    EXPECT_TRUE(Account()->IsLoggedIn());
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/musicowned"), 1);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/pendingInstalls"), 1);
    // Closed without installing: the list is forgotten until the store lists it again.
    EXPECT_TRUE(Account()->GetPendingInstalls().empty());
}

// The pending purchases asked for from the Store menu, and reported back as removed.
class StorePendingInstallsTest : public StoreLoginTest {
protected:
    // One entry carries a cueid and the other a libid, so both kinds pass through the same
    // removal. The last part of each url, x9 and y7, is the code that the completedInstall
    // requests must name. The comma between the entries sits inside the first raw string.
    void PutTwoPending() const
    {
        PutPage("pendingInstalls", StorePageHtml({{"ov-resp", R"({"req":"pendingInstalls","status":"success"})"},
                                                  {"ov-pendingInstalls",
                                                   R"([{"name":"Night Drive","url":"/store/tnr/item/x9","cueid":77},)"
                                                   R"({"name":"Strings","url":"/store/tnr/item/y7","libid":5}])"}}));
        PutPage("completedInstall", StorePageHtml({{"ov-resp", R"({"req":"completedInstall","status":"success"})"}}));
    }
    // The browser is local and gone on return; the session survives in the account and the cookie
    // jar. A failed ASSERT leaves only this helper, and the calling test would carry on.
    void LogIn()
    {
        PutAccount(kLoginEmail, kLoginPassword, "Ann");
        SPurchaseBrowser browser;
        ASSERT_EQ(browser.Login(SString::FromUTF8(kLoginEmail), SString::FromUTF8(kLoginPassword)).GetCode(), 2);
    }
};

TEST_F(StorePendingInstallsTest, AskingNeedsALoginAndSaysWhenNothingIsPending)
{
    EXPECT_FALSE(Account()->GetPendingInstalls(nullptr));
    EXPECT_EQ(m_Messages.messages, (std::vector<std::string>{"ERR_NOT_LOGGED_IN "}));
    // The login is checked before any request is made, so the store hears nothing.
    EXPECT_TRUE(m_Peer.Requests().empty());

    LogIn();
    PutPendingPage(false);
    // The first call's message is removed, so that the comparison below sees only what the second
    // call adds.
    m_Messages.messages.clear();
    EXPECT_FALSE(Account()->GetPendingInstalls(nullptr));
    EXPECT_EQ(m_Messages.messages, (std::vector<std::string>{"PENDING_DOWNLOADS_NONE "}));
    EXPECT_TRUE(m_Windows.empty());
}

TEST_F(StorePendingInstallsTest, RemovingAllFromTheListReportsEachItemRemoved)
{
    LogIn();
    PutTwoPending();
    // The remove button opens a question while the list is still being answered, so the responder
    // is entered a second time from within itself. That inner call is not a WUpdateDlg and falls
    // through to the "yes" at the end.
    SModalDialog::SetResponder([&](juce::Component& content, const juce::String&) {
        if (auto* list = dynamic_cast<WUpdateDlg*>(&content)) {
            EXPECT_EQ(Account()->GetPendingInstalls().size(), 2u);
            list->OnRemoveUpdatesButton();
            return 1;
        }
        // The question before removing: yes.
        return 1;
    });
    RecordingProgress recorder;
    SUpdateMgr::Get()->SetShowProgress(&recorder);
    // False although the removal succeeded: the return value does not tell whether the items were
    // removed, so the requests and the emptied list are checked instead.
    EXPECT_FALSE(Account()->GetPendingInstalls(nullptr));
    // The recorder is a local, and the manager must not keep its address beyond this test.
    SUpdateMgr::Get()->SetShowProgress(nullptr);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/pendingInstalls"), 1);
    EXPECT_EQ(CountRequests("/store/tnr/completedInstall/x9/"), 1);
    EXPECT_EQ(CountRequests("/store/tnr/completedInstall/y7/"), 1);
    EXPECT_TRUE(Account()->GetPendingInstalls().empty());
    EXPECT_TRUE(m_Messages.messages.empty());
}

TEST_F(StorePendingInstallsTest, RemovePendingInstallsShowsItsProgressAndKeepsTheList)
{
    LogIn();
    PutTwoPending();
    {
        SPurchaseBrowser browser;
        // Listing through the browser fills the account's list without opening a window, so the
        // removal below can be called on its own.
        ASSERT_EQ(browser.ListPendingInstalls().GetCode(), SPurchaseBrowserBase::kResultPendingListed);
    }
    RecordingProgress progress;
    Account()->RemovePendingInstalls(&progress);
    // One message for each item, counted from 1 to the total, and none before or after.
    EXPECT_EQ(progress.progressMessages,
              (std::vector<std::string>{"Updating account (1/2)", "Updating account (2/2)"}));
    EXPECT_EQ(CountRequests("/store/tnr/completedInstall/x9/"), 1);
    EXPECT_EQ(CountRequests("/store/tnr/completedInstall/y7/"), 1);
    // This call only reports to the store. The account's own list keeps both entries, unlike a
    // removal through the window, which leaves it empty.
    EXPECT_EQ(Account()->GetPendingInstalls().size(), 2u);
}

// Gives each test a log file of its own to read back. Directory and name are set before logging is
// enabled, and the log is destroyed before its directory is deleted.
class StoreStartupTest : public StoreLoginTest {
protected:
    void SetUp() override
    {
        StoreLoginTest::SetUp();
        // The process id keeps test programs that run at the same time out of each other's
        // directory.
        m_LogDir = std::filesystem::temp_directory_path() / ("tf-store-startup-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_LogDir);
        SLogFile::Get()->SetDirectory(SString::FromUTF8(m_LogDir.string()));
        SLogFile::Get()->SetFilename(u"logfile.txt");
        SLogFile::Get()->SetEnabled(true);
    }
    void TearDown() override
    {
        // The log goes first, so that nothing writes to a file in a directory that is being
        // removed.
        SLogFile::Destroy();
        std::filesystem::remove_all(m_LogDir);
        StoreLoginTest::TearDown();
    }
    std::string LogText() const { return ReadFileBytes((m_LogDir / "logfile.txt").string()); }

    std::filesystem::path m_LogDir;
};

TEST_F(StoreStartupTest, StoredCredentialsLogInSilentlyAndFetchLicencesAndPendingInstalls)
{
    PutAccount(kLoginEmail, kLoginPassword, "Ann");
    PutPendingPage(false);
    SAccountMgr::SetRememberPassword(true);
    Account()->SetUsername(SString::FromUTF8(kLoginEmail));
    Account()->SetPassword(SString::FromUTF8(kLoginPassword));
    int windows = 0;
    // The comma expression counts the window and then answers 0. The count has to stay at zero,
    // since the stored credentials leave nothing to ask.
    SModalDialog::SetResponder([&](juce::Component&, const juce::String&) { return ++windows, 0; });
    StoreBroadcastCounter counter;
    EXPECT_TRUE(Account()->StartupStoreConnect(nullptr));
    Deliver();
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(Account()->GetLoginPhase(), kLoginPhaseDone);
    // Phases 1, 2, 3 and 4, each broadcast at once.
    EXPECT_GE(counter.login, 4);
    EXPECT_EQ(LoginRequests(), 1);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/musicowned"), 1);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/pendingInstalls"), 1);
    const std::string log = LogText();
    for (const char* line : {"Login time: ", "License fetch time: ", "Pending downloads fetch time: "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // The log is plain text on the disk, so the password must not appear in it even though the
    // login is logged.
    EXPECT_EQ(log.find(kLoginPassword), std::string::npos);
}

TEST_F(StoreStartupTest, WithoutCredentialsNothingIsSentAndTheWelcomeShowsUntilSwitchedOff)
{
    // The store does know this user. What keeps the start silent is that the account here holds no
    // credentials to send.
    PutAccount(kLoginEmail, kLoginPassword, "Ann");
    int windows = 0;
    SModalDialog::SetResponder([&](juce::Component& content, const juce::String& title) {
        ++windows;
        // No login runs meanwhile, and the status says none does.
        EXPECT_EQ(Account()->GetLoginPhase(), kLoginPhaseIdle);
        EXPECT_NE(Account()->GetZVWelcomeText().ToUTF8(), "Logging in...");
        EXPECT_EQ(title, "Welcome to Tenorfield Pro 6");
        EXPECT_EQ(content.getWidth(), 550);
        // The box is ticked before the window is closed, so the choice is in force by the second
        // start below.
        Click(*Button(content, "dontShow"));
        Click(*Button(content, "continue"));
        return 0;
    });
    EXPECT_FALSE(Account()->StartupStoreConnect(nullptr));
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(m_Peer.Requests().empty());
    EXPECT_EQ(Account()->GetLoginPhase(), kLoginPhaseIdle);
    EXPECT_FALSE(SStoreConnectBase::ShouldShow());
    // The result is false both times; only the window count, still 1, shows that the welcome was
    // skipped.
    EXPECT_FALSE(Account()->StartupStoreConnect(nullptr));
    EXPECT_EQ(windows, 1);
}

TEST_F(StoreStartupTest, TheWelcomeWindowLogsInAndTakesThePasswordOnlyWithRememberPasswordOn)
{
    PutAccount(kLoginEmail, kLoginPassword, "Ann");
    PutPendingPage(false);
    for (const bool remember : {false, true}) {
        SCOPED_TRACE(remember);
        // Each pass must begin with no session and no stored login. Otherwise the second pass
        // would inherit the user from the first, and the welcome window's own login would not be
        // what is tested.
        Account()->Logout();
        Account()->ClearLoginInfo();
        SAccountMgr::SetRememberPassword(remember);
        bool closed = false;
        // Set anew in each pass, because it captures closed, which lives only for one turn of the
        // loop.
        SModalDialog::SetResponder([&](juce::Component& content, const juce::String&) {
            auto& window = dynamic_cast<SStoreConnect&>(content);
            Field(content, "email")->setText(kLoginEmail);
            Field(content, "password")->setText("wrong");
            // The wrong password goes first, to show that a refusal keeps the window open with a
            // changed button, and that the same window can then still log in.
            Click(*Button(content, "login"));
            EXPECT_EQ(Button(content, "login")->getButtonText(), "Retry Login");
            EXPECT_FALSE(window.IsCloseRequested());
            Field(content, "password")->setText(kLoginPassword);
            Click(*Button(content, "login"));
            closed = window.IsCloseRequested();
            return 1;
        });
        EXPECT_TRUE(Account()->StartupStoreConnect(nullptr));
        EXPECT_TRUE(closed);
        EXPECT_EQ(Account()->GetUsername().ToUTF8(), kLoginEmail);
        // The user name is kept in both passes, but the password only in the second: empty with
        // remember off, "s3cret pass" with it on.
        EXPECT_EQ(Account()->GetPassword().ToUTF8(), remember ? kLoginPassword : "");
        EXPECT_EQ(Account()->GetLoginPhase(), kLoginPhaseDone);
    }
}

} // namespace
