// The free-text search through the text index of the library database: the same cues as the plain scan for
// every kind of text, and an index that follows notes edits, changed and deleted rows, merges of library
// databases, and files made before it.
#include "CueCatalogueGenerator.h"
#include "LibraryDatabaseTestSupport.h"
#include "SLibSQLDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tf::test;

namespace {

const SCueIdList kIndexAllScopes = {kScopeOwned, kScopeStore, kScopeProductionMusic, kScopeOtherMusic, kScopeSoundFx};

class LibraryTextIndexTest : public ::testing::Test {
protected:
    std::filesystem::path Local() const { return m_Dir / "Local.ovdb"; }

    // The local file with a generated catalogue and a few cues whose texts test the edges of matching.
    void MakeCatalogue()
    {
        LibraryFile local(Local());
        ASSERT_TRUE(WriteCatalogue(local.DB(), GenerateCatalogue(400, 8)));
        const std::pair<long, const char*> odd[] = {
            {9001, "50% Off"}, {9002, "Ab"}, {9003, "Café Été"}, {9004, "Say \"Hi\" Twice"}, {9005, "Back_Slash\\"}};
        for (const auto& [id, name] : odd) {
            local.AddCue(id, name);
            local.Link(id, 1);
        }
        local.Run("UPDATE UserCueInfo SET UserNotes = 'for the trailer' WHERE CueID = 3");
    }

    static void AddCuesOfLibraryOne(LibraryFile& file, const std::vector<std::pair<long, const char*>>& cues)
    {
        file.AddLib(1, "Lib One");
        for (const auto& [id, name] : cues) {
            file.AddCue(id, name);
            file.Link(id, 1);
        }
    }

    // Opens the local file as the library manager does; true when the text index is in use.
    bool OpenIndexed(SLibSQLDatabase& db) const
    {
        bool rebuild = false;
        return db.OpenAndCheckStructure(Spec(Local()), rebuild) && db.HasTextIndex();
    }

    // The cues a text finds, and that they are those of the plain scan (a connection without the index).
    SCueIdList Search(const SLibSQLDatabase& db, const SString& text)
    {
        SCueIdList ids;
        EXPECT_EQ(db.QueryCuesByString(ids, text, kIndexAllScopes), 0);
        SLibSQLDatabase scan;
        EXPECT_EQ(scan.Open(Spec(Local())), 0);
        EXPECT_FALSE(scan.HasTextIndex());
        scan.SetCueOrderEnabled(false);
        SCueIdList scanned;
        EXPECT_EQ(scan.QueryCuesByString(scanned, text, kIndexAllScopes), 0);
        EXPECT_EQ(ids, scanned) << text.ToUTF8();
        return ids;
    }

