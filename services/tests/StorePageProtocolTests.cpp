// The store's page protocol: what each answer does to the browser's result, the
// account and the cart, over pages handed in as the platform hands them.
#include "SAccountMgr.h"
#include "SJSONParser.h"
#include "SPurchaseBrowserBase.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

using Page = ScriptedBrowser::Page;

// Scripted pages, each a JSON answer with optional meta contents and a navigation error flag, are
// delivered to a browser without a network. The tests then look at what the answer did to that
// browser's result, error and loop, and to the account, cart and pending installs. The account is
// shared by the browsers of a test, so values from one delivery are still there at the next; some
// tests rely on that and others clear them first. The last tests check the static helpers that
// build addresses and form bodies. The cart below holds the single cue 77, which the tests look
// for to tell whether a cart was read.
const char* const kCart = R"([{"product":{"type":"single","name":"Night Drive","cueid":77}}])";

class StorePageProtocolTest : public StoreTestBase {
protected:
    SAccountMgr* Account() const { return SAccountMgr::Get(); }
    // Broadcasts arrive through the fixture's Deliver() without arguments, so a count means
    // something only after that call.
    StoreBroadcastCounter m_Broadcasts;
};

TEST_F(StorePageProtocolTest, PageNamesAreLookedUpWithoutCase)
{
    // The whole name has to match: "logi" is not taken as a short form of "login". Unknown and
    // empty names fall back to kOperationDefault instead of failing.
    const std::vector<std::pair<std::string, EOperation>> cases = {
        {"login", kOperationLogin},
        {"LOGIN", kOperationLogin},
        {"checkoutreview", kOperationCheckoutReview},
        {"checkoutProcess", kOperationCheckoutProcess},
        {"pendinginstalls", kOperationPendingInstalls},
        {"musicOwned", kOperationMusicOwned},
        {"close", kOperationClose},
        {"logi", kOperationDefault},
        {"", kOperationDefault},
    };
    for (const auto& [name, operation] : cases)
        EXPECT_EQ(SPurchaseBrowserBase::GetOperationForString(name), operation) << name;
}

TEST_F(StorePageProtocolTest, AnUnknownPageStillAppliesCountsAndUser)
{
    ScriptedBrowser browser;
    EXPECT_TRUE(browser.Deliver(
        {R"({"req":"whatever","status":"success","itemcount":3,"savedcount":2,"email":"a@b.c","name":"Ann"})",
         {{"ov-cart", kCart}}}));
    EXPECT_EQ(browser.GetLastOperation(), kOperationDefault);
    EXPECT_EQ(Account()->GetNumItemsInCart(), 3u);
    EXPECT_EQ(Account()->GetNumSaved(), 2u);
    EXPECT_TRUE(Account()->IsLoggedIn());
    EXPECT_EQ(Account()->GetFirstName(), u"Ann");
    // No page handling: the cart meta is not read.
    EXPECT_EQ(Account()->GetCart().GetNumItems(), 0u);

    // An answer with no "req" at all is treated like an unknown page, and delivery still succeeds.
    EXPECT_TRUE(browser.Deliver({R"({"status":"success"})"}));
    EXPECT_EQ(browser.GetLastOperation(), kOperationDefault);
}

TEST_F(StorePageProtocolTest, CartCountsTakeAMissingCountAsZeroAndNoCountsAsNoChange)
{
    ScriptedBrowser browser;
    browser.Deliver({R"({"req":"cart","itemcount":4})"});
    EXPECT_EQ(Account()->GetNumItemsInCart(), 4u);
    EXPECT_EQ(Account()->GetNumSaved(), 0u);
    // Only the saved count is sent, so the item count drops from 4 to 0: one count present means
    // that both are set.
    browser.Deliver({R"({"req":"cart","savedcount":5})"});
    EXPECT_EQ(Account()->GetNumItemsInCart(), 0u);
    EXPECT_EQ(Account()->GetNumSaved(), 5u);
    // Flushes the broadcasts of the two deliveries above before the reset; otherwise they would be
    // counted against the page without counts.
    Deliver();
    m_Broadcasts.Reset();
    browser.Deliver({R"({"req":"cart"})"});
    Deliver();
    EXPECT_EQ(Account()->GetNumSaved(), 5u);
    EXPECT_EQ(m_Broadcasts.cart, 0);
}

