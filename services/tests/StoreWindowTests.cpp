// The "Store" window against the HTTPS peer on the test's display: pages the user
// reaches by clicking (XTest), answers taken only from the store's own https pages,
// the store's "close" page, one window at a time, the login session shared with the
// hidden pages both ways, a page that fails, and a checkout that installs what it bought.
#include "GuiTestSupport.h"
#include "SBrowserCookie.h"
#include "SPurchaseBrowser.h"
#include "SUpdateMgr.h"
#include "StoreTestSupport.h"
#include "WStoreWindow.h"
#include "WUpdateDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tf::test;

namespace {

const char* const kWindowEmail = "ann@example.com";
const char* const kWindowPassword = "secret";

class StoreWindowOnScreen : public StorePeerTestBase {
protected:
    void SetUp() override
    {
        StorePeerTestBase::SetUp();
        ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        // Each page the window reports is written down, then the test's step for it runs.
        WStoreWindow::SetPageHook([this](WStoreWindow& window, const std::string& url) {
            m_Pages.push_back(url);
            if (m_Steps.size() >= m_Pages.size() && m_Steps[m_Pages.size() - 1])
                m_Steps[m_Pages.size() - 1](window);
            else
                window.Close(); // a page the test did not expect
            if (HasFailure() && !m_bShot) {
                m_bShot = true;
                const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
                const std::filesystem::path folder = std::filesystem::path(TF_BINARY_DIR) / "screenshots";
                std::filesystem::create_directories(folder);
                window.SaveSnapshot((folder / ("StoreWindow-" + name + ".png")).string());
                window.Close(); // a failed step ends the run
            }
        });
    }
    void TearDown() override
    {
        WStoreWindow::SetPageHook({});
        StorePeerTestBase::TearDown();
    }

    SAccountMgr* Account() const { return SAccountMgr::Get(); }
    std::string Host() const { return "127.0.0.1"; }
    std::string LocalhostUrl(const std::string& path) const
    {
        return "https://localhost:" + std::to_string(m_Peer.Port()) + path;
    }
    // A store page carrying a cart answer and links (id, address).
    static std::string Page(const std::string& answer, const std::vector<std::pair<std::string, std::string>>& links)
    {
        // The response's name in upper case: names are matched without case.
        std::string html = "<!DOCTYPE html>\n<html><head><title>Store</title>\n<META NAME=\"OV-RESP\" CONTENT=\"" +
                           StoreEncoded(answer) + "\">\n</head><body style=\"margin:0\">\n";
        for (const auto& [id, address] : links)
            html += "<p><a id=\"" + id + "\" href=\"" + address + "\" style=\"font-size:40px\">" + id + "</a></p>\n";
        return html + "</body></html>\n";
    }
    static std::string CartAnswer(int items)
    {
        return R"({"req":"cart","status":"success","itemcount":)" + std::to_string(items) + "}";
    }

    // Clicks the page's element of that id with the X server's fake input.
    static void ClickElement(WStoreWindow& window, const std::string& id)
    {
        std::string centre;
        ASSERT_TRUE(window.RunScript("(function(){var r=document.getElementById('" + id +
                                         "').getBoundingClientRect();"
                                         "return Math.round(r.left+r.width/2)+' '+Math.round(r.top+r.height/2);})()",
                                     centre))
            << centre;
        int x = 0;
        int y = 0;
        int left = 0;
        int top = 0;
        ASSERT_EQ(std::sscanf(centre.c_str(), "%d %d", &x, &y), 2) << centre;
        ASSERT_TRUE(window.GetViewOrigin(left, top));
        FakeInput input;
        ASSERT_TRUE(input.IsOpen());
        input.MoveToScreen(left + x, top + y);
        window.PumpUntil([] { return false; }, 50);
        input.Button(true);
        input.Button(false);
    }

    // Cancels a run that a failing test would leave open.
    class Watchdog : public juce::Timer {
    public:
        explicit Watchdog(SPurchaseBrowserBase& browser) : m_Browser(browser) { startTimer(60000); }
        ~Watchdog() override { stopTimer(); }
        void timerCallback() override
        {
            stopTimer();
            ADD_FAILURE() << "the store window was still open";
            m_Browser.Cancel();
        }

    private:
        SPurchaseBrowserBase& m_Browser;
    };