    ScopedTempDir m_Dir;
};

TEST_F(LibraryTextIndexTest, FindsWhatTheScanFinds)
{
    MakeCatalogue();
    SLibSQLDatabase db;
    ASSERT_TRUE(OpenIndexed(db));
    struct Case {
        const char16_t* text;
        bool found;
    };
    const Case cases[] = {
        {u"dark piano", true},        // both words in the name or the description
        {u"DARK PIANO 2", true},      // a short word beside long ones
        {u"Publisher3", true},        // one-name contributor
        {u"First7 Last7", true},      // both names of one contributor
        {u"Keyword17 Horizon", true}, // a word of the cue and a word of the name: any word in any field
        {u"Library 3", true},         // library name
        {u"trailer", true},           // notes
        {u"arbo", true},              // inside a word (Harbour)
        {u"ab", true},                // shorter than a trigram: the scan
        {u"50%", true},               // a wildcard character as it stands
        {u"5_%", false},              //
        {u"ASH\\", true},             // the escape character as it stands
        {u"\"hi\"", true},            // quotes around a word: the word
        {u"Say\"Hi", false},          // a quote inside a word is a character of it
        {u"CAF", true},               //
        {u"CAFÉ", false},             // LIKE folds ASCII letters only: É is not é
        {u"ZZZQQQ", false},           //
        {u"zzzqqq PIANO", true},      // second pass
        {u"   ", true},               // no word: every cue
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(SString(test.text).ToUTF8());
        EXPECT_EQ(Search(db, test.text).empty(), !test.found);
    }
    EXPECT_EQ(Search(db, u"\"dark piano\""), Search(db, u"dark piano"));
}

TEST_F(LibraryTextIndexTest, FollowsNotesAndChangedOrDeletedRows)
{
    MakeCatalogue();
    SLibSQLDatabase db;
    ASSERT_TRUE(OpenIndexed(db));

    ASSERT_EQ(db.SetUserNotes(5, u"zebra crossing"), 0);
    EXPECT_EQ(Search(db, u"ZEBRA"), SCueIdList{5});
    ASSERT_EQ(db.SetUserNotes(5, u"lion"), 0);
    EXPECT_TRUE(Search(db, u"ZEBRA").empty());
    EXPECT_EQ(Search(db, u"lion"), SCueIdList{5});
    ASSERT_EQ(db.SetUserNotes(5, u""), 0);
    EXPECT_TRUE(Search(db, u"lion").empty());

    // Changes by another connection reach the index through the file's triggers.
    LibraryFile other(Local());
    other.Run("UPDATE Cues SET CueName = 'Walrus Tune', Description = 'Tusks' WHERE CueID = 6");
    other.Run("UPDATE Words SET Word = 'Marimba' WHERE WordID = 1");
    other.Run("UPDATE Contribs SET LastName = 'Quillfeather' WHERE ContribID = 2");
    other.Run("INSERT OR REPLACE INTO UserCueInfo(CueID, UserNotes) VALUES(7, 'replaced row')");
    EXPECT_EQ(Search(db, u"walrus"), SCueIdList{6});
    EXPECT_EQ(Search(db, u"tusks"), SCueIdList{6});
    EXPECT_FALSE(Search(db, u"marimba").empty());
    EXPECT_FALSE(Search(db, u"quillfeather").empty());
    EXPECT_EQ(Search(db, u"replaced"), SCueIdList{7});

    other.Run("DELETE FROM Cues WHERE CueID = 6");
    EXPECT_TRUE(Search(db, u"walrus").empty());
    other.Run("DELETE FROM Words WHERE WordID = 1");
    EXPECT_TRUE(Search(db, u"marimba").empty());
}

TEST_F(LibraryTextIndexTest, FollowsMergesOfLibraryDatabases)
{
    {
        LibraryFile master(m_Dir / "Master.ovdb", "MASTER", "2020-06-01");
        AddCuesOfLibraryOne(master, {{1, "Lantern Song"}, {2, "Copper Kettle"}});
        master.AddMinimumRows(1);
    }
    SLibSQLDatabase db;
    ASSERT_TRUE(OpenIndexed(db));
    ASSERT_TRUE(db.Update(true));
    EXPECT_EQ(Search(db, u"lantern"), SCueIdList{1});
    EXPECT_EQ(Search(db, u"PIANO"), SCueIdList{1}); // a word of the cue
    EXPECT_FALSE(Search(db, u"Ann Lee").empty());
    ASSERT_EQ(db.SetUserNotes(2, u"kettle notes"), 0);

    // A newer library file replaces cue 1 and brings cue 3 with its own word and composer.
    {
        LibraryFile newer(m_Dir / "Lib2.ovdb", "LIBTWO", "2021-01-01");
        AddCuesOfLibraryOne(newer, {{1, "Beacon Song"}, {3, "Velvet Night"}});
        newer.Run("INSERT INTO Words VALUES(7, 'Theremin', 'Instrument')");
        newer.Run("INSERT INTO WordLinks VALUES(3, 7)");
        newer.Run("INSERT INTO Contribs VALUES(9, 'Odile', 'Marchetti', 'Composer')");
        newer.Run("INSERT INTO ContribLinks VALUES(3, 9, 'SACEM', 100, 0)");
    }
    ASSERT_TRUE(db.ImportDatabase(Spec(m_Dir / "Lib2.ovdb")));
    EXPECT_TRUE(Search(db, u"lantern").empty());
    EXPECT_EQ(Search(db, u"beacon"), SCueIdList{1});
    EXPECT_EQ(Search(db, u"THEREMIN"), SCueIdList{3});
    EXPECT_EQ(Search(db, u"Odile Marchetti"), SCueIdList{3});

    // A full merge clears the catalogue and builds it again; the notes stay and are found.
    ASSERT_TRUE(db.Update(true));
    EXPECT_EQ(Search(db, u"beacon"), SCueIdList{1});
    EXPECT_EQ(Search(db, u"kettle notes"), SCueIdList{2});
}

TEST_F(LibraryTextIndexTest, IsMadeForAFileWithoutIt)
{
    MakeCatalogue();
    {
        // A file of a version before the index, or one whose Cues table an upgrade made again.
        LibraryFile local(Local());
        local.Run("DROP TABLE CuesText");
        local.Run("DROP TABLE UserNotesText");
        local.Run("DROP TRIGGER WordsTextAdd");
        local.Run("UPDATE Words SET Word = 'Celesta' WHERE WordID = 2");
    }
    SLibSQLDatabase db;
    ASSERT_TRUE(OpenIndexed(db));
    EXPECT_FALSE(Search(db, u"dark piano").empty());
    EXPECT_EQ(Search(db, u"trailer"), SCueIdList{3});
    EXPECT_FALSE(Search(db, u"celesta").empty());

    // Without the index (another connection, or before the file is checked) the search still scans.
    SLibSQLDatabase plain;
    ASSERT_EQ(plain.Open(Spec(Local())), 0);
    EXPECT_FALSE(plain.HasTextIndex());
    SCueIdList ids;
    ASSERT_EQ(plain.QueryCuesByString(ids, u"trailer", kIndexAllScopes), 0);
    EXPECT_EQ(ids, SCueIdList{3});
}

} // namespace
