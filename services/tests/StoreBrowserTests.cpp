// The store's hidden and asynchronous browsers against the HTTPS peer: the login form,
// the session cookie in the jar, answers only from the store's own https pages,
// navigation errors, the single asynchronous slot and its start-up chain, and the
// polling of a purchase that the store builds.
#include "RecordingProgress.h"
#include "SBrowserCookie.h"
#include "SPurchaseBrowser.h"
#include "StoreTestSupport.h"
#include "WStorePageMeta.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tf::test;

namespace {

// Both values hold characters with a meaning in URL-encoded form data: plus, ampersand, equals
// sign and blank. Sent unescaped, the address would decode as "a b" followed by a second field
// named "c", and the login would not match the account.
const char* const kEmail = "a+b&c= d@example.com";
const char* const kPassword = "p+&= w";

// The tests register accounts and pages at the peer first, then run a browser, and read the
// outcome from the account singleton, the jar file and the peer's request log. Account and cookie
// state live outside the browser objects, so a later browser continues the same session.
class StoreBrowserTest : public StorePeerTestBase {
protected:
    SAccountMgr* Account() const { return SAccountMgr::Get(); }
    std::string JarText() const { return ReadFileBytes(WStoreCookieJar::JarPath()); }
    // The number goes into the JSON unquoted, and the closing brace is appended by hand because
    // the raw string ends before it. CartPage(2) yields
    // {"req":"cart","status":"success","itemcount":2}, which the tests find again through
    // GetNumItemsInCart.
    std::string CartPage(int items) const
    {
        return StorePageHtml(
            {{"ov-resp", R"({"req":"cart","status":"success","itemcount":)" + std::to_string(items) + "}"}});
    }
};

TEST_F(StoreBrowserTest, ALoginSendsFiveFieldsAndKeepsTheSessionCookieInAPrivateJar)
{
    PutAccount(kEmail, kPassword, "Ann");
    SPurchaseBrowser browser;
    EXPECT_EQ(browser.Login(SString::FromUTF8(kEmail), SString::FromUTF8(kPassword)).GetCode(),
              SPurchaseBrowserBase::kResultLoggedIn);
    EXPECT_TRUE(Account()->IsLoggedIn());
    EXPECT_EQ(Account()->GetFirstName(), u"Ann");
    EXPECT_FALSE(Account()->IsLoginRequestRunning());
    // The expected address with its query names neither the e-mail nor the password.
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/login/?affiliate=&firstRunDate=&isConsumer=0&isProView=0"), 1);

    // The store's cookie is in the jar, in the cookies.txt format, readable by the user alone.
    EXPECT_TRUE(SBrowserCookie::IsCookiePresent());
    const std::string jar = JarText();
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test that does not scan the rest of the file.
    EXPECT_EQ(jar.rfind("# Netscape HTTP Cookie File\n", 0), 0u);
    // The tabs on both sides are the column separators of cookies.txt, so the name has to fill its
    // whole column.
    EXPECT_NE(jar.find("\tPHPSESSID\t"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(WStoreCookieJar::JarPath().c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The next page is the logged-in user's: the cookie went with it.
    Account()->UpdateServerLogin(SString(), SString());
    // Only the account's own state was cleared; the cookie stayed in the jar. The login seen after
    // the cart check can therefore only come from the store's answer.
    ASSERT_FALSE(Account()->IsLoggedIn());
    SPurchaseBrowser check;
    EXPECT_EQ(check.CartCheck().GetCode(), 0);
    EXPECT_TRUE(Account()->IsLoggedIn());

    // A jar read from the file knows the cookie too.
    WStoreCookieJar::Destroy();
    EXPECT_TRUE(SBrowserCookie::IsCookiePresent());
}

TEST_F(StoreBrowserTest, AWrongPasswordIsRefusedAndABrokenFormIsAConnectionFailure)
{
    PutAccount(kEmail, kPassword, "Ann");
    SPurchaseBrowser browser;
    EXPECT_EQ(browser.Login(SString::FromUTF8(kEmail), u"wrong").GetCode(), SPurchaseBrowserBase::kResultLoginRefused);
    EXPECT_FALSE(Account()->IsLoggedIn());
    EXPECT_FALSE(SBrowserCookie::IsCookiePresent());
    // A refusal is told by the result code alone and shows no message, whereas the 404 in
    // NavigationErrorsCarryTheUsersText shows one.
    EXPECT_TRUE(m_Messages.messages.empty());
}

TEST_F(StoreBrowserTest, OnlyTheStoresOwnHttpsPagesAreAnswers)
{
    const int port = m_Peer.Port();
    // Each refused address differs from the accepted ones in one part: scheme, host name, port, or
    // no port at all, which means 443 for https. The scheme's case and the path do not matter.
    // "localhost" is refused although it reaches the same machine, because hosts are compared as
    // written.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://127.0.0.1:" + std::to_string(port) + "/store/tnr/cart", true},
        {"HTTPS://127.0.0.1:" + std::to_string(port) + "/x", true},
        {"http://127.0.0.1:" + std::to_string(port) + "/store/tnr/cart", false},
        {"https://localhost:" + std::to_string(port) + "/store/tnr/cart", false},
        {"https://127.0.0.1:" + std::to_string(port + 1) + "/store/tnr/cart", false},
        {"https://127.0.0.1/store/tnr/cart", false},
        {"not an address", false},
    };
    for (const auto& [url, store] : cases)
        EXPECT_EQ(SPurchaseBrowser::IsStoreAddress(url), store) << url;

    // The store's cart page moves on to a page of another host: the redirect is not
    // followed, the other host is never asked, and nothing changes.
    SetStoreHost("localhost:" + std::to_string(port));
    m_Peer.Put("store/pages/cart.redirect", StoreUrl("/store/tnr/page"));
    // The target page is ready with five items. Following the redirect would show up twice: as a
    // request for it in the peer's log and as 5 instead of 0 in the cart.
    PutPage("page", CartPage(5));
    SPurchaseBrowser browser;
    EXPECT_TRUE(browser.CartCheck().DidFail());
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/cart"), 1);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/page"), 0);
    EXPECT_EQ(Account()->GetNumItemsInCart(), 0u);
}

TEST_F(StoreBrowserTest, NavigationErrorsCarryTheUsersText)
{
    // No fixture: the peer answers 404.
    SPurchaseBrowser browser;
    // The result code gives the kind of failure, while GetErrorCode keeps the detail, here the
    // HTTP status.
    EXPECT_EQ(browser.ListPendingInstalls().GetCode(), SPurchaseBrowserBase::kResultConnectionProblem);
    EXPECT_EQ(browser.GetErrorCode(), 404);
    EXPECT_EQ(browser.GetErrorString(), SPurchaseBrowser::GetNavigationErrorText(404));
    // This has to be an ASSERT: the next line indexes the vector, which is undefined when it is
    // empty.
    ASSERT_EQ(m_Messages.messages.size(), 1u);
    EXPECT_EQ(m_Messages.messages[0].rfind("ERR_BROWSER_FAILURE Unable to access the internet. Please verify", 0), 0u);

    // A closed port: the connection fails.
    SetStoreHost("127.0.0.1:1");
    SPurchaseBrowser closed;
    EXPECT_EQ(closed.CartCheck().GetCode(), SPurchaseBrowserBase::kResultConnectionProblem);
    // No answer arrived, so there is no HTTP status to keep; the browser's own navigation code
    // takes its place.
    EXPECT_EQ(closed.GetErrorCode(), SPurchaseBrowser::kNavigateCannotConnect);

    // The table mixes the browser's own codes with HTTP statuses, as one function maps both to
    // text. The expected strings are only beginnings, since the check below compares prefixes.
    const std::vector<std::pair<long, const char*>> texts = {
        {SPurchaseBrowser::kNavigateTimedOut, "Unable to access the internet. The connection timed out."},
        {500, "Unable to log in - there was an error connecting to the Orvalon server."},
        {504, "Unable to log in - The server timed out waiting for a gateway."},
        {404, "Unable to access the internet. Please verify your connection is active"},
    };
    for (const auto& [status, text] : texts)
        EXPECT_EQ(SPurchaseBrowser::GetNavigationErrorText(status).ToUTF8().rfind(text, 0), 0u) << status;
}

TEST_F(StoreBrowserTest, TheRemovalCodeIsEncodedIntoThePath)
{
    PutPage("completedInstall", StorePageHtml({{"ov-resp", R"({"req":"completedInstall","status":"success"})"}}));
    SPurchaseBrowser browser;
    // The code must stay one path segment. The blank becomes %20, each slash %2F and the question
    // mark %3F, while the dots need no escape. Left raw, "/../" would climb out of the page's path
    // and "?" would start the query too early.
    EXPECT_EQ(browser.RemoveFromPendingList(u"ab 1/../x?y", SString(SPurchaseBrowserBase::kPendingComplete)).GetCode(),
              0);
    EXPECT_EQ(browser.GetLastOperation(), kOperationCompletedInstall);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/completedInstall/ab%201%2F..%2Fx%3Fy/"
                                 "?affiliate=&firstRunDate=&isConsumer=0&isProView=0"),
              1);
}