TEST_F(StorePageProtocolTest, TheUserIsTakenOnlyFromATopLevelEmail)
{
    ScriptedBrowser browser;
    browser.Deliver({R"({"req":"cart","email":"ann@example.com","name":"Ann"})"});
    ASSERT_TRUE(Account()->IsLoggedIn());
    EXPECT_EQ(Account()->GetServerEmail(), u"ann@example.com");

    // A "user" record without a top-level "email" changes nothing.
    browser.Deliver({R"({"req":"cart","user":{"email":"bob@example.com","pwd":"x"}})"});
    EXPECT_TRUE(Account()->IsLoggedIn());
    // The email of a cart page goes to the server email and leaves the username empty. A login
    // page fills the username, as the password test shows.
    EXPECT_EQ(Account()->GetUsername(), u"");

    // "null" logs out.
    browser.Deliver({R"({"req":"cart","email":"null","name":"Ann"})"});
    EXPECT_FALSE(Account()->IsLoggedIn());
    EXPECT_EQ(Account()->GetServerEmail(), u"");
    // The name sent along with the "null" email is dropped, not kept for a user who is logged out.
    EXPECT_EQ(Account()->GetFirstName(), u"");
}

TEST_F(StorePageProtocolTest, APasswordFromAPageIsNeverTaken)
{
    // With remembering on, a password taken from the page could also reach the preferences, so the
    // checks below look at the account and at the stored values.
    SAccountMgr::SetRememberPassword(true);
    ScriptedBrowser browser;
    browser.Deliver({R"({"req":"login","status":"success","resp":"logged in","email":"ann@example.com","name":"Ann",)"
                     R"("user":{"email":"ann@example.com","pwd":"taken-from-the-page"}})"});
    // Shows that the login itself was processed; without this, the empty passwords could simply
    // mean that the page was ignored.
    EXPECT_EQ(Account()->GetUsername(), u"ann@example.com");
    EXPECT_EQ(Account()->GetPassword(), u"");
    EXPECT_EQ(SUserPrefs::Get()->GetOnlineLoginPassword(), u"");
    EXPECT_EQ(SUserPrefs::Get()->GetStringValue(SString(u"online_login_password")), u"");
}

TEST_F(StorePageProtocolTest, AServerMessageBecomesTheErrorUnlessOneIsThere)
{
    ScriptedBrowser browser;
    browser.Deliver({R"({"req":"cart","user":{"show_message":"Your card was declined"}})"});
    EXPECT_EQ(browser.GetErrorString(), u"Your card was declined");
    EXPECT_EQ(browser.GetErrorCode(), SPurchaseBrowserBase::kErrorServerMessage);
    // The same browser already has an error, and the first one stays, so a later message cannot
    // hide the original cause.
    browser.Deliver({R"({"req":"cart","user":{"show_message":"Another"}})"});
    EXPECT_EQ(browser.GetErrorString(), u"Your card was declined");
}

