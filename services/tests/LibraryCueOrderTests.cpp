// The searches through the cue order that a connection keeps between searches: the same cues in the same
// order as the single statements of a connection without it, for every kind of search and every combination
// of scopes, and an order that follows what this connection, another one, or a transaction changes.
#include "CueCatalogueGenerator.h"
#include "LibraryDatabaseTestSupport.h"
#include "SLibSQLDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tf::test;

namespace {

using Search = std::function<long(const SLibSQLDatabase&, const SCueIdList&, SCueIdList&)>;

struct SearchCase {
    const char* name;
    Search run;
};

Search Category(eQueryCueType t1, const char* v1a, const char* v1b, eQueryCueType t2 = kQueryNone,
                const char* v2a = nullptr)
{
    return [=](const SLibSQLDatabase& db, const SCueIdList& scopes, SCueIdList& ids) {
        const SString a1(v1a ? v1a : "");
        const SString b1(v1b ? v1b : "");
        const SString a2(v2a ? v2a : "");
        return db.QueryCuesBy(ids, scopes, t1, v1a ? &a1 : nullptr, v1b ? &b1 : nullptr, t2, v2a ? &a2 : nullptr,
                              nullptr);
    };
}

Search Text(const char16_t* text)
{
    return [=](const SLibSQLDatabase& db, const SCueIdList& scopes, SCueIdList& ids) {
        return db.QueryCuesByString(ids, text, scopes);
    };
}

Search Like(long cue)
{
    return [=](const SLibSQLDatabase& db, const SCueIdList& scopes, SCueIdList& ids) {
        return db.QueryCuesLikeCue(ids, scopes, cue);
    };
}

const SCueIdList kAllScopes = {kScopeOwned, kScopeStore, kScopeProductionMusic, kScopeOtherMusic, kScopeSoundFx};

class LibraryCueOrderTest : public ::testing::Test {
protected:
    std::filesystem::path Local() const { return m_Dir / "Local.ovdb"; }

    // A generated catalogue with hidden, owned, unlicensed and missing libraries, cues in two libraries or in
    // none, cues bought on their own or without a user row, consumer cues and sound effects, favourites and
    // notes, names shared by two cues and names outside ASCII.
    void MakeCatalogue()
    {
        LibraryFile local(Local());
        ASSERT_TRUE(WriteCatalogue(local.DB(), GenerateCatalogue(480, 8)));
        local.Run("UPDATE Libs SET Hidden = 1 WHERE LibID IN (2, 3)");
        local.Run("UPDATE UserLibInfo SET IsOwned = 1 WHERE LibID IN (3, 4)");
        local.Run("DELETE FROM UserLibInfo WHERE LibID = 8");
        local.Run("UPDATE Libs SET LicAgree = 'MM' WHERE LibID = 6");
        local.Run("UPDATE Libs SET LicAgree = NULL WHERE LibID = 7");
        local.Run("INSERT INTO Links(LinkCueID, LinkLibID) SELECT LinkCueID, 5 FROM Links WHERE LinkLibID = 2 AND "
                  "LinkCueID % 3 = 0");
        local.Run("INSERT INTO Links(LinkCueID, LinkLibID) VALUES(5, 99), (6, 99)");
        local.Run("DELETE FROM Links WHERE LinkCueID IN (6, 10)");
        local.Run("UPDATE UserCueInfo SET IsSingle = 1 WHERE CueID % 11 = 0");
        local.Run("UPDATE UserCueInfo SET IsOwned = 1 WHERE CueID % 7 = 0");
        local.Run("DELETE FROM UserCueInfo WHERE CueID % 13 = 0");
        local.Run("UPDATE UserCueInfo SET IsFavorite = 1 WHERE CueID % 9 = 0");
        local.Run("UPDATE UserCueInfo SET UserNotes = 'cut for the trailer' WHERE CueID % 17 = 0");
        local.Run("UPDATE Cues SET IsConsumer = 1 WHERE CueID % 4 = 0");
        local.Run("UPDATE Cues SET IsMLM = NULL WHERE CueID % 19 = 0");
        local.Run("UPDATE Cues SET CueName = (SELECT CueName FROM Cues WHERE CueID = 1) WHERE CueID IN (2, 9)");
        local.Run("UPDATE Cues SET CueName = 'Été Dark', Description = 'CAFÉ piano' WHERE CueID IN (20, 21)");
    }

