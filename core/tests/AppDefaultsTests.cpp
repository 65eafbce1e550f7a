/*
 * Checks how a defaults file feeds SAppDefaults and, on a first start, the settings in SAppPrefs.
 * Each test calls Start with XML text, which rebuilds both singletons and opens the file, and then
 * reads the values back through them. The settings outlive a Start within one test, so a second
 * call acts as a later start of the same installation.
 */
#include "SAppDefaults.h"
#include "SAppPrefs.h"
#include "SLocation.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>

using tf::test::ScopedEnv;
using tf::test::ScopedHome;
using tf::test::ScopedTempDir;
using tf::test::WriteFileBytes;

namespace {

// Gives each test a home and a machine settings directory of its own, so that no test sees the
// values another one stored.
class AppDefaultsTest : public ::testing::Test {
protected:
    AppDefaultsTest() : m_Machine("TENORFIELD_MACHINE_CONFIG", (m_Dir.path() / "machine").string()) {}
    void TearDown() override
    {
        // The singletons go here, while the temporary home and the environment variable still
        // stand; the members are destroyed only after TearDown.
        SAppDefaults::Destroy();
        SAppPrefs::Destroy();
    }
    // Starts the program with this defaults file (none when the text is empty): the
    // singleton first opens the program's own file while the settings have no key
    // yet, then the given one once the key path is set, as the start-up orders it.
    SAppDefaults* Start(const std::string& xml)
    {
        // Dropping both objects makes the next Get build them anew, so values seen after a second
        // Start come from storage and not from memory.
        SAppDefaults::Destroy();
        SAppPrefs::Destroy();
        SAppDefaults* defaults = SAppDefaults::Get();
        SAppPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        const auto path = m_Dir.path() / "Data.def";
        std::filesystem::remove(path);
        if (!xml.empty())
            WriteFileBytes(path, xml);
        const SFileSpec file(SString::FromUTF8(path.string()));
        // Open is expected to succeed for a missing file and for broken XML too, since tests start
        // with both.
        EXPECT_TRUE(defaults->Open(&file));
        return defaults;
    }
    static SString Today()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // Day and month carry no leading zero. tm_mon counts from 0 and tm_year from 1900, so 5
        // March 2024 (5, 2, 124) gives "5.3.2024".
        return SString::Formatted(u"%d.%d.%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    }

    // The order matters: m_Machine is built from the path of m_Dir, so it must be declared after
    // it.
    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    ScopedEnv m_Machine;
};

} // namespace

TEST_F(AppDefaultsTest, WithoutAFileEverythingIsEmptyAndTheMakerIsTheAffiliate)
{
    SAppDefaults* defaults = Start("");
    EXPECT_TRUE(defaults->GetUpdateSystemURL().IsEmpty());
    EXPECT_EQ(defaults->GetLinkText(), SLocation::GetURL(kUrlProductSite));
    EXPECT_EQ(defaults->GetAppPurchaseInfo(), nullptr);
    SAppPrefs* prefs = SAppPrefs::Get();
    EXPECT_EQ(prefs->GetAffiliate(), SString(u"Orvalon"));
    EXPECT_FALSE(prefs->GetConsumerApp());
    EXPECT_EQ(prefs->GetDateFirstRun(), Today());
}

TEST_F(AppDefaultsTest, TheFirstStartIsCopiedOnceIntoTheMachineSettings)
{
    SAppDefaults* defaults =
        Start("<AppDefaults><LinkText>Visit us</LinkText><UpdateURL>http://u.example/list</UpdateURL>"
              "<Purchase><Affiliate>AFF1</Affiliate><ConsumerAppType>TRUE</ConsumerAppType>"
              "<URL>http://buy.example</URL></Purchase></AppDefaults>");
    EXPECT_EQ(defaults->GetLinkText(), SString(u"Visit us"));
    EXPECT_EQ(defaults->GetUpdateSystemURL(), SString(u"http://u.example/list"));
    const auto purchase = defaults->GetAppPurchaseInfo();
    ASSERT_NE(purchase, nullptr);
    EXPECT_EQ(purchase->GetURL(), SString(u"http://buy.example"));
    EXPECT_EQ(SAppPrefs::Get()->GetAffiliate(), SString(u"AFF1"));
    EXPECT_TRUE(SAppPrefs::Get()->GetConsumerApp());
    // A date in the past makes it visible if the next start writes the date again.
    ASSERT_TRUE(SAppPrefs::Get()->SetDateFirstRun(u"1.1.2020"));

    // Both values differ from the first file: AFF2 is another affiliate, and "1" would read as
    // false. The old values must win.
    Start("<AppDefaults><Purchase><Affiliate>AFF2</Affiliate><ConsumerAppType>1</ConsumerAppType></Purchase>"
          "</AppDefaults>");
    EXPECT_EQ(SAppPrefs::Get()->GetAffiliate(), SString(u"AFF1"));
    EXPECT_TRUE(SAppPrefs::Get()->GetConsumerApp());
    EXPECT_EQ(SAppPrefs::Get()->GetDateFirstRun(), SString(u"1.1.2020"));
}

TEST_F(AppDefaultsTest, OnlyTheWordTrueMakesAConsumerEdition)
{
    Start("<AppDefaults><Purchase><Affiliate>A</Affiliate><ConsumerAppType>1</ConsumerAppType></Purchase>"
          "</AppDefaults>");
    EXPECT_FALSE(SAppPrefs::Get()->GetConsumerApp());
    // The elements are left unclosed; the start must still work and give empty values.
    SAppDefaults* broken = Start("<AppDefaults><Purchase>");
    EXPECT_TRUE(broken->GetUpdateSystemURL().IsEmpty());
}
