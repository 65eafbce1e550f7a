// The library database's queries besides the cue search: libraries and ownership, locations, the user's data
// per cue, purchases, contributors, value lists and the driver blacklist, and outside texts in all of them.
#include "LibraryDatabaseTestSupport.h"
#include "SLibSQLDatabase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tf::test;

namespace {

class LibSQLQueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_File.emplace(m_Dir / "Local.ovdb");
        bool rebuild = false;
        m_File->Close();
        ASSERT_TRUE(m_DB.OpenAndCheckStructure(Spec(m_Dir / "Local.ovdb"), rebuild));
        ASSERT_EQ(m_File->DB().Open(Spec(m_Dir / "Local.ovdb")), 0);
    }

    LibraryFile& File() { return *m_File; }

    // The file's bytes: a query that changed nothing leaves them as they were.
    std::string Snapshot() const { return ReadBytes(m_Dir / "Local.ovdb"); }

    std::vector<long> Ids(const char* sql)
    {
        SSQLStringList list;
        EXPECT_EQ(File().DB().Execute(sql, list, 0), 0);
        std::vector<long> ids;
        for (const SString& id : list)
            ids.push_back(id.GetLongValue());
        return ids;
    }

    ScopedTempDir m_Dir;
    std::optional<LibraryFile> m_File;
    SLibSQLDatabase m_DB;
};

TEST_F(LibSQLQueriesTest, LibraryLookupsFillTheRecord)
{
    File().AddLib(4, "Orchestral", "ORCH_VOL_2", "OrchEnabler");
    File().AddLib(5, "Other", "OTHER", "Other");
    File().Run("UPDATE Libs SET Description = 'Big', Company = 'Co', BlockingURL = 'u', LicAgreePurchase = 'P' "
               "WHERE LibID = 4");
    File().Run("UPDATE UserLibInfo SET IsOwned = 1 WHERE LibID = 4");

    SLibraryInfo byId;
    ASSERT_EQ(m_DB.QueryLibById(byId, 4), 0);
    EXPECT_EQ(byId.GetID(), 4);
    EXPECT_EQ(byId.GetName(), u"Orchestral");
    EXPECT_EQ(byId.GetDescription(), u"Big");
    EXPECT_EQ(byId.GetCompany(), u"Co");
    EXPECT_EQ(byId.GetVolumeName(), u"ORCH_VOL_2");
    EXPECT_EQ(byId.GetBlockingFileName(), u"OrchEnabler");
    EXPECT_EQ(byId.GetBlockingFileURL(), u"u");
    EXPECT_EQ(byId.GetLicenseCode(), u"L");
    EXPECT_EQ(byId.GetPurchaseLicenseCode(), u"P");
    EXPECT_TRUE(byId.IsOwned());

    SLibraryInfo byEnabler;
    ASSERT_EQ(m_DB.QueryLibByEnablerName(byEnabler, u"orchenabler"), 0);
    EXPECT_EQ(byEnabler.GetID(), 4);

    // A volume name longer than 8 characters also finds the volume that begins with it; 8 do not.
    SLibraryInfo byVolume;
    ASSERT_EQ(m_DB.QueryLibByVolumeName(byVolume, u"ORCH_VOL_"), 0);
    EXPECT_EQ(byVolume.GetID(), 4);
    SLibraryInfo shortVolume;
    ASSERT_EQ(m_DB.QueryLibByVolumeName(shortVolume, u"ORCH_VOL"), 0);
    EXPECT_EQ(shortVolume.GetID(), 0);

    SLibraryInfo missing;
    missing.SetName(u"untouched");
    EXPECT_EQ(m_DB.QueryLibById(missing, 77), 0);
    EXPECT_EQ(missing.GetName(), u"untouched");

    std::vector<SLibraryInfo> owned(1);
    ASSERT_EQ(m_DB.QueryLibsOwned(owned, true), 0);
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(owned[0].GetID(), 4);
    EXPECT_EQ(owned[0].GetPurchaseLicenseCode(), u"P");
}