    std::vector<std::function<void(WStoreWindow&)>> m_Steps;
    std::vector<std::string> m_Pages;
    bool m_bShot = false;
};

// The cart page's answer applies; a link to another host shows its page and applies
// nothing; the store's "close" page ends the run, which the window's timer notices.
TEST_F(StoreWindowOnScreen, TheCartAppliesAnotherHostAppliesNothingAndClosePageEndsTheRun)
{
    TF_REQUIRE_DISPLAY();
    PutPage("cart", Page(CartAnswer(3), {{"other", LocalhostUrl("/store/tnr/other")}}));
    PutPage("other", Page(CartAnswer(9), {{"close", StoreUrl("/store/tnr/close")}}));
    PutPage("close", StorePageHtml({{"ov-resp", R"({"req":"close","status":"success"})"}}));

    m_Steps.push_back([this](WStoreWindow& window) {
        EXPECT_EQ(Account()->GetNumItemsInCart(), 3u);
        EXPECT_TRUE(SPurchaseBrowserBase::IsVisible());
        int width = 0;
        int height = 0;
        window.GetSize(width, height);
        EXPECT_EQ(width, WStoreWindow::kWidth);
        EXPECT_EQ(height, WStoreWindow::kHeight);
        ClickElement(window, "other");
    });
    m_Steps.push_back([this](WStoreWindow& window) {
        EXPECT_EQ(window.GetURL().rfind(LocalhostUrl("/store/tnr/other"), 0), 0u) << window.GetURL();
        EXPECT_EQ(Account()->GetNumItemsInCart(), 3u); // not the store's host: no answer
        ClickElement(window, "close");
    });
    m_Steps.push_back([](WStoreWindow&) {}); // the close page: the run ends by itself

    SPurchaseBrowser browser;
    Watchdog watchdog(browser);
    const long result = browser.ViewCart(nullptr).GetCode();
    EXPECT_LT(result, SPurchaseBrowserBase::kResultConnectionProblem);
    ASSERT_EQ(m_Pages.size(), 3u);
    EXPECT_EQ(m_Pages[2].rfind(StoreUrl("/store/tnr/close"), 0), 0u) << m_Pages[2];
    EXPECT_EQ(browser.GetLastOperation(), kOperationClose);
    EXPECT_FALSE(SPurchaseBrowserBase::IsVisible());
    EXPECT_TRUE(m_Messages.messages.empty());
}

// While the store window shows, a second displayed run opens nothing, loads nothing,
// tells the user nothing and leaves the first window the one shown.
TEST_F(StoreWindowOnScreen, ASecondStoreWindowReturns131WithoutOpening)
{
    TF_REQUIRE_DISPLAY();
    PutPage("cart", Page(CartAnswer(1), {}));
    long second = -1;
    m_Steps.push_back([&second](WStoreWindow& window) {
        SPurchaseBrowser other;
        second = other.ViewCart(nullptr).GetCode();
        EXPECT_TRUE(SPurchaseBrowserBase::IsVisible());
        window.Close();
    });

    SPurchaseBrowser browser;
    Watchdog watchdog(browser);
    EXPECT_EQ(browser.ViewCart(nullptr).GetCode(), SPurchaseBrowserBase::kResultRunEnded);
    EXPECT_EQ(second, SPurchaseBrowserBase::kResultAnotherDisplayed);
    EXPECT_EQ(m_Pages.size(), 1u);
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/cart/?affiliate=&firstRunDate=&isConsumer=0&isProView=0"), 1);
    EXPECT_FALSE(SPurchaseBrowserBase::IsVisible());
    EXPECT_TRUE(m_Messages.messages.empty());
}

// A hidden login's session cookie is the window's; a cookie the window receives is
// the hidden pages' afterwards; after a logout the window's store no longer knows
// the user.
TEST_F(StoreWindowOnScreen, TheLoginSessionIsSharedBetweenHiddenPagesAndTheWindow)
{
    TF_REQUIRE_DISPLAY();
    PutAccount(kWindowEmail, kWindowPassword, "Ann");
    SPurchaseBrowser login;
    ASSERT_EQ(login.Login(SString::FromUTF8(kWindowEmail), SString::FromUTF8(kWindowPassword)).GetCode(),
              SPurchaseBrowserBase::kResultLoggedIn);
    Account()->UpdateServerLogin(SString(), SString());
    ASSERT_FALSE(Account()->IsLoggedIn());

    // The peer's own cart page names the session's user.
    m_Steps.push_back([this](WStoreWindow& window) {
        EXPECT_TRUE(Account()->IsLoggedIn());
        EXPECT_EQ(Account()->GetServerEmail(), SString::FromUTF8(kWindowEmail));
        std::string ignored;
        EXPECT_TRUE(window.RunScript("document.cookie='seen=yes; path=/; secure'", ignored));
        window.Close();
    });
    SPurchaseBrowser browser;
    Watchdog watchdog(browser);
    browser.ViewCart(nullptr);
    ASSERT_EQ(m_Pages.size(), 1u);
    EXPECT_TRUE(WStoreCookieJar::Get().HasCookie("seen", Host()));
    EXPECT_TRUE(SBrowserCookie::IsCookiePresent());

    Account()->Logout();
    Deliver();
    ASSERT_FALSE(SBrowserCookie::IsCookiePresent());
    m_Steps.push_back([this](WStoreWindow& window) {
        EXPECT_FALSE(Account()->IsLoggedIn());
        window.Close();
    });
    SPurchaseBrowser after;
    Watchdog afterWatchdog(after);
    after.ViewCart(nullptr);
    EXPECT_EQ(m_Pages.size(), 2u);
    EXPECT_FALSE(Account()->IsLoggedIn());
    EXPECT_FALSE(SBrowserCookie::IsCookiePresent());
}

// Cookies that a page's script sets just before the window closes are the jar's:
// each is still on its way from the page's process when the window is closed.
TEST_F(StoreWindowOnScreen, CookiesAScriptSetsJustBeforeTheCloseReachTheJar)
{
    TF_REQUIRE_DISPLAY();
    constexpr int kCookies = 100;
    PutPage("cart", Page(CartAnswer(1), {}));
    m_Steps.push_back([](WStoreWindow& window) {
        std::string ignored;
        EXPECT_TRUE(window.RunScript("for (let i = 0; i < " + std::to_string(kCookies) +
                                         "; ++i) document.cookie = 'late' + i + '=yes; path=/; secure'",
                                     ignored))
            << ignored;
        window.Close();
    });
    SPurchaseBrowser browser;
    Watchdog watchdog(browser);
    browser.ViewCart(nullptr);
    ASSERT_EQ(m_Pages.size(), 1u);
    int missing = 0;
    for (int i = 0; i < kCookies; ++i)
        missing += WStoreCookieJar::Get().HasCookie("late" + std::to_string(i), Host()) ? 0 : 1;
    EXPECT_EQ(missing, 0);
}

// A store page that is not there (404) is a navigation error: the run fails and the
// user is told in the general words.
TEST_F(StoreWindowOnScreen, AMissingPageEndsTheRunWithTheUsersText)
{
    TF_REQUIRE_DISPLAY();
    m_Steps.push_back([](WStoreWindow&) {});
    SPurchaseBrowser browser;
    Watchdog watchdog(browser);
    EXPECT_EQ(browser.OpenForgotPasswordPage(nullptr).GetCode(), SPurchaseBrowserBase::kResultConnectionProblem);
    EXPECT_EQ(browser.GetErrorCode(), 404);
    ASSERT_EQ(m_Messages.messages.size(), 1u);
    EXPECT_EQ(m_Messages.messages[0].rfind("ERR_BROWSER_FAILURE Unable to access the internet. Please verify", 0), 0u)
        << m_Messages.messages[0];
}

// While the store is silent the window says that it connects; a page that shows
// nothing within the load time-out is stopped and reported as timed out (which
// ends a run with the message that says so).
TEST_F(StoreWindowOnScreen, ASilentStoreShowsThatItConnectsThenTimesOut)
{
    TF_REQUIRE_DISPLAY();
    class Owner : public WStoreWindow::Owner {
    public:
        void StorePageLoaded(const std::string&, const WStoreWindow::Metas&, long failedStatus) override
        {
            statuses.push_back(failedStatus);
            window->Close();
        }
        bool StoreKeepRunning() override
        {
            std::string text;
            if (shown.empty() && window->RunScript("document.body ? document.body.innerText : ''", text, 2000))
                shown = text;
            return ++ticks < 240; // a minute at most
        }
        WStoreWindow* window = nullptr;
        std::vector<long> statuses;
        std::string shown;
        int ticks = 0;
    } owner;
    m_Peer.Put("silent.html", Page(CartAnswer(0), {}));
    m_Peer.Hold("silent.html");
    WStoreWindow::SetLoadTimeout(2000);
    WStoreWindow window(owner);
    owner.window = &window;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(window.RunModal(StoreUrl("/silent.html")), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    WStoreWindow::SetLoadTimeout(0);
    m_Peer.Release("silent.html");
    EXPECT_EQ(owner.shown, "Connecting to the store...");
    EXPECT_EQ(owner.statuses, std::vector<long>{SPurchaseBrowser::kNavigateTimedOut});
    EXPECT_LT(seconds, 50.0) << "the window waited for the server instead of its time-out";
}

// Ends a displayed run once the condition holds (the run's loop then closes the window).
class StoreWindowFinisher : public juce::Timer {
public:
    StoreWindowFinisher(SPurchaseBrowserBase& browser, std::function<bool()> done)
        : m_Browser(browser), m_Done(std::move(done))
    {
        startTimer(50);
    }
    ~StoreWindowFinisher() override { stopTimer(); }
    void timerCallback() override
    {
        if (m_Done()) {
            stopTimer();
            m_Browser.FinishBrowser();
        }
    }

private:
    SPurchaseBrowserBase& m_Browser;
    std::function<bool()> m_Done;
};

// A checkout of two items in the store window with automatic download: each item is
// built by the store, its signed download descriptor fetched, its package installed
// through the update manager (InstallFromURL) and reported "completed"; nothing is
// left pending and the cart is checked again.
TEST_F(StoreWindowOnScreen, ACheckoutOfTwoItemsInstallsBothSignedPackages)
{
    TF_REQUIRE_DISPLAY();
    ScopedTestSigningKey key;
    UpdateMessageRecorder reports;
    SUpdateMgr::Get()->SetMessageReporter(&reports);
    SAccountMgr::SetDownloadAutomatically(true);
    // The update window installs at once, as it does for a purchase, and closes.
    SModalDialog::SetResponder([](juce::Component& content, const juce::String&) {
        auto* dialog = dynamic_cast<WUpdateDlg*>(&content);
        if (dialog == nullptr)
            return 0;
        dialog->OnTimer();
        if (!dialog->HasEnded())
            dialog->OnCancel();
        return dialog->GetResult();
    });
    const auto publish = [this](const std::string& path, const std::string& bytes, bool sign) {
        m_Peer.Put(path, bytes);
        if (sign)
            m_Peer.Put(path + ".sig", SignatureOf(bytes));
        return StoreUrl("/" + path);
    };
    for (const std::string tag : {"one", "two"}) {
        const std::string name = "bought-" + tag + ".txt";
        const std::string text = "bought " + tag + "\n";
        const std::string record = "<Update name=\"" + name +
                                   "\"><File location=\"News\" mode=\"Install\" "
                                   "type=\"BIN\">" +
                                   name + "</File><Source local=\"True\" sha256=\"" + Sha256Hex(text) + "\">" + name +
                                   "</Source></Update>";
        const std::string pack =
            ZipArchiveBytes(m_Home.path(), {{"updatesystem.xml", UpdateList({record})}, {name, text}});
        const std::string packUrl = publish("dl/" + tag + ".ovup", pack, false);
        const std::string descriptor = ZipArchiveBytes(
            m_Home.path(), {{"descriptor.xml", "<Descriptor><File name=\"" + tag + ".ovup\" url=\"" + packUrl +
                                                   "\" sha256=\"" + Sha256Hex(pack) + "\"/></Descriptor>"}});
        const std::string descriptorUrl = publish("dl/" + tag + ".ovdl", descriptor, true);
        PutPage("item",
                StorePageHtml({{"ov-resp", R"({"req":"ovdl","status":"success"})"},
                               {"ov-ovdl", R"({"dlstatus":{"status":"built","url":")" + descriptorUrl + R"("}})"}}),
                tag == "one" ? 1 : 2);
    }
    PutPage("completedInstall", StorePageHtml({{"ov-resp", R"({"req":"completedInstall","status":"success"})"}}));
    // The checkout's answer: the two purchased items.
    PutPage("cart",
            StorePageHtml({{"ov-resp", R"({"req":"checkoutProcess","status":"success","itemcount":0})"},
                           {"ov-ovdl", R"([{"name":"One","url":")" + StoreUrl("/store/tnr/item/one") +
                                           R"(","cueid":11},{"name":"Two","url":")" + StoreUrl("/store/tnr/item/two") +
                                           R"(","cueid":12}])"}}),
            1);
    PutPage("cart", Page(CartAnswer(0), {})); // the cart checked afterwards
    m_Steps.push_back([](WStoreWindow&) {});  // the timer goes on with the purchase

    SPurchaseBrowser browser;
    Watchdog watchdog(browser);
    const std::filesystem::path news = m_Home.FolderPath(kFolderNews);
    const auto completed = [this] {
        int count = 0;
        for (const std::string& line : m_Peer.Requests())
            if (line.find("/store/tnr/completedInstall/") != std::string::npos)
                ++count;
        return count;
    };
    // The window closes once both are installed and the cart was checked again.
    StoreWindowFinisher finisher(browser,
                                 [&] { return completed() >= 2 && m_Peer.RequestsFor("/store/tnr/cart") >= 1; });
    browser.ViewCart(nullptr);
    EXPECT_EQ(ReadFileBytes(news / "bought-one.txt"), "bought one\n");
    EXPECT_EQ(ReadFileBytes(news / "bought-two.txt"), "bought two\n");
    EXPECT_EQ(completed(), 2);
    EXPECT_FALSE(SAccountMgr::Get()->HasPendingInstalls());
    EXPECT_EQ(m_Peer.RequestsFor("/store/tnr/cart"), 1);
    EXPECT_TRUE(reports.messages.empty());
    SAccountMgr::SetDownloadAutomatically(false);
    SUpdateMgr::Get()->SetMessageReporter(nullptr);
}

} // namespace
