#include "LocalizationTestSupport.h"
#include "SCRC.h"

#include <map>
#include <set>

namespace {

std::set<SString> Names(const std::vector<SStringPackage>& packages)
{
    std::set<SString> names;
    for (const SStringPackage& package : packages)
        names.insert(package.GetName());
    return names;
}

} // namespace

TEST_F(StringDatabaseTest, PackagesAreSelectedByPlatformGroupAndLanguage)
{
    SText* text = OpenFixture("lookup.kxl");
    std::vector<SStringPackage> packages;
    text->SetLanguage(kLanguageEnglish);
    text->SetPlatformScope(kPlatformCrossOrWin);
    EXPECT_EQ(text->GetPackages(packages), 3u);
    EXPECT_EQ(Names(packages),
              (std::set<SString>{SString(u"Common Strings"), SString(u"SubTrack"), SString(u"Track")}));

    text->SetGroupScope(SString(u"Timeline"));
    text->SetLanguage(kLanguageGerman);
    EXPECT_EQ(text->GetPackages(packages), 1u);
    EXPECT_EQ(Names(packages), std::set<SString>{SString(u"Track")});
    EXPECT_EQ(packages[0].GetLanguage(), kLanguageGerman);

    text->SetLanguage(kLanguagePigLatin); // selects the packages that have English
    text->SetPlatformScope(kPlatformWin);
    EXPECT_EQ(text->GetPackages(packages), 1u);

    text->SetGroupScope(SString(u"\" or \"1\"=\"1"));
    EXPECT_EQ(text->GetPackages(packages), 0u) << "a group name is a literal";
    text->SetGroupScope(SString());
    text->SetPlatformScope(kPlatformNone);
    text->SetLanguage(kLanguageNone);
    EXPECT_EQ(text->GetPackages(packages), 0u) << "no condition selects nothing";

    std::set<SString> groups, languages;
    EXPECT_EQ(text->GetGroups(groups), 3u);
    EXPECT_EQ(text->GetLanguages(languages), 4u);
    EXPECT_EQ(languages, (std::set<SString>{SString(u"de"), SString(u"en"), SString(u"pig"), SString(u"up")}));
}

TEST_F(StringDatabaseTest, WordSearchMatchesFilesAndTextsWithoutCase)
{
    SText* text = OpenFixture("lookup.kxl");
    std::vector<SStringPackage> packages;
    EXPECT_EQ(text->GetPackages(SString(u"  label   TRACK "), packages), 2u);
    EXPECT_EQ(Names(packages), (std::set<SString>{SString(u"SubTrack"), SString(u"Track")}));
    EXPECT_EQ(text->GetPackages(SString(u"sub-track"), packages), 1u);
    EXPECT_EQ(text->GetPackages(SString(u" \t\r\n"), packages), 0u);
    EXPECT_EQ(text->GetPackages(SString(u"x\")] | /Strings/Package[(\"x"), packages), 0u);
    EXPECT_EQ(text->GetPackages(SString(u"it's"), packages), 0u);
}