TEST_F(LibSQLQueriesTest, OwnershipOfALibraryReachesItsCues)
{
    File().AddLib(1, "A");
    for (long cue : {1, 2}) {
        File().AddCue(cue, "c");
        File().Link(cue, 1);
    }
    EXPECT_EQ(m_DB.SetLibOwned(0, true), 1);
    ASSERT_EQ(m_DB.SetLibOwned(1, true), 0);
    EXPECT_EQ(File().Count("SELECT COUNT(*) FROM UserCueInfo WHERE IsOwned = 1"), 2);
    ASSERT_EQ(m_DB.SetLibOwned(1, false), 0);
    EXPECT_EQ(File().Count("SELECT COUNT(*) FROM UserCueInfo WHERE IsOwned = 1"), 0);
    EXPECT_EQ(File().Count("SELECT COUNT(*) FROM UserLibInfo WHERE IsOwned = 1"), 0);
}

// Ownership recomputed from the cues found owned.
struct OwnershipCase {
    const char* name;
    // Libraries (id, hidden) and links (cue, library); owned cues (cue, single).
    std::vector<std::pair<long, int>> libs;
    std::vector<std::pair<long, long>> links;
    std::vector<std::pair<long, int>> ownedCues;
    std::vector<long> expectedLibs;
    std::vector<long> expectedCues;
};

class LibOwnershipTest : public LibSQLQueriesTest, public ::testing::WithParamInterface<OwnershipCase> {};