TEST_F(StorePageProtocolTest, LoginResultsAreSetForLoginBrowsersOnly)
{
    struct Case {
        EBrowserType type;
        const char* status;
        const char* resp;
        long result;
    };
    // The status is judged before the response: "fail" with "logged in" is not successful. After a
    // success, "logged in" and "register" have their own results and other texts count as refused.
    // Letter case does not matter in "SUCCESS" or "Logged In". The two cart check browsers keep
    // kResultNoResult whatever the login answer says.
    const Case cases[] = {
        {kBrowserLogin, "success", "logged in", SPurchaseBrowserBase::kResultLoggedIn},
        {kBrowserLogin, "SUCCESS", "Logged In", SPurchaseBrowserBase::kResultLoggedIn},
        {kBrowserAsyncLogin, "success", "logged in", SPurchaseBrowserBase::kResultLoggedIn},
        {kBrowserLogin, "success", "bad login", SPurchaseBrowserBase::kResultLoginRefused},
        {kBrowserLogin, "success", "anything", SPurchaseBrowserBase::kResultLoginRefused},
        {kBrowserLogin, "fail", "logged in", SPurchaseBrowserBase::kResultLoginNotSuccessful},
        {kBrowserAsyncLogin, "success", "register", SPurchaseBrowserBase::kResultLoginRegister},
        {kBrowserHiddenCartCheck, "success", "logged in", SPurchaseBrowserBase::kResultNoResult},
        {kBrowserStartupAsyncCartCheck, "fail", "", SPurchaseBrowserBase::kResultNoResult},
    };
    for (const Case& c : cases) {
        ScriptedBrowser browser(c.type);
        const std::string answer =
            std::string(R"({"req":"login","status":")") + c.status + R"(","resp":")" + c.resp + "\"}";
        browser.Deliver({answer, {{"ov-cart", kCart}}});
        EXPECT_EQ(browser.GetResult().GetCode(), c.result) << c.type << " " << c.status << " " << c.resp;
    }
}

TEST_F(StorePageProtocolTest, ASuccessfulLoginReadsTheCart)
{
    ScriptedBrowser browser(kBrowserLogin);
    browser.Deliver({R"({"req":"login","status":"success","resp":"Logged In"})", {{"ov-cart", kCart}}});
    EXPECT_TRUE(Account()->GetCart().ContainsCue(77));

    ScriptedBrowser refused(kBrowserLogin);
    // Empties the cart that the first browser filled; cue 77 would otherwise still be there and
    // the check on the refused login would fail.
    Account()->SaveCartContents("[]");
    refused.Deliver({R"({"req":"login","status":"success","resp":"bad login"})", {{"ov-cart", kCart}}});
    EXPECT_FALSE(Account()->GetCart().ContainsCue(77));
}

TEST_F(StorePageProtocolTest, AnAddReadsTheCartOnlyWhenTheCueWasAdded)
{
    ScriptedBrowser browser(kBrowserAddCue);
    browser.Deliver({R"({"req":"add","status":"success","resp":"already in cart"})", {{"ov-cart", kCart}}});
    EXPECT_FALSE(Account()->GetCart().ContainsCue(77));
    // Same browser and same cart meta as before; only the response differs, so it alone decides
    // whether the cart is read.
    browser.Deliver({R"({"req":"add","status":"success","resp":"ADDED"})", {{"ov-cart", kCart}}});
    EXPECT_TRUE(Account()->GetCart().ContainsCue(77));
}