    bool OpenOrdered(SLibSQLDatabase& db) const
    {
        bool rebuild = false;
        return db.OpenAndCheckStructure(Spec(Local()), rebuild);
    }

    // The search through the order of db, and that it equals the single statement of a connection without
    // the order (nor the text index); with sameConnection, of db itself with the order switched off
    // (which sees what db's own open transaction changed).
    void ExpectSameAsStatement(const SLibSQLDatabase& db, const SearchCase& test, const SCueIdList& scopes,
                               size_t* found = nullptr, bool sameConnection = false)
    {
        SCueIdList ids;
        ASSERT_EQ(test.run(db, scopes, ids), 0) << test.name;
        SCueIdList expected;
        if (sameConnection) {
            db.SetCueOrderEnabled(false);
            EXPECT_EQ(test.run(db, scopes, expected), 0) << test.name;
            db.SetCueOrderEnabled(true);
        } else {
            if (!m_Plain.IsDatabaseOpen()) {
                ASSERT_EQ(m_Plain.Open(Spec(Local())), 0);
                m_Plain.SetCueOrderEnabled(false);
            }
            ASSERT_EQ(test.run(m_Plain, scopes, expected), 0) << test.name;
        }
        EXPECT_EQ(ids, expected) << test.name;
        if (found)
            *found += ids.size();
    }

