// Reading a store page's meta elements, and the store's cookie jar in its file.
#include "StoreTestSupport.h"
#include "WStoreCookieJar.h"
#include "WStorePageMeta.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tf::test;

namespace {

// The tests feed literal HTML to the page reader and literal lines to the cookie parser, then
// drive the shared jar over a real file. Get returns the decoded content and reports through its
// flag whether an element was there, so an empty content and a missing element can be told apart.
// The cookie tests check parsing, formatting and host matching on plain records first. The jar
// test depends on its order: the file is written before the jar is asked for, and a later outside
// write shows up only after Reload.
TEST(StorePageMeta, TheFirstMatchingElementWithAContentIsTaken)
{
    // The first "ov-cart" has no content attribute, so it is passed over and the second one
    // answers. Upper-case names, reversed attributes and an element inside the body must all work
    // too.
    const WStorePageMeta page(R"(<!DOCTYPE html><html><head>
        <META NAME="OV-RESP" CONTENT="first">
        <meta name="ov-resp" content="second">
        <meta name="ov-cart">
        <meta name="ov-cart" content="cart">
        <meta content="x" name="ov-ovdl">
        <meta name="ov-music-owned" content="">
        </head><body><div><meta name="deep" content="in+the+body"></div></body></html>)");
    bool found = false;
    EXPECT_EQ(page.Get("ov-resp", found), "first");
    EXPECT_TRUE(found);
    EXPECT_EQ(page.Get("ov-cart", found), "cart");
    EXPECT_EQ(page.Get("ov-ovdl", found), "x");
    // An empty content still counts as found; the absent "ov-pendingInstalls" below returns the
    // same empty text but clears the flag.
    EXPECT_EQ(page.Get("ov-music-owned", found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(page.Get("deep", found), "in the body");
    EXPECT_EQ(page.Get("ov-pendingInstalls", found), "");
    EXPECT_FALSE(found);
}

TEST(StorePageMeta, ContentsAreDecodedAsTheStoreEncodesThem)
{
    // Plus signs and escapes must be decoded in one pass: "a+b%2Bc" gives "a b+c", while escapes
    // first and plus signs second would give "a b c". Malformed escapes, a lone percent sign and
    // "%00" stay as written. The entity in the last case is resolved by the HTML reading, before
    // "%41" becomes "A".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a+b%2Bc", "a b+c"},         {"%7B%22req%22%3A%22login%22%7D", R"({"req":"login"})"},
        {"caf%C3%A9", "caf\xC3\xA9"}, {"100%", "100%"},
        {"%zz%4", "%zz%4"},           {"nul%00byte", "nul%00byte"},
        {"&quot;%41", "\"A"},
    };
    for (const auto& [content, decoded] : cases) {
        const WStorePageMeta page("<html><head><meta name=\"m\" content=\"" + content + "\"></head></html>");
        bool found = false;
        EXPECT_EQ(page.Get("m", found), decoded) << content;
        EXPECT_TRUE(found) << content;
    }
    // What the store writes comes back whole.
    const std::string answer = R"({"req":"cart","name":"Zoë & Co = 100% <ok>","n":[1,2]})";
    const WStorePageMeta page(StorePageHtml({{"ov-resp", answer}}));
    bool found = false;
    EXPECT_EQ(page.Get("ov-resp", found), answer);
}

TEST(StorePageMeta, BrokenOrForeignInputFindsNothingAndNeverFails)
{
    const std::vector<std::string> pages = {
        "",
        "not html at all",
        "<meta",
        "\x00\x01\x02",
        "<html><head><meta name=\"m\" content=\"unclosed",
        std::string(100000, '<'),
    };
    for (const std::string& html : pages) {
        const WStorePageMeta page(html);
        // Starts as true, so the check proves that a miss clears the flag rather than leaving it
        // alone.
        bool found = true;
        page.Get("ov-resp", found);
        EXPECT_FALSE(found);
    }
    // Deep nesting is walked without recursion.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<div>";
    deep += "<meta name=\"m\" content=\"deep\">";
    const WStorePageMeta page(deep);
    bool found = false;
    page.Get("m", found);
    // Whether the element is found at this depth is left open; getting here without a crash is the
    // check.
    SUCCEED();
}

TEST(StoreCookieJar, LinesOfTheCookiesTextFormat)
{
    struct Case {
        const char* line;
        // False means the line must be refused; the fields after it are then not compared.
        bool cookie;
        const char* domain;
        bool httpOnly;
        int64_t expires;
        const char* value;
    };
    // A cookie line has seven tab-separated fields, and the seventh, the value, may be missing.
    // "#HttpOnly_" marks a cookie and is cut from the domain, while another "#" line is a comment.
    // A flag other than TRUE or FALSE, an expiry that is no number, an empty name or an eighth
    // field makes the line invalid.
    const Case cases[] = {
        {"store.example\tFALSE\t/\tTRUE\t0\tPHPSESSID\tabc", true, "store.example", false, 0, "abc"},
        {"#HttpOnly_.example.com\tTRUE\t/x\tFALSE\t1999999999\tid\t", true, ".example.com", true, 1999999999, ""},
        {"a\tFALSE\t/\tFALSE\t0\tempty", true, "a", false, 0, ""},
        {"# Netscape HTTP Cookie File", false, "", false, 0, ""},
        {"", false, "", false, 0, ""},
        {"a\tMAYBE\t/\tFALSE\t0\tn\tv", false, "", false, 0, ""},
        {"a\tFALSE\t/\tFALSE\tsoon\tn\tv", false, "", false, 0, ""},
        {"a\tFALSE\t/\tFALSE\t0\t\tv", false, "", false, 0, ""},
        {"a\tFALSE\t/\tFALSE\t0\tn\tv\textra", false, "", false, 0, ""},
    };
    for (const Case& c : cases) {
        WStoreCookieJar::SCookie cookie;
        ASSERT_EQ(WStoreCookieJar::ParseLine(c.line, cookie), c.cookie) << c.line;
        if (!c.cookie)
            continue;
        EXPECT_EQ(cookie.domain, c.domain);
        EXPECT_EQ(cookie.httpOnly, c.httpOnly);
        EXPECT_EQ(cookie.expires, c.expires);
        EXPECT_EQ(cookie.value, c.value);
        // Two formatted texts are compared, not the input line, because a line without a value
        // field need not come back in the same shape.
        WStoreCookieJar::SCookie again;
        ASSERT_TRUE(WStoreCookieJar::ParseLine(WStoreCookieJar::FormatLine(cookie), again));
        EXPECT_EQ(WStoreCookieJar::FormatLine(again), WStoreCookieJar::FormatLine(cookie));
    }
}

TEST(StoreCookieJar, DomainsMatchTheirHostsAndSubdomainsOnlyWhenAllowed)
{
    const auto cookie = [](const char* domain, bool sub) {
        WStoreCookieJar::SCookie c;
        c.domain = domain;
        c.includeSubdomains = sub;
        return c;
    };
    EXPECT_TRUE(WStoreCookieJar::DomainMatches(cookie("store.example", false), "STORE.example"));
    EXPECT_FALSE(WStoreCookieJar::DomainMatches(cookie("store.example", false), "www.store.example"));
    EXPECT_TRUE(WStoreCookieJar::DomainMatches(cookie(".store.example", true), "www.store.example"));
    // The leading dot is part of the comparison: "evilstore.example" ends in "store.example" but
    // not in ".store.example".
    EXPECT_FALSE(WStoreCookieJar::DomainMatches(cookie(".store.example", true), "evilstore.example"));
    EXPECT_FALSE(WStoreCookieJar::DomainMatches(cookie("127.0.0.1", false), "127.0.0.2"));
}

class StoreCookieJarTest : public StoreTestBase {};

TEST_F(StoreCookieJarTest, TheJarKeepsItsFileAndDropsExpiredCookies)
{
    const std::string path = WStoreCookieJar::JarPath();
    ASSERT_FALSE(path.empty());
    // The first cookie line ends in CRLF and must still be read. Expiry 1000 is long past, whereas
    // 0 means a session cookie, which does not expire by date.
    WriteFileBytes(path, "# Netscape HTTP Cookie File\n"
                         "store.example\tFALSE\t/\tTRUE\t0\tPHPSESSID\tabc\r\n"
                         "old.example\tFALSE\t/\tFALSE\t1000\tgone\tx\n"
                         "garbage line\n"
                         "other.example\tFALSE\t/\tFALSE\t0\tkeep\t1\n");
    WStoreCookieJar& jar = WStoreCookieJar::Get();
    EXPECT_TRUE(jar.HasCookie("PHPSESSID", "store.example"));
    EXPECT_FALSE(jar.HasCookie("gone", "old.example"));
    EXPECT_FALSE(jar.HasCookie("PHPSESSID", "other.example"));
    ASSERT_TRUE(jar.RemoveCookie("PHPSESSID", "store.example"));
    EXPECT_FALSE(jar.RemoveCookie("PHPSESSID", "store.example"));

    const std::string text = ReadFileBytes(path);
    // Removing a cookie rewrites the whole file, so the expired cookie and the garbage line are
    // gone as well.
    EXPECT_EQ(text, "# Netscape HTTP Cookie File\nother.example\tFALSE\t/\tFALSE\t0\tkeep\t1\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Another program changed the file: Reload reads it again.
    WriteFileBytes(path, "store.example\tFALSE\t/\tTRUE\t0\tPHPSESSID\tnew\n");
    // The jar answers from memory, so the removal still holds although the file has the cookie
    // again.
    EXPECT_FALSE(jar.HasCookie("PHPSESSID", "store.example"));
    jar.Reload();
    EXPECT_TRUE(jar.HasCookie("PHPSESSID", "store.example"));
}

} // namespace