TEST_F(StoreBrowserTest, OnlyOneAsynchronousBrowserRunsAndItsCompletionDeletesIt)
{
    PutPage("cart", CartPage(2));
    ASSERT_TRUE(SPurchaseBrowserBase::AsyncCartCheck(false));
    EXPECT_TRUE(SPurchaseBrowserBase::IsAsyncRunning());
    // The argument of AsyncCartCheck marks the start-up check: false here, and true in the cancel
    // test, where this query answers true.
    EXPECT_FALSE(SPurchaseBrowserBase::IsStartupCheckRunning());
    // While the slot is taken, a start is refused rather than queued. The single cart request
    // counted below shows that the refused check never reached the store.
    EXPECT_FALSE(SPurchaseBrowserBase::AsyncCartCheck(false));
    EXPECT_FALSE(SPurchaseBrowserBase::AsyncListPendingInstalls());
    ASSERT_TRUE(WaitFor([] { return !SPurchaseBrowserBase::IsAsyncRunning(); }));
    EXPECT_EQ(Account()->GetNumItemsInCart(), 2u);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/cart"), 1);
    // The slot is free again.
    EXPECT_TRUE(SPurchaseBrowserBase::AsyncCartCheck(false));
    ASSERT_TRUE(WaitFor([] { return !SPurchaseBrowserBase::IsAsyncRunning(); }));
}