TEST_F(StorePageProtocolTest, BuildStatusesSetResultAndError)
{
    struct Case {
        const char* status; // JSON of "ov-ovdl", or null for no element
        const char* answerStatus;
        long result;
        long errorCode;
        const char* error;
    };
    // Result 7 is a finished build, 6 one still building, and 8 covers everything else, including
    // a missing or unreadable element. A failed build sets error -3 only when it brings a detail
    // text. An unknown status sets -4 either way and adds the detail if there is one. The last
    // case shows that a failed answer outweighs a "built" status.
    const Case cases[] = {
        {R"({"dlstatus":{"status":"BUILT","url":"/dl/pack.ovdl"}})", "success", 7, 0, ""},
        {R"({"dlstatus":{"status":"Building"}})", "success", 6, 0, ""},
        {R"({"dlstatus":{"status":"failed","content":"out of stock"}})", "success", 8, -3,
         "Error building your purchase: out of stock. Please contact customer support."},
        {R"({"dlstatus":{"status":"failed"}})", "success", 8, 0, ""},
        {R"({"dlstatus":{"status":"lost"}})", "success", 8, -4,
         "Error: unknown build status 'lost'. Please contact customer support."},
        {R"({"dlstatus":{"status":"lost","content":"queue"}})", "success", 8, -4,
         "Error: unknown build status 'lost' detail 'queue'. Please contact customer support."},
        {R"({"dlstatus":{}})", "success", 8, 0, ""},
        {R"({"other":1})", "success", 8, 0, ""},
        {R"(not json)", "success", 8, 0, ""},
        {nullptr, "success", 8, 0, ""},
        {R"({"dlstatus":{"status":"built","url":"/dl/x"}})", "fail", 8, 0, ""},
    };
    for (const Case& c : cases) {
        ScriptedBrowser browser(kBrowserBuildDownload);
        // The loop has to be running first, or the check that it has ended would prove nothing.
        browser.StartDisplayedLoop();
        Page page{std::string(R"({"req":"ovdl","status":")") + c.answerStatus + "\"}"};
        if (c.status != nullptr)
            page.metas["ov-ovdl"] = c.status;
        browser.Deliver(page);
        const std::string label = c.status ? c.status : "(none)";
        EXPECT_EQ(browser.GetResult().GetCode(), c.result) << label;
        EXPECT_EQ(browser.GetErrorCode(), c.errorCode) << label;
        EXPECT_EQ(browser.GetErrorString().ToUTF8(), c.error) << label;
        EXPECT_FALSE(browser.IsLooping()) << label; // every build status ends the loop
    }
}

TEST_F(StorePageProtocolTest, ABuiltPackageRecordsTheCurrentItemsDownloadLink)
{
    // The download link is recorded for the current item, so one has to be saved before the page
    // arrives.
    Account()->SaveItemInfo(SString(u"https://store.invalid/store/tnr/item/ab12"), SString(u"Album"), 0, 4);
    ScriptedBrowser browser(kBrowserBuildDownload);
    browser.Deliver({R"({"req":"ovdl","status":"success"})",
                     {{"ov-ovdl", R"({"dlstatus":{"status":"built","url":"/store/tnr/dl/pack.ovdl"}})"}}});
    SString link;
    ASSERT_TRUE(Account()->GetCurrentDownload(link));
    // The page gives only a path; the account must hold the full secure address made from it.
    EXPECT_EQ(link, SLocation::BuildSecureLink(u"/store/tnr/dl/pack.ovdl"));
}

TEST_F(StorePageProtocolTest, PendingInstallsAreReadOrUnreadable)
{
    struct Case {
        const char* status;
        const char* content; // null: no element
        long result;
        size_t items;
    };
    // An empty content is a valid list with no items and gives 11. A broken list, a missing
    // element and a failed answer all give 130, and the failed one stores nothing although its
    // list is readable.
    const Case cases[] = {
        {"success", R"([{"name":"A","url":"/i/1","cueid":5},{"name":"B","url":"/i/2","libid":3}])", 11, 2},
        {"success", "", 11, 0},
        {"success", "[", 130, 0},
        {"success", nullptr, 130, 0},
        {"fail", R"([{"name":"A","url":"/i/1","cueid":5}])", 130, 0},
    };
    for (const Case& c : cases) {
        // Pending installs outlive the browser, so the two items of the first case would otherwise
        // spoil the counts of the next ones.
        Account()->ClearPendingInstalls();
        ScriptedBrowser browser(kBrowserPendingInstallsList);
        Page page{std::string(R"({"req":"pendingInstalls","status":")") + c.status + "\"}"};
        // Leaving the element out is a different case from an empty one, so null must not be
        // turned into "".
        if (c.content != nullptr)
            page.metas["ov-pendingInstalls"] = c.content;
        browser.Deliver(page);
        EXPECT_EQ(browser.GetResult().GetCode(), c.result) << (c.content ? c.content : "(none)");
        EXPECT_EQ(Account()->GetPendingInstalls().size(), c.items);
        EXPECT_EQ(Account()->HasPendingInstalls(), c.items > 0);
    }
}