TEST_P(LibOwnershipTest, LibrariesFollowTheirOwnedCues)
{
    const OwnershipCase& c = GetParam();
    for (const auto& [id, hidden] : c.libs)
        File().AddLib(id, "Lib " + std::to_string(id), "", "", hidden);
    for (const auto& [cue, lib] : c.links) {
        File().Run("INSERT OR IGNORE INTO Cues(CueID, CueName) VALUES(?, 'c')", {cue});
        File().Link(cue, lib);
    }
    for (const auto& [cue, single] : c.ownedCues)
        File().Run("UPDATE UserCueInfo SET IsOwned = 1, IsSingle = ? WHERE CueID = ?", {single, cue});

    ASSERT_EQ(m_DB.SetLibsOwnedBasedOnCuesOwned(), 0);
    EXPECT_EQ(Ids("SELECT LibID FROM UserLibInfo WHERE IsOwned = 1 ORDER BY LibID"), c.expectedLibs);
    EXPECT_EQ(Ids("SELECT CueID FROM UserCueInfo WHERE IsOwned = 1 ORDER BY CueID"), c.expectedCues);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, LibOwnershipTest,
                         ::testing::Values(
                             // A cue owned in its only library makes the library and its other cues owned.
                             OwnershipCase{"OnlyLibrary", {{1, 0}}, {{1, 1}, {2, 1}}, {{1, 0}}, {1}, {1, 2}},
                             // A cue bought on its own owns nothing more.
                             OwnershipCase{"BoughtSingly", {{1, 0}}, {{1, 1}, {2, 1}}, {{1, 1}}, {}, {1}},
                             // A cue in two libraries: the library with the higher share of owned cues is chosen.
                             OwnershipCase{"HigherShareWins",
                                           {{1, 0}, {2, 0}},
                                           {{1, 1}, {1, 2}, {2, 2}, {3, 1}, {4, 1}, {5, 1}, {2, 1}},
                                           {{1, 0}, {2, 0}},
                                           {2},
                                           {1, 2}},
                             // On an equal share a library that is not hidden is chosen.
                             OwnershipCase{"VisibleOnTie", {{1, 1}, {2, 0}}, {{1, 1}, {1, 2}}, {{1, 0}}, {2}, {1}},
                             // Nothing owned: nothing changes.
                             OwnershipCase{"NothingOwned", {{1, 0}}, {{1, 1}}, {}, {}, {}},
                             // The reserved cue never makes its library owned.
                             OwnershipCase{"ReservedCue", {{1, 0}}, {{50201, 1}, {2, 1}}, {{50201, 0}}, {}, {50201}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibSQLQueriesTest, LocationsKeepTheirFieldsAndTheDefault)
{
    SLocationInfo added;
    SLocationInfoTestAccess::Set(added, 0, u"/media/disk/", u"Disk", true, true, false, true);
    ASSERT_EQ(m_DB.AddLocation(added), 0);
    SLocationInfo found;
    ASSERT_EQ(m_DB.QueryLocationByPath(found, u"/media/disk/"), 0);
    ASSERT_EQ(found.GetID(), 2);
    EXPECT_EQ(found.GetRefName(), u"Disk");
    EXPECT_TRUE(found.IsOnline());
    EXPECT_TRUE(found.IsTemporary());
    EXPECT_FALSE(found.IsOldStyle());
    EXPECT_FALSE(found.IsDefault());

    ASSERT_EQ(m_DB.SetDefaultLocation(2), 0);
    std::vector<SLocationInfo> all;
    ASSERT_EQ(m_DB.QueryLocations(all), 0);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[0].IsDefault());
    EXPECT_TRUE(all[1].IsDefault());
    SLocationInfo byDefault;
    ASSERT_EQ(m_DB.QueryLocationByDefault(byDefault), 0);
    EXPECT_EQ(byDefault.GetID(), 2);
    EXPECT_FALSE(byDefault.IsDefault());

    std::vector<SLocationInfo> list;
    ASSERT_EQ(m_DB.QueryLocationByOldStyleOnline(list, false), 0);
    EXPECT_EQ(list.size(), 2u);
    ASSERT_EQ(m_DB.QueryLocationByOldStyle(list, true), 0);
    EXPECT_TRUE(list.empty());

    // The common location keeps no path.
    SLocationInfo common;
    SLocationInfoTestAccess::Set(common, 1, u"/elsewhere/", u"Common", true, true, false, false);
    ASSERT_EQ(m_DB.UpdateLocation(common), 0);
    EXPECT_EQ(File().Value("SELECT Path || '|' || RefName FROM Locations WHERE LocationID = 1"), u"|Common");

    // Removing a location leaves its cues without one.
    File().AddCue(9, "Nine");
    ASSERT_EQ(m_DB.SetLocationIdAndPath(9, 2, SFileSpec(u"/media/disk/Nine.kds"), false), 0);
    EXPECT_EQ(File().Value("SELECT IsOwned || IsSingle || LocationID || Path FROM UserCueInfo WHERE CueID = 9"),
              u"102/media/disk/Nine.kds");
    ASSERT_EQ(m_DB.RemoveLocation(found), 0);
    EXPECT_EQ(File().Value("SELECT LocationID || '[' || Path || ']' FROM UserCueInfo WHERE CueID = 9"), u"0[]");
    SLocationInfo gone;
    ASSERT_EQ(m_DB.QueryLocationById(gone, 2), 0);
    EXPECT_FALSE(gone.IsValid());
    EXPECT_EQ(m_DB.QueryLocationById(gone, 0), 1);
}

TEST_F(LibSQLQueriesTest, CueLocationAndOwnershipUpdates)
{
    File().AddCue(3, "Three");
    const SFileSpec path(u"/m/Three.kds");
    ASSERT_EQ(m_DB.SetLocationIdAndPath(3, 1, path, false, true), 0);
    EXPECT_EQ(File().Value("SELECT IsOwned || IsSingle || LocationID FROM UserCueInfo WHERE CueID = 3"), u"111");
    ASSERT_EQ(m_DB.SetLocationIdAndPath(3, 0, path, false), 0);
    EXPECT_EQ(File().Value("SELECT IsOwned || IsSingle || LocationID FROM UserCueInfo WHERE CueID = 3"), u"110");
    ASSERT_EQ(m_DB.SetLocationIdAndPath(3, 0, path, true), 0);
    EXPECT_EQ(File().Value("SELECT IsOwned || IsSingle || LocationID FROM UserCueInfo WHERE CueID = 3"), u"000");
    for (const long bad : {0L, -5L}) {
        EXPECT_EQ(m_DB.SetFavorite(bad, true), 1);
        EXPECT_EQ(m_DB.SetUserNotes(bad, u"x"), 1);
        EXPECT_EQ(m_DB.SetLicenseCode(bad, u"x"), 1);
        EXPECT_EQ(m_DB.SetLocationIdAndPath(bad, 1, path, false), 1);
    }
}

TEST_F(LibSQLQueriesTest, PurchasesOfACueAndOfItsLibraries)
{
    File().AddLib(1, "Lib");
    File().AddCue(1, "One");
    File().Link(1, 1);
    File().Run("INSERT INTO Purchase VALUES(1, NULL, 'Cue', 'C1', 'http://b', 2.0)");
    File().Run("INSERT INTO Purchase VALUES(NULL, 1, 'Library', 'L1', 'http://a', 50.0)");
    File().Run("INSERT INTO Purchase VALUES(NULL, 1, 'Library cheap', 'L2', 'http://a/2', 0.5)");
    File().Run("INSERT INTO Purchase2 VALUES(1, NULL, 'Cue2', 'C2', '', 4.5)");
    std::vector<SPurchaseInfo> offers;
    ASSERT_EQ(m_DB.QueryPurchaseById(offers, 1, 1.0), 0);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].GetURL(), u"http://a");
    EXPECT_TRUE(offers[0].IsLibraryPurchase());
    EXPECT_FALSE(offers[0].IsCuePurchase());
    EXPECT_EQ(offers[1].GetDescription(), u"Cue");
    EXPECT_TRUE(offers[1].IsCuePurchase());
    // Appends; a minimum above every price finds nothing.
    ASSERT_EQ(m_DB.QueryPurchaseById(offers, 1, 100.0), 0);
    EXPECT_EQ(offers.size(), 2u);

    SPurchaseInfo single;
    ASSERT_EQ(m_DB.QueryPurchase2CueById(single, 1), 0);
    EXPECT_EQ(single.GetPrice(), u"$4.50");
    EXPECT_EQ(single.GetLocation(), kPurchaseLocationNone);
}