TEST_F(StoreBrowserTest, CancellingTheAsynchronousBrowserFreesItsSlotAtOnce)
{
    PutPage("cart", CartPage(2));
    ASSERT_TRUE(SPurchaseBrowserBase::AsyncCartCheck(true));
    EXPECT_TRUE(SPurchaseBrowserBase::IsStartupCheckRunning());
    SPurchaseBrowserBase::CancelAsyncInstances();
    EXPECT_FALSE(SPurchaseBrowserBase::IsAsyncRunning());
    // Nothing of the cancelled browser arrives later.
    WaitFor([] { return false; }, 100);
    // The condition above is never true, so the wait uses up its whole time limit. A late answer
    // would have set the count to 2.
    EXPECT_EQ(Account()->GetNumItemsInCart(), 0u);
    ASSERT_TRUE(SPurchaseBrowserBase::AsyncCartCheck(false));
    ASSERT_TRUE(WaitFor([] { return !SPurchaseBrowserBase::IsAsyncRunning(); }));
    EXPECT_EQ(Account()->GetNumItemsInCart(), 2u);
}

TEST_F(StoreBrowserTest, AnAsynchronousStartThatCannotLoadLeavesNoBrowser)
{
    // A host name with a blank makes no address that the network library takes.
    SetStoreHost("bad host");
    // The failure is known before the call returns. The slot must be given back on this path too,
    // or later asynchronous calls would be refused.
    EXPECT_FALSE(SPurchaseBrowserBase::AsyncCartCheck(false));
    EXPECT_FALSE(SPurchaseBrowserBase::IsAsyncRunning());
}

