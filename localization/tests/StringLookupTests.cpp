#include "LocalizationTestSupport.h"
#include "SAppInfo.h"

#include <memory>

namespace {

SString Text(SStringPak& pak, const char* key, const SString& first = SString(), const SString& second = SString())
{
    return pak.GetString(key, first, second);
}

} // namespace

TEST_F(StringDatabaseTest, LooksUpByFileNameInTheCurrentLanguageWithFallbacks)
{
    SText* text = OpenFixture("lookup.kxl");
    ASSERT_EQ(text->GetLanguage(), kLanguageGerman);

    auto german = text->GetStringPak("Cross\\Timeline\\Track");
    ASSERT_TRUE(german);
    EXPECT_EQ(Text(*german, "LABEL"), SString(u"Spurbeschriftung"));
    EXPECT_EQ(Text(*german, "SHARED"), SString(u"Gemeinsamer Text")); // from "Common Strings"
    EXPECT_EQ(Text(*german, "NOWHERE_KEY"), SString(u"NOWHERE_KEY")); // the key itself
    EXPECT_EQ(Text(*german, "  TEXT_ERROR_TAG\r\n", SString(u"-43"), SString(u"pdSF")),
              SString(u"(Fehler -43 in pdSF)"));
    EXPECT_EQ(Text(*german, " \t NOWHERE_KEY \r\n"), SString(u"NOWHERE_KEY"));
    EXPECT_TRUE(Text(*german, "   ").IsEmpty());
    EXPECT_TRUE(german->GetString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_EQ(german->GetJuceString("LABEL"), juce::String::fromUTF8("Spurbeschriftung"));

    text->SetLanguage(kLanguageEnglish);
    auto english = text->GetStringPak("Cross/Timeline/Track.cpp");
    EXPECT_EQ(Text(*english, "LABEL"), SString(u"Track label"));
    EXPECT_EQ(Text(*english, "MULTILINE"), SString(u"First line\nSecond line"));
    EXPECT_EQ(Text(*german, "LABEL"), SString(u"Spurbeschriftung")) << "a loaded pack keeps its language";
    EXPECT_TRUE(m_Warnings.empty());
}

TEST_F(StringDatabaseTest, PackageIsChosenByTheExactFileName)
{
    SText* text = OpenFixture("lookup.kxl");
    text->SetLanguage(kLanguageEnglish);
    struct Case {
        const char* path;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"Cross\\Timeline\\Track", u"Track label"}, // "SubTrack" comes first and contains "Track"
        {"Other/Folder/track.h", u"Track label"},   // folders, extension and case do not count
        {"Cross\\Timeline\\SubTrack", u"Sub-track label"},  {"Cross\\Timeline\\STrackLabelGroup", u"Track label"},
        {"Elsewhere/STrackLabelGroup.cpp", u"Track label"}, {"Mac/Menus/SMacMenu", u"Mac label"},
    };
    for (const Case& c : cases) {
        auto pak = text->GetStringPak(c.path);
        ASSERT_TRUE(pak) << c.path;
        EXPECT_EQ(Text(*pak, "LABEL"), SString(c.expected)) << c.path;
    }
    EXPECT_FALSE(text->GetStringPak(""));
    EXPECT_FALSE(text->GetStringPak("Cross\\Timeline\\"));
    EXPECT_TRUE(m_Warnings.empty());
    EXPECT_FALSE(text->ExistsPackageByFile(SString(u"Sub")));
    EXPECT_FALSE(text->ExistsPackageByFile(SString(u"Timeline")));
}

TEST_F(StringDatabaseTest, MissingPackageWarnsOncePerPackAndKeepsTheCommonStrings)
{
    SText* text = OpenFixture("lookup.kxl");
    auto pak = text->GetStringPak("Cross\\Nowhere\\SNoPackage");
    EXPECT_EQ(Text(*pak, "SHARED"), SString(u"Gemeinsamer Text"));
    EXPECT_EQ(Text(*pak, " LABEL "), SString(u"LABEL"));
    EXPECT_EQ(Text(*pak, "OTHER"), SString(u"OTHER"));
    ASSERT_EQ(m_Warnings.size(), 1u);
    EXPECT_EQ(m_Warnings[0], SString(u"The StringPak for \"SNoPackage\" could not be found in the string database."));
}

TEST_F(StringDatabaseTest, WithoutAnOpenDatabaseTheKeyComesBackAsGiven)
{
    SText* text = SText::Get();
    const SFileSpec missing = DataFile("no-such-database.kxl");
    EXPECT_FALSE(text->Open(&missing));
    auto pak = text->GetStringPak("Cross\\Timeline\\Track");
    ASSERT_TRUE(pak);
    EXPECT_EQ(Text(*pak, "  LABEL\r\n"), SString(u"  LABEL\r\n"));
    EXPECT_TRUE(m_Warnings.empty());

    // Opening later makes the same pack work.
    const SFileSpec fixture = DataFile("lookup.kxl");
    ASSERT_TRUE(text->Open(&fixture));
    EXPECT_EQ(Text(*pak, "LABEL"), SString(u"Spurbeschriftung"));
}