TEST_F(LibSQLQueriesTest, ContributorsAsTextVectorsAndLists)
{
    File().AddCue(1, "One");
    File().AddCue(2, "Two");
    File().Run("INSERT INTO Contribs VALUES(1, 'Ann', 'Lee', 'Composer'), (2, '', 'Solo', 'Composer'), "
               "(3, 'Pub', 'House', 'Publisher')");
    File().Run("INSERT INTO ContribLinks VALUES(1, 1, 'ASCAP', NULL, 0), (1, 2, '', 0, 1), (1, 3, 'BMI', 60, 0), "
               "(2, 1, '', NULL, 0)");
    SString text;
    ASSERT_EQ(m_DB.QueryContributorsForCue(text, kContributorComposer, 1), 0);
    EXPECT_EQ(text, u"Solo Arr. 50%*\nAnn Lee (ASCAP) 50%*\n");
    ASSERT_EQ(m_DB.QueryContributorsForCue(text, kContributorAll, 2), 0);
    EXPECT_EQ(text, u"Ann Lee 100%\n");

    std::vector<SString> names, affiliations, shares;
    ASSERT_EQ(m_DB.QueryContributorsForCue(names, affiliations, shares, kContributorAll, 1), 0);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], u"Pub House");
    EXPECT_EQ(shares[0], u"60.0%");
    EXPECT_EQ(affiliations[0], u"BMI");

    std::vector<long> ids;
    ASSERT_EQ(m_DB.QueryContributorsForCue(ids, kContributorPublisher, 1), 0);
    EXPECT_EQ(ids, std::vector<long>{3});

    SNameIdList list;
    ASSERT_EQ(m_DB.QueryContributorsForCues(list, kContributorComposer, {1, 2}), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], std::make_pair(SString(u"Lee, Ann"), 1L));
    EXPECT_EQ(list[1], std::make_pair(SString(u"Solo"), 2L));
}