TEST_F(StoreBrowserTest, TheStartupChainLogsInAndListsThePendingInstalls)
{
    PutAccount(kEmail, kPassword, "Ann");
    SAccountMgr::SetRememberPassword(true);
    Account()->SetUsername(SString::FromUTF8(kEmail));
    // The password as the login window keeps it (memory only without a keyring).
    Account()->SetPassword(SString::FromUTF8(kPassword));
    PutPage("pendingInstalls", StorePageHtml({{"ov-resp", R"({"req":"pendingInstalls","status":"success"})"},
                                              {"ov-pendingInstalls",
                                               R"([{"name":"Night Drive","url":"/store/tnr/item/x9","cueid":77}])"}}));
    StoreBroadcastCounter counter;
    // No cookie yet: the start-up login runs the asynchronous login.
    ASSERT_FALSE(SBrowserCookie::IsCookiePresent());
    ASSERT_TRUE(Account()->StartupAsyncLogin());
    EXPECT_TRUE(SPurchaseBrowserBase::IsStartupCheckRunning());
    // The slot stays taken while the chain passes from the login to the list, so this one wait
    // covers both; the list request is already counted right after it.
    ASSERT_TRUE(WaitFor([] { return !SPurchaseBrowserBase::IsAsyncRunning(); }));
    EXPECT_TRUE(Account()->IsLoggedIn());
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/pendingInstalls"), 1);
    // The uninstalled purchase was offered (the pending purchases' list) and, the list
    // closed without installing, forgotten until the store lists it again.
    EXPECT_EQ(m_Windows.size(), 1u);
    EXPECT_TRUE(Account()->GetPendingInstalls().empty());
    EXPECT_GE(counter.login, 1);
    EXPECT_GE(counter.cart, 1);

    // With the cookie, a later start begins with the cart check, which finds the user.
    Account()->UpdateServerLogin(SString(), SString());
    // The cookie decides the route of StartupAsyncLogin: without it the login runs first, with it
    // the cart check does.
    ASSERT_TRUE(SBrowserCookie::IsCookiePresent());
    ASSERT_TRUE(Account()->StartupAsyncLogin());
    ASSERT_TRUE(WaitFor([] { return !SPurchaseBrowserBase::IsAsyncRunning(); }));
    EXPECT_TRUE(Account()->IsLoggedIn());
    // The peer counts over the whole test. One cart request means the first start made none, and
    // two list requests mean one for each start.
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/cart"), 1);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/pendingInstalls"), 2);
    EXPECT_EQ(m_Windows.size(), 2u);
}

TEST_F(StoreBrowserTest, ARefusedAsynchronousLoginForgetsThePasswordAndAsksTheUser)
{
    PutAccount(kEmail, kPassword, "Ann");
    SAccountMgr::SetRememberPassword(true);
    Account()->SetUsername(SString::FromUTF8(kEmail));
    Account()->SetPassword(u"no longer valid");
    // True only says that the login was started; the refusal arrives during the wait below.
    ASSERT_TRUE(Account()->TryAsyncLogin());
    ASSERT_TRUE(WaitFor([] { return !SPurchaseBrowserBase::IsAsyncRunning(); }));
    EXPECT_FALSE(Account()->IsLoggedIn());
    // The refused password is dropped, so it is not sent again at the next attempt.
    EXPECT_EQ(Account()->GetPassword(), u"");
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/pendingInstalls"), 0);
    // The login window opened for the user (and was closed here).
    ASSERT_EQ(m_Windows.size(), 1u);
    EXPECT_FALSE(m_Windows.front().empty());
}

TEST_F(StoreBrowserTest, LogoutEmptiesTheCartAndDropsTheCookie)
{
    PutAccount(kEmail, kPassword, "Ann");
    m_Peer.Put("store/cart.json", R"([{"product":{"type":"single","name":"Night Drive","cueid":77}}])");
    m_Peer.Put("store/counts", "1 0");
    SPurchaseBrowser browser;
    // 2 is the value of kResultLoggedIn, which the first test expects from the same call.
    ASSERT_EQ(browser.Login(SString::FromUTF8(kEmail), SString::FromUTF8(kPassword)).GetCode(), 2);
    // These three preconditions give the checks after the logout their meaning: an empty cart and
    // a missing cookie prove nothing unless both were there before.
    ASSERT_TRUE(Account()->GetCart().ContainsCue(77));
    ASSERT_EQ(Account()->GetNumItemsInCart(), 1u);
    ASSERT_TRUE(SBrowserCookie::IsCookiePresent());

    // Broadcasts still pending from the login are handed out before the counter exists. Otherwise
    // they could be counted as the logout's, and the exact count of one cart broadcast would fail.
    Deliver();
    StoreBroadcastCounter counter;
    Account()->Logout();
    Deliver();
    EXPECT_FALSE(Account()->IsLoggedIn());
    EXPECT_FALSE(Account()->GetCart().ContainsCue(77));
    EXPECT_EQ(Account()->GetNumItemsInCart(), 0u);
    EXPECT_FALSE(SBrowserCookie::IsCookiePresent());
    // This reads the file itself, so the cookie must be gone from the disk and not just from
    // memory.
    EXPECT_EQ(JarText().find("PHPSESSID"), std::string::npos);
    EXPECT_GE(counter.login, 1);
    EXPECT_EQ(counter.cart, 1);

    // The store no longer knows this program's user.
    SPurchaseBrowser check;
    check.CartCheck();
    EXPECT_FALSE(Account()->IsLoggedIn());
}

