// Redirects of the store's pages against the HTTPS peer: a login form, and the
// password in it, goes on only to https on the store's own host; and a page
// address that is not https is never loaded.
#include "SPurchaseBrowser.h"
#include "StoreTestSupport.h"
#include "WStorePageLoader.h"

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

class StoreRedirectTest : public StorePeerTestBase {
protected:
    // Loads the address (a POST of the form) to its end; false when it never ended.
    static bool Load(WStorePageLoader& loader, const std::string& url, const std::string& form)
    {
        if (!loader.Start(SString::FromUTF8(url), form))
            return false;
        return WaitFor([&loader] { return loader.Perform(20); }, 30000);
    }
    // The peer's log lines for the path, whatever the method and status.
    std::vector<std::string> RequestsOf(const std::string& path) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_Peer.Requests())
            if (line.find(" " + path + " ") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    const std::string m_Form = "email=ann%40example.com&pwd=s3cret+pass&platform=LNX&app=TNR&version=6.0";
};

TEST_F(StoreRedirectTest, ALoginRedirectedToPlainHttpOrAnotherHostIsRefusedWithNothingSentThere)
{
    PutAccount("ann@example.com", "s3cret pass", "Ann");
    const std::string port = std::to_string(m_Peer.Port());
    // The peer answers plain http on its port as well, and its certificate holds for
    // "localhost" too: an unchecked client would reach both and send the form.
    struct Case {
        const char* what;
        std::string redirect;
    };
    const std::vector<Case> cases = {
        {"307 to plain http", "307 http://127.0.0.1:" + port + "/store/tnr/taken"},
        {"308 to plain http", "308 http://127.0.0.1:" + port + "/store/tnr/taken"},
        {"302 to plain http", "302 http://127.0.0.1:" + port + "/store/tnr/taken"},
        {"307 to another host", "307 https://localhost:" + port + "/store/tnr/taken"},
        {"308 to another host", "308 https://localhost:" + port + "/store/tnr/taken"},
        {"303 to another host", "303 https://localhost:" + port + "/store/tnr/taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Peer.Put("store/pages/login.redirect", c.redirect);
        WStorePageLoader loader;
        ASSERT_TRUE(Load(loader, StoreUrl("/store/tnr/login"), m_Form));
        EXPECT_TRUE(loader.TransferFailed());
        EXPECT_FALSE(loader.GetErrorText().IsEmpty());
        EXPECT_TRUE(loader.GetBody().empty());
        EXPECT_EQ(RequestsOf("/store/tnr/taken"), std::vector<std::string>{});
    }
    EXPECT_EQ(RequestsOf("/store/tnr/login").size(), cases.size());

    // Within the store's host a 307 is followed and sends the form again; the login answers.
    m_Peer.Remove("store/pages/login.redirect");
    m_Peer.Put("store/pages/moved.redirect", "307 https://127.0.0.1:" + port + "/store/tnr/login");
    WStorePageLoader loader;
    ASSERT_TRUE(Load(loader, StoreUrl("/store/tnr/moved"), m_Form));
    EXPECT_FALSE(loader.TransferFailed()) << loader.GetErrorText().ToUTF8();
    EXPECT_EQ(loader.GetStatus(), 200);
    EXPECT_NE(loader.GetBody().find("logged+in"), std::string::npos);
    EXPECT_EQ(RequestsOf("/store/tnr/moved"), std::vector<std::string>{"POST /store/tnr/moved 307"});
    EXPECT_EQ(RequestsOf("/store/tnr/login").back(), "POST /store/tnr/login 200");

    // A 302 within the host goes on as a GET, without the form.
    m_Peer.Put("store/pages/moved.redirect", "302 https://127.0.0.1:" + port + "/store/tnr/cart");
    ASSERT_TRUE(Load(loader, StoreUrl("/store/tnr/moved"), m_Form));
    EXPECT_FALSE(loader.TransferFailed());
    EXPECT_EQ(RequestsOf("/store/tnr/cart"), std::vector<std::string>{"GET /store/tnr/cart 200"});
}

TEST_F(StoreRedirectTest, APageAddressThatIsNotHttpsIsRefusedWithNothingSentAndTheLoadFails)
{
    PutAccount("ann@example.com", "s3cret pass", "Ann");
    const std::string port = std::to_string(m_Peer.Port());
    // The peer answers plain http on its port as well.
    for (const std::string& address :
         {"http://127.0.0.1:" + port + "/store/tnr/login", "HTTP://127.0.0.1:" + port + "/store/tnr/login",
          "ftp://127.0.0.1:" + port + "/store/tnr/login", std::string("file:///etc/hostname"),
          std::string("/store/tnr/login")}) {
        SCOPED_TRACE(address);
        WStorePageLoader loader;
        EXPECT_FALSE(loader.Start(SString::FromUTF8(address), m_Form));
        EXPECT_FALSE(loader.IsLoading());
        EXPECT_FALSE(loader.GetErrorText().IsEmpty());
    }
    EXPECT_EQ(RequestsOf("/store/tnr/login"), std::vector<std::string>{});

    // A store page handed an http address (a build link of a package description):
    // the run fails as a page that could not load, and the user is told.
    SPurchaseBrowser browser;
    EXPECT_EQ(browser.PrepareDownload(SString::FromUTF8("http://127.0.0.1:" + port + "/store/tnr/item/one"), nullptr)
                  .GetCode(),
              SPurchaseBrowserBase::kResultConnectionProblem);
    EXPECT_EQ(RequestsOf("/store/tnr/item/one"), std::vector<std::string>{});
    ASSERT_EQ(m_Messages.messages.size(), 1u) << ::testing::PrintToString(m_Messages.messages);
    EXPECT_EQ(m_Messages.messages[0].rfind("ERR_BROWSER_FAILURE ", 0), 0u) << m_Messages.messages[0];

    // The store's own https page loads.
    WStorePageLoader loader;
    ASSERT_TRUE(Load(loader, StoreUrl("/store/tnr/login"), m_Form));
    EXPECT_FALSE(loader.TransferFailed()) << loader.GetErrorText().ToUTF8();
    EXPECT_EQ(RequestsOf("/store/tnr/login"), std::vector<std::string>{"POST /store/tnr/login 200"});
}

} // namespace