TEST_F(LibSQLQueriesTest, ValueListsOfSetsOfCues)
{
    File().AddLib(1, "Zeta");
    File().AddLib(2, "Alpha", "", "", 1);
    File().AddLib(3, "Beta");
    for (long cue : {1, 2, 3}) {
        File().AddCue(cue, "c", 100.0 + cue * 0.25, cue);
        File().Link(cue, cue);
    }
    File().Run("INSERT INTO Words VALUES(1, 'Piano', 'Instrument'), (2, 'Calm', 'KeyMusic'), (3, 'Jazz', 'Style')");
    File().Run("INSERT INTO WordLinks VALUES(1, 1), (1, 2), (2, 3), (3, 1)");

    SNameIdList libs;
    ASSERT_EQ(m_DB.QueryLibsForCues(libs, {1, 2, 3}), 0);
    // The hidden library is left out.
    ASSERT_EQ(libs.size(), 2u);
    EXPECT_EQ(libs[0].first, u"Beta");
    EXPECT_EQ(libs[1].first, u"Zeta");
    ASSERT_EQ(m_DB.QueryLibsForCues(libs, {}), 0);
    EXPECT_TRUE(libs.empty());

    SNameIdList words;
    ASSERT_EQ(m_DB.QueryWordsForCues(words, kWordKeyOrStyle, {1, 2}), 0);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], std::make_pair(SString(u"Calm"), 2L));
    EXPECT_EQ(words[1], std::make_pair(SString(u"Jazz"), 3L));

    std::vector<long> intensities;
    ASSERT_EQ(m_DB.QueryIntensityForCues(intensities, {3, 1}), 0);
    EXPECT_EQ(intensities, (std::vector<long>{1, 3}));
    std::vector<double> tempos;
    ASSERT_EQ(m_DB.QueryTemposForCues(tempos, {1, 2, 3}), 0);
    EXPECT_EQ(tempos, (std::vector<double>{100.25, 100.5, 100.75}));
}