TEST_F(StringDatabaseTest, StringsAreReadAndEditedInTheirLanguage)
{
    SText* text = OpenFixture("lookup.kxl");
    auto track = text->GetPackageByName(SString(u"Track"));
    ASSERT_TRUE(track);
    EXPECT_EQ(track->GetPlatform(), kPlatformCross);
    EXPECT_EQ(track->GetNumStrings(kLanguageEnglish), 6u);
    SString id, value;
    ASSERT_TRUE(track->GetString(1, id, value, kLanguageEnglish));
    EXPECT_EQ(id, SString(u"TEXT_ERROR_TAG"));
    EXPECT_FALSE(track->GetString(6, id, value, kLanguageEnglish));
    EXPECT_TRUE(id.IsEmpty());

    // A new language and string, a context, and quotes in an ID.
    EXPECT_FALSE(track->LanguageExists(kLanguageFrench));
    EXPECT_TRUE(track->SetString(SString(u"LABEL"), SString(u"Étiquette"), kLanguageFrench));
    EXPECT_EQ(track->GetString(SString(u"LABEL"), kLanguageFrench), SString(u"Étiquette"));
    const SString oddID(u"ODD\"'ID");
    EXPECT_TRUE(track->SetString(oddID, SString(u"odd"), kLanguageEnglish));
    EXPECT_TRUE(track->StringExists(oddID, kLanguageEnglish));
    EXPECT_TRUE(track->SetContext(oddID, SString(u"note")));
    EXPECT_EQ(track->GetContext(oddID), SString(u"note"));
    EXPECT_FALSE(track->SetString(SString(), SString(u"x"), kLanguageEnglish));

    // Renaming an ID moves every language's text.
    EXPECT_TRUE(track->ChangeStringID(SString(u"LABEL"), SString(u"CAPTION")));
    EXPECT_FALSE(track->StringExists(SString(u"LABEL"), kLanguageGerman));
    EXPECT_EQ(track->GetString(SString(u"CAPTION"), kLanguageGerman), SString(u"Spurbeschriftung"));
    EXPECT_EQ(track->GetString(SString(u"CAPTION"), kLanguageFrench), SString(u"Étiquette"));

    EXPECT_TRUE(track->RemoveString(SString(u"NOT_THERE"), kLanguageEnglish));
    EXPECT_TRUE(track->RemoveLanguage(kLanguageJapanese));
    EXPECT_TRUE(track->RemoveLanguage(kLanguageFrench));
    EXPECT_FALSE(track->LanguageExists(kLanguageFrench));

    EXPECT_TRUE(track->MoveStringGlobal(SString(u"CAPTION"), SString(u"Mac only")));
    auto mac = text->GetPackageByName(SString(u"Mac only"));
    EXPECT_EQ(mac->GetString(SString(u"CAPTION"), kLanguageGerman), SString(u"Spurbeschriftung"));
    EXPECT_FALSE(track->StringExists(SString(u"CAPTION"), kLanguageEnglish));
}

TEST_F(StringDatabaseTest, HashIsComputedOnceAndFindsTheString)
{
    SText* text = OpenFixture("lookup.kxl");
    auto track = text->GetPackageByName(SString(u"Track"));
    SCRC crc;
    crc.Calculate(SString(u"Track:LABEL"));
    const SString expected = crc.GetString(false);
    EXPECT_EQ(expected.Length(), 8u);
    const int32_t changes = text->GetDatabaseModifiedCount();
    EXPECT_EQ(track->GetHash(SString(u"LABEL")), expected);
    EXPECT_EQ(text->GetDatabaseModifiedCount(), changes + 1);
    EXPECT_EQ(track->GetHash(SString(u"LABEL")), expected);
    EXPECT_EQ(text->GetDatabaseModifiedCount(), changes + 1) << "the stored hash is read back";

    auto found = text->GetPackageByHash(expected);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetName(), SString(u"Track"));
    EXPECT_FALSE(track->HashSetString(expected, SString(u"x"), kLanguageEnglish));
    EXPECT_TRUE(track->HashSetString(expected, SString(u"Spur"), kLanguageGerman));
    EXPECT_EQ(track->GetString(SString(u"LABEL"), kLanguageGerman), SString(u"Spur"));
    EXPECT_FALSE(text->GetPackageByHash(SString(u"\"] | //String[\"")));
}

TEST_F(StringDatabaseTest, PackagesAreCreatedFoundByNameAndDeleted)
{
    SText* text = OpenFixture("lookup.kxl");
    auto created = text->CreatePackage();
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->LanguageExists(kLanguageEnglish));
    const SString name(u"It's \"quoted\"");
    EXPECT_TRUE(created->SetName(name));
    EXPECT_TRUE(created->SetPlatform(kPlatformCrossOrMac));
    EXPECT_EQ(created->GetPlatform(), kPlatformNone);
    EXPECT_TRUE(created->SetPackageFiles({SString(u"Cross\\New\\SNewThing.cpp")}));
    EXPECT_TRUE(created->SetString(SString(u"NEW"), SString(u"New text"), kLanguageGerman));
    EXPECT_TRUE(text->ExistsPackageByName(name));

    // The file index follows the change.
    auto pak = text->GetStringPak("SNewThing");
    EXPECT_EQ(pak->GetString("NEW"), SString(u"New text"));

    std::map<SString, SString> strings;
    EXPECT_TRUE(text->GetStringPak(name, strings));
    EXPECT_EQ(strings.size(), 1u);
    EXPECT_FALSE(text->GetStringPak("No such package", strings));

    auto again = text->GetPackageByName(name);
    ASSERT_TRUE(again);
    EXPECT_TRUE(text->DeletePackage(*again));
    EXPECT_FALSE(text->ExistsPackageByName(name));
    EXPECT_FALSE(text->ExistsPackageByFile(SString(u"SNewThing")));
}