TEST_F(StorePageProtocolTest, CheckoutKeepsThePurchasedLinksForTheRunLoop)
{
    ScriptedBrowser browser(kBrowserViewCart);
    // Here "ov-ovdl" carries a list of purchased items, not the build status object that an "ovdl"
    // page puts under the same name.
    browser.Deliver({R"({"req":"checkoutProcess","status":"success"})",
                     {{"ov-ovdl", R"([{"name":"Night Drive","url":"/store/tnr/item/x9","cueid":77}])"}}});
    ASSERT_EQ(Account()->GetPendingInstalls().size(), 1u);
    // The removal code is the last part of the item's address: "/store/tnr/item/x9" gives "x9".
    EXPECT_EQ(Account()->GetPendingInstalls()[0].GetRemovalCode(), u"x9");
}

TEST_F(StorePageProtocolTest, CloseEndsADisplayedBrowsersLoop)
{
    ScriptedBrowser browser(kBrowserViewCart);
    browser.StartDisplayedLoop();
    browser.Deliver({R"({"req":"cart","status":"success"})"});
    EXPECT_TRUE(browser.IsLooping()); // a displayed browser goes on after a page
    browser.Deliver({R"({"req":"close"})"});
    EXPECT_FALSE(browser.IsLooping());
}

TEST_F(StorePageProtocolTest, ANavigationErrorWithoutAnAnswerIsAConnectionProblem)
{
    struct Case {
        EBrowserType type;
        const char* response;
        bool navigationError;
        long result;
    };
    // A connection problem, 128, takes both a navigation error and no readable answer, and
    // "{broken" counts as unreadable. A readable answer outweighs the navigation error and leaves
    // 255. A kBrowserDisplayWebpage browser may have an empty answer without that being a failure,
    // but a broken one still gives 128.
    const Case cases[] = {
        {kBrowserHiddenCartCheck, "", true, 128},
        {kBrowserHiddenCartCheck, "{broken", true, 128},
        {kBrowserHiddenCartCheck, R"({"req":"cart"})", true, 255},
        {kBrowserHiddenCartCheck, "", false, 255},
        {kBrowserDisplayWebpage, "", true, 255},
        {kBrowserDisplayWebpage, "{broken", true, 128},
    };
    for (const Case& c : cases) {
        ScriptedBrowser browser(c.type);
        browser.Deliver({c.response, {}, c.navigationError});
        EXPECT_EQ(browser.GetResult().GetCode(), c.result) << c.type << " '" << c.response << "'";
        if (c.result == 128) {
            EXPECT_EQ(browser.GetErrorString(), SString(SPurchaseBrowserBase::kConnectionProblemText));
            EXPECT_EQ(browser.GetErrorCode(), SPurchaseBrowserBase::kErrorConnection);
        }
    }
}

TEST_F(StorePageProtocolTest, ACancelledBrowserIgnoresItsPages)
{
    ScriptedBrowser browser(kBrowserHiddenCartCheck);
    browser.Cancel();
    // Delivery reports false and the count of 9 never reaches the account, yet the page is marked
    // as handled.
    EXPECT_FALSE(browser.Deliver({R"({"req":"cart","itemcount":9})"}));
    EXPECT_EQ(Account()->GetNumItemsInCart(), 0u);
    EXPECT_TRUE(browser.IsPageHandled());
}