TEST_F(StringDatabaseTest, HostileTranslationsAreFilledWithoutFormatting)
{
    SText* text = OpenFixture("lookup.kxl");
    auto pak = text->GetStringPak("Track");
    EXPECT_EQ(Text(*pak, "HOSTILE", SString(u"A"), SString(u"B")), SString(u"Fehler AB   "));
    EXPECT_EQ(Text(*pak, "HOSTILE"), SString(u"Fehler %n%n %d %s %x")) << "no value: the text is not filled";
    text->SetLanguage(kLanguageEnglish);
    auto english = text->GetStringPak("Track");
    EXPECT_EQ(Text(*english, "PERCENT", SString(u"12")), SString(u"100% of 12 files"));
    EXPECT_EQ(Text(*english, "PERCENT"), SString(u"100%% of %d files"));
    // A key is a literal in the query: one that tries to widen it is just a missing key.
    const char* const widening = "NONE\"] | //String[@ID=\"LABEL";
    EXPECT_EQ(Text(*english, widening), SString::FromUTF8(widening));
}

TEST_F(StringDatabaseTest, ControlCodesBecomeTheApplicationsNameVersionAndPlatform)
{
    SText* text = OpenFixture("lookup.kxl");
    text->SetLanguage(kLanguageEnglish);
    SAppInfo* info = SAppInfo::Get();
    const SString oldName = info->GetName();
    info->SetName(SString(u"Tenorfield Pro"));
    auto pak = text->GetStringPak("Track");
    const SString about = Text(*pak, "ABOUT");
    info->SetName(oldName);
    EXPECT_EQ(about, SString(u"Tenorfield Pro ") + info->GetVersionString() + u" for " + info->GetPlatform());
    EXPECT_EQ(Text(*pak, "LONE_HASH"), SString(u"Item # 5"));
}

TEST_F(StringDatabaseTest, SixthRequestLoadsThePackOnceAndLaterRequestsCopyIt)
{
    SText* text = OpenFixture("lookup.kxl");
    text->SetLanguage(kLanguageEnglish);
    // Requests one to five get packs that load on first use, in the language of
    // that moment; the sixth loads now and is kept.
    for (int i = 0; i < 5; ++i)
        text->GetStringPak("Cross\\Timeline\\Track");
    auto sixth = text->GetStringPak("Other\\Track.cpp");
    text->SetLanguage(kLanguageGerman);
    auto seventh = text->GetStringPak("Cross\\Timeline\\Track");
    auto uncached = text->GetStringPak("Cross\\Timeline\\SubTrack");
    EXPECT_EQ(Text(*sixth, "LABEL"), SString(u"Track label"));
    EXPECT_EQ(Text(*seventh, "LABEL"), SString(u"Track label")) << "a copy of the cached English pack";
    EXPECT_EQ(seventh->GetLanguage(), kLanguageEnglish);
    EXPECT_EQ(uncached->GetLanguage(), kLanguageNone);
    EXPECT_EQ(Text(*uncached, "SHARED"), SString(u"Gemeinsamer Text"));

    // A file without a package is not cached: its count starts again, and the
    // next sixth request tries again.
    for (int i = 0; i < 5; ++i)
        text->GetStringPak("SNoPackage");
    EXPECT_TRUE(m_Warnings.empty());
    text->GetStringPak("SNoPackage");
    EXPECT_EQ(m_Warnings.size(), 1u);
    for (int i = 0; i < 5; ++i)
        text->GetStringPak("SNoPackage");
    EXPECT_EQ(m_Warnings.size(), 1u);
    text->GetStringPak("SNoPackage");
    EXPECT_EQ(m_Warnings.size(), 2u);
}

TEST_F(StringDatabaseTest, ReopeningForgetsCachedPacks)
{
    SText* text = OpenFixture("lookup.kxl");
    for (int i = 0; i < 6; ++i)
        text->GetStringPak("Track");
    auto held = text->GetStringPak("Track");
    EXPECT_EQ(Text(*held, "LABEL"), SString(u"Spurbeschriftung"));
    const SFileSpec other = DataFile("translate.kxl");
    ASSERT_TRUE(text->Open(&other));
    EXPECT_EQ(text->GetLanguage(), kLanguageEnglish);
    EXPECT_EQ(Text(*held, "LABEL"), SString(u"LABEL"));
    EXPECT_EQ(Text(*text->GetStringPak("SGreeting"), "BYE"), SString(u"Goodbye"));
}

TEST_F(StringDatabaseTest, PacksHeldAcrossANewDatabaseObjectReadTheNewOne)
{
    SText* text = OpenFixture("lookup.kxl");
    auto held = text->GetStringPak("Track");
    EXPECT_EQ(Text(*held, "SHARED"), SString(u"Gemeinsamer Text"));
    // A pack kept by a long-lived object while the database object is made anew.
    SText::Destroy();
    text = OpenFixture("lookup.kxl");
    text->SetLanguage(kLanguageEnglish);
    EXPECT_EQ(Text(*held, "LABEL"), SString(u"Track label"));
    EXPECT_EQ(Text(*held, "SHARED"), SString(u"Shared text"));
}

TEST_F(StringDatabaseTest, ApplicationDatabaseOpensBesideTheProgram)
{
    SText* text = SText::Get();
    // The shipped file is copied beside the programs, the tests included.
    EXPECT_TRUE(text->OpenApplicationStringDatabase(kLanguageNone, SString(u"TenorfieldPro.kxl")));
    EXPECT_EQ(text->GetLanguage(), kLanguageEnglish);
    EXPECT_EQ(text->GetDatabasePath().GetFileName(), SString(u"TenorfieldPro.kxl"));

    // No file name: the program's own name with the extension "kxl".
    EXPECT_FALSE(text->OpenApplicationStringDatabase(kLanguageGerman, SString()));
    EXPECT_EQ(text->GetDatabasePath().GetFileName(), SString(u"LocalizationTests.kxl"));
    EXPECT_EQ(text->GetLanguage(), kLanguageGerman);
}