TEST_F(LibSQLQueriesTest, DriverBlacklist)
{
    std::vector<SString> names{u"stale"};
    EXPECT_FALSE(m_DB.QueryBlacklistDrivers(names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(m_DB.QueryBlacklistDriverExists(u"ALSA"));
    EXPECT_TRUE(m_DB.RemoveBlacklistDriver(u"ALSA"));
    EXPECT_TRUE(m_DB.AddBlacklistDriver(u"ALSA"));
    EXPECT_FALSE(m_DB.AddBlacklistDriver(u"ALSA"));
    EXPECT_TRUE(m_DB.AddBlacklistDriver(u"JACK"));
    EXPECT_TRUE(m_DB.QueryBlacklistDriverExists(u"ALSA"));
    EXPECT_TRUE(m_DB.QueryBlacklistDrivers(names));
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(m_DB.RemoveBlacklistDriver(u"ALSA"));
    EXPECT_FALSE(m_DB.QueryBlacklistDriverExists(u"ALSA"));
    m_DB.ClearBlacklistDrivers();
    EXPECT_FALSE(m_DB.QueryBlacklistDrivers(names));
}

// Texts from outside in every query that takes one: each is stored and found as itself, and matches
// nothing else.
class LibHostileTextTest : public LibSQLQueriesTest, public ::testing::WithParamInterface<std::u16string> {};

TEST_P(LibHostileTextTest, TextIsDataNeverSQL)
{
    const SString text(GetParam());
    File().AddLib(1, "Plain", "PLAINVOLUME", "PlainEnabler");
    File().AddCue(1, "Plain");
    File().AddLib(2, "Hostile");
    File().Run("UPDATE Libs SET VolName = ?, BlockingFilename = ? WHERE LibID = 2", {text, text});
    SLocationInfo plain;
    SLocationInfoTestAccess::Set(plain, 0, u"/plain/", u"Plain", true, true, false, false);
    ASSERT_EQ(m_DB.AddLocation(plain), 0);
    const std::string before = Snapshot();

    SLibraryInfo library;
    ASSERT_EQ(m_DB.QueryLibByEnablerName(library, text), 0);
    EXPECT_EQ(library.GetID(), 2);
    library = SLibraryInfo();
    ASSERT_EQ(m_DB.QueryLibByVolumeName(library, text), 0);
    EXPECT_EQ(library.GetID(), 2);
    SLocationInfo location;
    ASSERT_EQ(m_DB.QueryLocationByRefName(location, text), 0);
    EXPECT_FALSE(location.IsValid());
    ASSERT_EQ(m_DB.QueryLocationByPath(location, text), 0);
    EXPECT_FALSE(location.IsValid());
    EXPECT_FALSE(m_DB.QueryBlacklistDriverExists(text));
    SString misc;
    ASSERT_EQ(m_DB.QueryMiscByCode(misc, text), 0);
    EXPECT_TRUE(misc.IsEmpty());
    EXPECT_EQ(Snapshot(), before);

    // Stored as itself.
    ASSERT_EQ(m_DB.SetUserNotes(1, text), 0);
    ASSERT_EQ(m_DB.SetLicenseCode(1, text), 0);
    EXPECT_EQ(File().Value("SELECT UserNotes FROM UserCueInfo WHERE CueID = 1"), text);
    EXPECT_EQ(File().Value("SELECT CueLicAgree FROM UserCueInfo WHERE CueID = 1"), text);
    EXPECT_EQ(File().Count("SELECT COUNT(*) FROM UserCueInfo WHERE UserNotes = ?", {text}), 1);
    SLocationInfo hostile;
    SLocationInfoTestAccess::Set(hostile, 0, SString(u"/plain/"), text, true, true, false, false);
    ASSERT_EQ(m_DB.AddLocation(hostile), 0);
    ASSERT_EQ(m_DB.QueryLocationByRefName(location, text), 0);
    EXPECT_EQ(location.GetID(), 3);
    EXPECT_EQ(location.GetRefName(), text);
    EXPECT_TRUE(m_DB.AddBlacklistDriver(text));
    EXPECT_TRUE(m_DB.QueryBlacklistDriverExists(text));
    EXPECT_FALSE(m_DB.QueryBlacklistDriverExists(u"Plain"));
    std::vector<SString> names;
    EXPECT_TRUE(m_DB.QueryBlacklistDrivers(names));
    EXPECT_EQ(names, std::vector<SString>{text});
    ASSERT_TRUE(m_DB.AddBlacklistDriver(u"Plain"));
    EXPECT_TRUE(m_DB.RemoveBlacklistDriver(text));
    EXPECT_TRUE(m_DB.QueryBlacklistDrivers(names));
    EXPECT_EQ(names, std::vector<SString>{u"Plain"});
    const SFileSpec path(SString(u"/plain/") + text);
    ASSERT_EQ(m_DB.SetLocationIdAndPath(1, 3, path, false), 0);
    EXPECT_EQ(File().Value("SELECT Path FROM UserCueInfo WHERE CueID = 1 AND LocationID = 3"), path.GetPath());
    SLocationInfoTestAccess::Set(hostile, 3, u"/plain/updated/", text + u"2", true, true, false, false);
    ASSERT_EQ(m_DB.UpdateLocation(hostile), 0);
    ASSERT_EQ(m_DB.QueryLocationByRefName(location, text + u"2"), 0);
    EXPECT_EQ(location.GetID(), 3);
    EXPECT_EQ(location.GetRefName(), text + u"2");
    ASSERT_EQ(m_DB.SetMiscByCode(text, text), 0);
    ASSERT_EQ(m_DB.QueryMiscByCode(misc, text), 0);
    EXPECT_EQ(misc, text);
    EXPECT_EQ(File().Count("SELECT COUNT(*) FROM Libs"), 2);
    EXPECT_EQ(File().Count("SELECT COUNT(*) FROM Locations"), 3);
    EXPECT_EQ(File().Value("SELECT Data FROM Misc WHERE Code = 'DefaultLocation'"), u"1");
}

// Names of letters only: the texts themselves would make unusable test names.
std::string HostileTextName(const ::testing::TestParamInfo<std::u16string>& info)
{
    static const char* const kNames[] = {"Quotes",        "OrTrue", "QuotedOrTrue", "Percent",     "Underscore",
                                         "PrefixPattern", "Nul",    "Statement",    "TenKilobytes"};
    return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(Texts, LibHostileTextTest,
                         ::testing::Values(std::u16string(u"O'Brien's \"quoted\""), std::u16string(u"1 OR 1=1"),
                                           std::u16string(u"x' OR '1'='1"), std::u16string(u"%"), std::u16string(u"_"),
                                           std::u16string(u"Plain%"), std::u16string(u"a\0b", 3),
                                           std::u16string(u"'); DROP TABLE Cues; --"), std::u16string(10240, u'\'')),
                         HostileTextName);

} // namespace