// A browser whose waits between build polls pass on a clock of the test's own.
class FastPollBrowser : public SPurchaseBrowser {
public:
    // Runs after each wait, once the clock has moved on; it may stay empty.
    std::function<void()> onWait;

protected:
    void DelayWhileHandlingEvents(double seconds) override
    {
        // The clock counts milliseconds, so a one-second wait adds 1000 without any real time
        // passing.
        s_FakeNow += seconds * 1000.0;
        if (onWait)
            onWait();
    }

public:
    // Static, because the time source installed in the fixture captures no browser and must work
    // before one exists and after it is gone.
    static double s_FakeNow;
};
double FastPollBrowser::s_FakeNow = 0.0;

class StoreBuildPollTest : public StoreBrowserTest {
protected:
    void SetUp() override
    {
        StoreBrowserTest::SetUp();
        // The clock keeps its value between tests, for example 10000 after the three polls, so
        // each test has to start it from zero.
        FastPollBrowser::s_FakeNow = 0.0;
        STimer::SetTimeSource([] { return FastPollBrowser::s_FakeNow; });
    }
    void TearDown() override
    {
        // An empty source takes the stopped clock away again, so that code run after this test is
        // not timed by it.
        STimer::SetTimeSource({});
        StoreBrowserTest::TearDown();
    }
    // The request itself succeeds in each case; only the inner dlstatus tells whether the purchase
    // is ready. Status("built") therefore differs from Status("building") in that one word.
    static std::string Status(const std::string& status)
    {
        return StorePageHtml({{"ov-resp", R"({"req":"ovdl","status":"success"})"},
                              {"ov-ovdl", R"({"dlstatus":{"status":")" + status + R"(","url":"/dl/p.ovdl"}})"}});
    }
};

TEST_F(StoreBuildPollTest, ThePurchaseIsPolledUntilItIsBuilt)
{
    // The last argument says which request gets the page: the first two polls see "building" and
    // the third sees "built".
    PutPage("ovdl", Status("building"), 1);
    PutPage("ovdl", Status("building"), 2);
    PutPage("ovdl", Status("built"), 3);
    RecordingProgress progress;
    FastPollBrowser browser;
    EXPECT_EQ(browser.PrepareDownload(SString::FromUTF8(StoreUrl("/store/tnr/ovdl/17")), &progress).GetCode(),
              SPurchaseBrowserBase::kResultBuilt);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/ovdl/17"), 3);
    // Two pauses of five one-second waits between the three polls.
    EXPECT_DOUBLE_EQ(FastPollBrowser::s_FakeNow, 10000.0);
    ASSERT_FALSE(progress.progressMessages.empty());
    EXPECT_EQ(progress.progressMessages.front(), "Building your purchase: 0:00");
    // The text follows the same clock: 10000 ms are shown as 0:10.
    EXPECT_EQ(progress.progressMessages.back(), "Building your purchase: 0:10");
    EXPECT_EQ(progress.indeterminate, (std::vector<bool>{true, false}));
}

TEST_F(StoreBuildPollTest, EndlessBuildingStopsAtTheLimit)
{
    PutPage("ovdl", Status("building"));
    FastPollBrowser browser;
    EXPECT_EQ(browser.PrepareDownload(SString::FromUTF8(StoreUrl("/store/tnr/ovdl/17")), nullptr).GetCode(),
              SPurchaseBrowserBase::kResultBuildFailed);
    EXPECT_DOUBLE_EQ(FastPollBrowser::s_FakeNow, SPurchaseBrowserBase::kBuildPollLimitSeconds * 1000.0);
    // With five seconds between polls, the first falls at 0 s and the 120th at 595 s; no further
    // one follows.
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/ovdl/17"), 120);
    EXPECT_EQ(browser.GetErrorCode(), SPurchaseBrowserBase::kErrorServerMessage);
}

TEST_F(StoreBuildPollTest, ACancelStopsThePolling)
{
    PutPage("ovdl", Status("building"));
    FastPollBrowser browser;
    int waits = 0;
    browser.onWait = [&] {
        // Waits one to five follow the first poll and six to ten would follow the second.
        // Cancelling in the seventh ends the pause early, so a third poll is never sent.
        if (++waits == 7)
            browser.Cancel();
    };
    EXPECT_EQ(browser.PrepareDownload(SString::FromUTF8(StoreUrl("/store/tnr/ovdl/17")), nullptr).GetCode(),
              SPurchaseBrowserBase::kResultBuildFailed);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/ovdl/17"), 2);
}

} // namespace