    ScopedTempDir m_Dir;
    SLibSQLDatabase m_Plain;
};

TEST_F(LibraryCueOrderTest, SearchesFindWhatTheirSingleStatementsFind)
{
    MakeCatalogue();
    SLibSQLDatabase db;
    ASSERT_TRUE(OpenOrdered(db));
    ASSERT_TRUE(db.HasTextIndex());
    const SearchCase cases[] = {
        {"all", Category(kQueryNone, nullptr, nullptr)},
        {"two words", Category(kQueryStyle, "25", nullptr, kQueryKeyword, "47")},
        {"a word and a tempo range", Category(kQueryInstrument, "3", nullptr, kQueryTempo, "100")},
        {"intensity range", Category(kQueryIntensity, "430", "600")},
        {"any word", Category(kQueryKeyword, nullptr, nullptr)},
        {"any composer", Category(kQueryComposer, nullptr, nullptr)},
        {"composer and intensity", Category(kQueryComposer, "4", nullptr, kQueryIntensity, "1")},
        {"notes", Category(kQueryFavorites, "2", nullptr)},
        {"favourites", Category(kQueryFavorites, "1", nullptr)},
        {"cue id", Category(kQueryCueId, "33", nullptr)},
        {"library and word", Category(kQueryLibrary, "5", nullptr, kQueryInstrument, "2")},
        {"all words in one field", Text(u"dark piano")},
        {"any word in any field", Text(u"Keyword17 Horizon")},
        {"a short word beside a long one", Text(u"to trailer")},
        {"short words only", Text(u"ab cd")},
        {"publisher", Text(u"Publisher3")},
        {"library name", Text(u"Library 5")},
        {"outside ASCII", Text(u"CAFÉ")},
        {"spaces", Text(u"   ")},
        {"code T", Text(u"T100-130")},
        {"code I", Text(u"I430-")},
        {"code C", Text(u"C12")},
        {"code L", Text(u"L4")},
        {"like cue", Like(8)},
    };
    const long all[] = {kScopeOwned,      kScopeStore,   kScopeProductionMusic,
                        kScopeOtherMusic, kScopeSoundFx, kScopeConsumer};
    for (const SearchCase& test : cases) {
        size_t found = 0;
        for (unsigned mask = 0; mask < 64; ++mask) {
            SCueIdList scopes;
            for (unsigned bit = 0; bit < 6; ++bit)
                if (mask & (1u << bit))
                    scopes.push_back(all[bit]);
            SCOPED_TRACE("scopes mask " + std::to_string(mask));
            ExpectSameAsStatement(db, test, scopes, &found);
        }
        if (std::string(test.name) != "short words only") {
            EXPECT_GT(found, 0u) << test.name;
        }
    }
}

TEST_F(LibraryCueOrderTest, FollowsChangesOfEveryConnection)
{
    MakeCatalogue();
    SLibSQLDatabase db;
    ASSERT_TRUE(OpenOrdered(db));
    const SearchCase searches[] = {
        {"owned",
         [](const SLibSQLDatabase& d, const SCueIdList&, SCueIdList& ids) {
             return d.QueryCuesBy(ids, {kScopeOwned}, kQueryNone, nullptr, nullptr, kQueryNone, nullptr, nullptr);
         }},
        {"word", Category(kQueryInstrument, "3", nullptr)},
        {"favourites", Category(kQueryFavorites, "1", nullptr)},
        {"text", Text(u"dark")},
        {"like cue", Like(4)},
    };
    const auto expectAll = [&](const char* step, bool sameConnection = false) {
        SCOPED_TRACE(step);
        for (const SearchCase& test : searches)
            ExpectSameAsStatement(db, test, kAllScopes, nullptr, sameConnection);
    };
    expectAll("as made");

    // Another connection hides and owns libraries, renames, adds and deletes cues, and buys one.
    {
        LibraryFile other(Local());
        other.Run("UPDATE Libs SET Hidden = 1 WHERE LibID = 1");
        expectAll("library hidden");
        other.Run("UPDATE UserLibInfo SET IsOwned = 1 WHERE LibID = 2");
        expectAll("library owned");
        other.Run("UPDATE Cues SET CueName = 'Aaa first' WHERE CueID = 400");
        expectAll("cue renamed");
        other.AddCue(5000, "Dark newcomer");
        other.Link(5000, 5);
        expectAll("cue added");
        other.Run("DELETE FROM Cues WHERE CueID IN (SELECT CueID FROM Cues ORDER BY CueName LIMIT 3)");
        expectAll("cues deleted");
        other.Run("UPDATE UserCueInfo SET IsOwned = 1, IsSingle = 1 WHERE CueID = 8");
        expectAll("cue bought on its own");
    }

    // This connection's own changes, also inside a transaction of its own.
    ASSERT_EQ(db.SetFavorite(12, true), 0);
    expectAll("favourite set");
    ASSERT_EQ(db.SetLibOwned(5, true), 0);
    expectAll("library owned here");
    ASSERT_EQ(db.BeginTransaction(), 0);
    ASSERT_EQ(db.SetLibOwned(5, false), 0);
    ASSERT_EQ(db.SetFavorite(12, false), 0);
    expectAll("inside a transaction", true);
    ASSERT_EQ(db.EndTransaction(), 0);
    expectAll("after the transaction");
}

// Favourites, notes and licence codes set through this connection do not move a cue in the order nor change
// its scope: the order stays, and the searches still see the change. Anything else, or a change of another
// connection, has it read again.
TEST_F(LibraryCueOrderTest, KeepsTheOrderAcrossTheUsersOwnDataOnly)
{
    MakeCatalogue();
    SLibSQLDatabase db;
    ASSERT_TRUE(OpenOrdered(db));
    const SearchCase searches[] = {
        {"favourites", Category(kQueryFavorites, "1", nullptr)},
        {"notes", Category(kQueryFavorites, "2", nullptr)},
        {"notes text", Text(u"storyboard")},
        {"owned",
         [](const SLibSQLDatabase& d, const SCueIdList&, SCueIdList& ids) {
             return d.QueryCuesBy(ids, {kScopeOwned}, kQueryNone, nullptr, nullptr, kQueryNone, nullptr, nullptr);
         }},
    };
    const auto expectAll = [&](const char* step) {
        SCOPED_TRACE(step);
        for (const SearchCase& test : searches)
            ExpectSameAsStatement(db, test, kAllScopes);
    };
    expectAll("as made");
    const size_t reads = db.GetCueOrderReadCount();
    ASSERT_GT(reads, 0u);

    ASSERT_EQ(db.SetFavorite(30, true), 0);
    ASSERT_EQ(db.SetUserNotes(31, u"storyboard cut"), 0);
    ASSERT_EQ(db.SetLicenseCode(32, u"LX"), 0);
    expectAll("favourite, notes and licence set");
    EXPECT_EQ(db.GetCueOrderReadCount(), reads);

    // Ownership is brought up to date from the change log, not read again.
    const size_t updates = db.GetCueOrderUpdateCount();
    ASSERT_EQ(db.SetLibOwned(1, true), 0);
    expectAll("library owned");
    EXPECT_EQ(db.GetCueOrderReadCount(), reads);
    EXPECT_EQ(db.GetCueOrderUpdateCount(), updates + 1);

    // A change of another connection moves the data version: the next change here must not take it for
    // its own.
    {
        LibraryFile other(Local());
        other.Run("UPDATE UserLibInfo SET IsOwned = 0 WHERE LibID = 1");
    }
    ASSERT_EQ(db.SetFavorite(33, true), 0);
    expectAll("another connection's change, then a favourite");
    EXPECT_EQ(db.GetCueOrderReadCount(), reads);
    EXPECT_EQ(db.GetCueOrderUpdateCount(), updates + 2);
}

// What the library worker changes (paths, and ownership of cues and libraries) is applied to the cues it
// concerns; a change of the catalogue, or a log that lost rows, has the order read again.
TEST_F(LibraryCueOrderTest, OwnershipChangesOfAnyConnectionAreAppliedWithoutReadingAgain)
{
    MakeCatalogue();
    SLibSQLDatabase db;
    ASSERT_TRUE(OpenOrdered(db));
    const SearchCase searches[] = {
        {"owned",
         [](const SLibSQLDatabase& d, const SCueIdList&, SCueIdList& ids) {
             return d.QueryCuesBy(ids, {kScopeOwned}, kQueryNone, nullptr, nullptr, kQueryNone, nullptr, nullptr);
         }},
        {"store",
         [](const SLibSQLDatabase& d, const SCueIdList&, SCueIdList& ids) {
             return d.QueryCuesBy(ids, {kScopeStore}, kQueryNone, nullptr, nullptr, kQueryNone, nullptr, nullptr);
         }},
        {"word", Category(kQueryInstrument, "3", nullptr)},
        {"text", Text(u"dark")},
        {"like cue", Like(4)},
    };
    const auto expectAll = [&](const char* step) {
        SCOPED_TRACE(step);
        for (const SearchCase& test : searches)
            ExpectSameAsStatement(db, test, kAllScopes);
    };
    expectAll("as made");
    const size_t reads = db.GetCueOrderReadCount();
    {
        LibraryFile worker(Local());
        worker.Run("UPDATE UserCueInfo SET Path = '/music/x.kds', LocationID = 1 WHERE CueID % 5 = 0");
        expectAll("paths");
        worker.Run("UPDATE UserCueInfo SET IsOwned = 1 WHERE CueID % 6 = 0");
        worker.Run("UPDATE UserCueInfo SET IsSingle = 1, IsOwned = 0 WHERE CueID = 12");
        expectAll("cues owned");
        worker.Run("UPDATE UserLibInfo SET IsOwned = 1 WHERE LibID IN (1, 2)");
        worker.Run("INSERT INTO UserLibInfo(LibID, IsOwned) VALUES(99, 1)");
        worker.Run("DELETE FROM UserLibInfo WHERE LibID = 4");
        expectAll("libraries owned, added and removed");
        worker.Run("INSERT INTO UserCueInfo(CueID, IsOwned, IsSingle, LocationID, UserNotes) VALUES(13, 1, 0, 0, '')");
        worker.Run("DELETE FROM UserCueInfo WHERE CueID = 14");
        expectAll("user rows added and removed");
        EXPECT_EQ(db.GetCueOrderReadCount(), reads);

        worker.Run("UPDATE Libs SET Hidden = 1 WHERE LibID = 5");
        expectAll("a library hidden");
        EXPECT_EQ(db.GetCueOrderReadCount(), reads + 1);
        worker.Run("UPDATE UserCueInfo SET IsOwned = 0 WHERE CueID = 18");
        worker.Run("DELETE FROM CueOrderLog");
        expectAll("a log without its rows");
        EXPECT_EQ(db.GetCueOrderReadCount(), reads + 2);
    }

    // A change of this connection that is rolled back leaves no trace in the order.
    ASSERT_EQ(db.BeginTransaction(), 0);
    ASSERT_EQ(db.SetLibOwned(6, true), 0);
    SCueIdList during;
    ASSERT_EQ(db.QueryCuesBy(during, {kScopeOwned}, kQueryNone, nullptr, nullptr, kQueryNone, nullptr, nullptr), 0);
    ASSERT_EQ(db.RollbackTransaction(), 0);
    ASSERT_EQ(db.SetFavorite(20, true), 0);
    ASSERT_EQ(db.SetFavorite(21, true), 0);
    expectAll("after a rollback");
}

// The value lists of a set of cues, counted from the order, are those of the statements.
TEST_F(LibraryCueOrderTest, ValueListsFromTheOrderAreThoseOfTheStatements)
{
    MakeCatalogue();
    SLibSQLDatabase db;
    ASSERT_TRUE(OpenOrdered(db));
    ASSERT_EQ(m_Plain.Open(Spec(Local())), 0);
    m_Plain.SetCueOrderEnabled(false);
    SCueIdList all;
    ASSERT_EQ(db.QueryCuesBy(all, kAllScopes, kQueryNone, nullptr, nullptr, kQueryNone, nullptr, nullptr), 0);
    SCueIdList some;
    ASSERT_EQ(db.QueryCuesByString(some, u"dark", kAllScopes), 0);
    // A list with an id that is no cue is counted by the statements.
    SCueIdList unknown = some;
    unknown.push_back(999999);
    for (const SCueIdList* cues : {&all, &some, &unknown}) {
        ASSERT_FALSE(cues->empty());
        for (const eWordType kind : {kWordAll, kWordInstrument, kWordKey, kWordStyle, kWordKeyOrStyle}) {
            SNameIdList ours, theirs;
            ASSERT_EQ(db.QueryWordsForCues(ours, kind, *cues), 0);
            ASSERT_EQ(m_Plain.QueryWordsForCues(theirs, kind, *cues), 0);
            EXPECT_EQ(ours, theirs) << kind;
        }
        for (const eContributorType kind : {kContributorAll, kContributorComposer, kContributorPublisher}) {
            SNameIdList ours, theirs;
            ASSERT_EQ(db.QueryContributorsForCues(ours, kind, *cues), 0);
            ASSERT_EQ(m_Plain.QueryContributorsForCues(theirs, kind, *cues), 0);
            EXPECT_EQ(ours, theirs) << kind;
        }
        SNameIdList ourLibraries, theirLibraries;
        ASSERT_EQ(db.QueryLibsForCues(ourLibraries, *cues), 0);
        ASSERT_EQ(m_Plain.QueryLibsForCues(theirLibraries, *cues), 0);
        EXPECT_EQ(ourLibraries, theirLibraries);
        EXPECT_FALSE(ourLibraries.empty());
        std::vector<long> ourIntensities, theirIntensities;
        ASSERT_EQ(db.QueryIntensityForCues(ourIntensities, *cues), 0);
        ASSERT_EQ(m_Plain.QueryIntensityForCues(theirIntensities, *cues), 0);
        EXPECT_EQ(ourIntensities, theirIntensities);
        std::vector<double> ourTempos, theirTempos;
        ASSERT_EQ(db.QueryTemposForCues(ourTempos, *cues), 0);
        ASSERT_EQ(m_Plain.QueryTemposForCues(theirTempos, *cues), 0);
        EXPECT_EQ(ourTempos, theirTempos);
    }
}

} // namespace