TEST_F(StorePageProtocolTest, ARunWithoutAResultEndsWithZeroAndAFailureIsReported)
{
    ScriptedBrowser browser;
    // A full run turns "no result" into 0, whereas a bare delivery of the same answer leaves 255,
    // as in the test of navigation errors.
    EXPECT_EQ(browser.RunScripted(kBrowserHiddenCartCheck, {R"({"req":"cart"})"}).GetCode(), 0);
    EXPECT_TRUE(browser.IsPageHandled());
    EXPECT_TRUE(m_Messages.messages.empty());

    EXPECT_EQ(browser.RunScripted(kBrowserHiddenCartCheck, {"", {}, true}).GetCode(), 128);
    // The earlier run added no message, so the single one here belongs to the failed run.
    ASSERT_EQ(m_Messages.messages.size(), 1u);
    EXPECT_EQ(m_Messages.messages[0], "ERR_BROWSER_FAILURE There was a problem connecting.");
    // Only the first 19 characters, up to the opening bracket, are compared; what follows is left
    // open.
    EXPECT_EQ(browser.GetInstanceTag().substr(0, 19), "Hidden cart check (");
}

TEST_F(StorePageProtocolTest, AffiliateParametersFollowTheAddressAndAreEncoded)
{
    SAppPrefs::Get()->SetAffiliate(SString(u"a&b=c d"));
    SAppPrefs::Get()->SetDateFirstRun(SString(u"2024/01/02"));
    SAppPrefs::Get()->SetConsumerApp(true);
    SUserPrefs::Get()->SetShowConsumerCues(false);
    // "isProView" is the reverse of the consumer cues setting, so false above gives 1 here. The
    // "&" and "=" inside the affiliate are escaped so that they cannot start a parameter of their
    // own.
    const std::string suffix = "affiliate=a%26b%3Dc+d&firstRunDate=2024%2F01%2F02&isConsumer=1&isProView=1";
    // Without a query in the last part of the address, "/?" goes in before the parameters; with
    // one, they are joined on by "&".
    EXPECT_EQ(SPurchaseBrowserBase::AppendAffiliateInfo(u"https://h/store/tnr/cart").ToUTF8(),
              "https://h/store/tnr/cart/?" + suffix);
    EXPECT_EQ(SPurchaseBrowserBase::AppendAffiliateInfo(u"https://h/store/tnr/add/?cueid=1&libid=2").ToUTF8(),
              "https://h/store/tnr/add/?cueid=1&libid=2&" + suffix);
    // A "?" before the last "/" is not the query of the last part.
    EXPECT_EQ(SPurchaseBrowserBase::AppendAffiliateInfo(u"https://h/a?b/c").ToUTF8(), "https://h/a?b/c/?" + suffix);
}

TEST_F(StorePageProtocolTest, FormValuesAreEncodedSoTheBodyKeepsFiveFields)
{
    // A space becomes "+", so a real plus has to become "%2B" or the two could not be told apart.
    EXPECT_EQ(SPurchaseBrowserBase::EncodeFormValue(u"a+b&c= d"), "a%2Bb%26c%3D+d");
    EXPECT_EQ(SPurchaseBrowserBase::EncodeFormValue(u"-._*~\u00e9"), "-._*%7E%C3%A9");
    // In a path a plus sign is just a plus, so a space has to be "%20" here. The slash is escaped
    // too, which keeps the text one segment.
    EXPECT_EQ(SPurchaseBrowserBase::EncodePathSegment(u"a b/c?"), "a%20b%2Fc%3F");
    const std::string body =
        SPurchaseBrowserBase::BuildLoginBody(u"x+y&z=@w.com", u"p w&=+", u"WIN", u"TNR", u"6.1").ToUTF8();
    EXPECT_EQ(body, "email=x%2By%26z%3D%40w.com&pwd=p+w%26%3D%2B&platform=WIN&app=TNR&version=6.1");
    // Five fields need four separators and five equals signs. The email and the password each
    // contain one of both, so unescaped values would give 6 and 7.
    EXPECT_EQ(std::count(body.begin(), body.end(), '&'), 4);
    EXPECT_EQ(std::count(body.begin(), body.end(), '='), 5);
}

} // namespace
