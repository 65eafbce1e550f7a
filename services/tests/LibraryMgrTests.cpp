// The library manager over a generated catalogue on a real library database: start-up, value lists,
// category, free-text and like-cue searches, display records and the change flags it broadcasts, and the
// cue record's writing back.
#include "CueCatalogueGenerator.h"
#include "LibraryDatabaseTestSupport.h"
#include "SBroadcast.h"
#include "SLibraryMgr.h"
#include "SPurchaseInfo.h"
#include "SLocation.h"
#include "SMessageListener.h"
#include "SText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tf::test;

namespace {

constexpr long kCatalogueCues = 400;
constexpr long kCatalogueLibraries = 8;
// Cues beside the generated ones, at the edges of the buckets.
constexpr long kTempo39_5 = 9001;
constexpr long kTempo59_5 = 9002;
constexpr long kIntensity1200 = 9003;
constexpr long kBeyondScales = 9004; // a tempo above 300 and an intensity above 1000: in no bucket

const SCueIdList kMgrAllScopes = {kScopeOwned, kScopeStore, kScopeProductionMusic, kScopeOtherMusic, kScopeSoundFx};

// Records the change flags of every library message.
class LibraryListener : public SMessageListener {
public:
    std::vector<uint32_t> flags;

protected:
    bool OnLibrariesChanged(const SBitFlags& changed) override
    {
        flags.push_back(changed.GetFlags());
        return true;
    }
};

// A manager in the library worker's mode.
class WorkerModeMgr : public SLibraryMgr {
public:
    WorkerModeMgr() : SLibraryMgr(true) {}
};

class LibraryMgrTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        SLocation::Get()->SetFolder(kFolderLibraries, SFileSpec(SString::FromUTF8(m_Dir.path().string()), true));
    }
    void TearDown() override
    {
        SLibraryMgr::Destroy();
        SBroadcast::Destroy();
        SLocation::Destroy();
        SText::Destroy();
    }
    std::filesystem::path Local() const { return m_Dir / "Local.ovdb"; }

    ScopedTempDir m_Dir;
};

class LibraryMgrTest : public LibraryMgrTestBase {
protected:
    void SetUp() override
    {
        LibraryMgrTestBase::SetUp();
        m_Catalogue = GenerateCatalogue(kCatalogueCues, kCatalogueLibraries);
        {
            LibraryFile local(Local());
            ASSERT_TRUE(WriteCatalogue(local.DB(), m_Catalogue));
            AddEdgeCue(local, kTempo39_5, "Edge Low", 39.5, 300);
            AddEdgeCue(local, kTempo59_5, "Edge High", 59.5, 1000);
            AddEdgeCue(local, kIntensity1200, "Edge Loud", 250.0, 1200);
            AddEdgeCue(local, kBeyondScales, "Edge Beyond", 350.0, 1001);
            // Cue 3: a favourite with notes, owned and at hand; cue 4 owned, its location offline.
            local.Run("INSERT INTO Locations(LocationID, Path, RefName, IsOnline, IsWritable, OldStyle) VALUES(5, "
                      "'/music/', 'Music', 1, 1, 0), (6, '/gone/', 'Gone', 0, 1, 0)");
            local.Run("UPDATE UserCueInfo SET IsFavorite = 1, UserNotes = 'for the trailer', IsOwned = 1, "
                      "LocationID = 5 WHERE CueID = 3");
            local.Run("UPDATE UserCueInfo SET IsOwned = 1, LocationID = 6 WHERE CueID = 4");
        }
        m_Mgr = SLibraryMgr::Get();
        ASSERT_TRUE(m_Mgr->Initialize());
    }

    static void AddEdgeCue(LibraryFile& file, long id, const char* name, double tempo, long intensity)
    {
        file.Run("INSERT INTO Cues(CueID, CueName, Type, Tempo, Tempo2, Intensity, IsMLM) VALUES(?, ?, 'Music', ?, "
                 "?, ?, 1)",
                 {id, name, tempo, tempo, intensity});
        file.Link(id, 1);
    }

    SCueIdList AllCues() const
    {
        SCueIdList cues;
        EXPECT_TRUE(m_Mgr->GetCues(cues, kMgrAllScopes, kQueryNone, 0, kQueryNone, 0));
        return cues;
    }

    // The model's cues that pass the test, as a set.
    template <typename Test> std::set<long> ModelCues(Test test) const
    {
        std::set<long> ids;
        for (const GeneratedCue& cue : m_Catalogue.cues)
            if (test(cue))
                ids.insert(cue.id);
        return ids;
    }

    static std::set<long> AsSet(const SCueIdList& ids) { return std::set<long>(ids.begin(), ids.end()); }

    GeneratedCatalogue m_Catalogue;
    SLibraryMgr* m_Mgr = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// Start-up

TEST_F(LibraryMgrTestBase, ClearPreviewCacheDeletesThePreviewsFolderAndNothingElse)
{
    const std::filesystem::path previews = m_Dir / "Previews";
    const std::filesystem::path outside = m_Dir / "Outside";
    std::filesystem::create_directories(previews / "sub");
    std::filesystem::create_directories(outside);
    for (const std::filesystem::path& file : {previews / "a.mp3", previews / "sub" / "b.mp3", outside / "keep.mp3"})
        std::ofstream(file) << "x";
    // A link inside the cache is removed, never followed.
    std::filesystem::create_directory_symlink(outside, previews / "link");
    SLocation::Get()->SetFolder(kFolderPreviews, SFileSpec(SString::FromUTF8(previews.string()), true));

    EXPECT_TRUE(SLibraryMgr::Get()->ClearPreviewCache());
    EXPECT_FALSE(std::filesystem::exists(previews));
    EXPECT_TRUE(std::filesystem::exists(outside / "keep.mp3"));
}

TEST_F(LibraryMgrTestBase, StartUpRecoversADamagedFileAndKeepsTheUserData)
{
    {
        LibraryFile master(m_Dir / "Master.ovdb", "Master", "2024-05-01");
        master.AddLib(3, "Drama");
        master.AddCue(7, "Seven");
        master.Link(7, 3);
        master.AddMinimumRows(7);
    }
    const LocalFileLayout layout = WriteLocalWithUserData(Local());
    const long pageSize = layout.pageSize;
    const long cuesRoot = layout.cuesRoot;
    std::string bytes = ReadBytes(Local());
    bytes.replace(static_cast<size_t>((cuesRoot - 1) * pageSize), static_cast<size_t>(pageSize),
                  std::string(static_cast<size_t>(pageSize), '\x5A'));
    WriteBytes(Local(), bytes);

    SLibraryMgr* mgr = SLibraryMgr::Get();
    ASSERT_TRUE(mgr->Initialize());
    EXPECT_EQ(mgr->GetOpenStatus(), kLibDBOpenRecovered);
    // The catalogue came back from the master, the user's state of the cue from the damaged file.
    SCueInfo cue;
    ASSERT_TRUE(mgr->GetCueFromID(7, cue));
    EXPECT_EQ(cue.GetName(), u"Seven");
    EXPECT_TRUE(cue.IsFavorite());
    EXPECT_EQ(cue.GetUserNotes(), u"my notes");
    EXPECT_TRUE(cue.IsOwned());
    EXPECT_TRUE(mgr->BlacklistDriverExists(u"Bad Driver"));
    // Nothing was deleted: the damaged file lies beside the new one.
    size_t damaged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_Dir.path()))
        damaged += entry.path().extension() == ".damaged" ? 1 : 0;
    EXPECT_EQ(damaged, 1u);
    SLibraryMgr::Destroy();
    ExpectUserData(Local());
}

TEST_F(LibraryMgrTestBase, StartUpFailsWithoutDeletingWhenTheFolderCannotHoldTheFile)
{
    // A folder in place of the file: it can be neither opened nor created, and must survive.
    std::filesystem::create_directory(Local());
    std::ofstream(Local() / "keep.txt") << "user file";
    EXPECT_FALSE(SLibraryMgr::Get()->Initialize());
    EXPECT_FALSE(SLibraryMgr::Get()->IsDatabaseOpen());
    EXPECT_EQ(ReadBytes(Local() / "keep.txt"), "user file");
}

// ---------------------------------------------------------------------------------------------------------
// Value lists

// The user interface's connection reads the order of all cues at start-up: the first search does not.
TEST_F(LibraryMgrTest, StartUpPreparesTheSearches)
{
    const size_t reads = m_Mgr->GetDatabase().GetCueOrderReadCount();
    EXPECT_EQ(reads, 1u);
    SCueIdList hits;
    ASSERT_TRUE(m_Mgr->GetCues(hits, kMgrAllScopes, kQueryInstrument, 3, kQueryNone, 0));
    EXPECT_FALSE(hits.empty());
    EXPECT_EQ(m_Mgr->GetDatabase().GetCueOrderReadCount(), reads);
}

TEST_F(LibraryMgrTest, ValueListsStartWithTheAllEntry)
{
    const SCueIdList cues = AllCues();
    ASSERT_EQ(cues.size(), static_cast<size_t>(kCatalogueCues + 4));

    SNameIdList instruments;
    ASSERT_TRUE(m_Mgr->GetSearch1Values(cues, kQueryInstrument, instruments));
    ASSERT_EQ(instruments.size(), static_cast<size_t>(kInstrumentWords + 1));
    EXPECT_EQ(instruments[0].second, 0);
    EXPECT_EQ(instruments[0].first, u"All (20 Instrument(s))");
    EXPECT_TRUE(std::is_sorted(instruments.begin() + 1, instruments.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
    EXPECT_EQ(m_Mgr->GetRememberedSearch1Type(), kQueryInstrument);

    // A second search of the same category leaves out the first value, also in the count.
    SNameIdList second;
    ASSERT_TRUE(m_Mgr->GetSearch2Values(cues, kQueryInstrument, 4, kQueryInstrument, second));
    EXPECT_EQ(second.size(), static_cast<size_t>(kInstrumentWords));
    EXPECT_EQ(second[0].first, u"All (19 Instrument(s))");
    EXPECT_EQ(std::count_if(second.begin(), second.end(), [](const auto& e) { return e.second == 4; }), 0);
    // No second list before a first value is chosen.
    EXPECT_TRUE(m_Mgr->GetSearch2Values(cues, kQueryInstrument, 0, kQueryStyle, second));
    EXPECT_TRUE(second.empty());

    SNameIdList libraries;
    ASSERT_TRUE(m_Mgr->GetSearch1Values(cues, kQueryLibrary, libraries));
    EXPECT_EQ(libraries.size(), static_cast<size_t>(kCatalogueLibraries + 1));

    // Fixed lists have no all entry and report false; an empty cue list gives an empty list.
    SNameIdList favourites;
    EXPECT_FALSE(m_Mgr->GetSearch1Values(cues, kQueryFavorites, favourites));
    ASSERT_EQ(favourites.size(), 2u);
    EXPECT_EQ(favourites[0].second, 1);
    SNameIdList none;
    EXPECT_TRUE(m_Mgr->GetSearch1Values(SCueIdList{}, kQueryStyle, none));
    EXPECT_TRUE(none.empty());
}

// A cue counted into a bucket is found by that bucket's search, at every edge; the buckets end with their
// scales (a tempo of 300, an intensity of 1000) as TempoToTempoID and IntensityToIntensityID do.
TEST_F(LibraryMgrTest, EveryCueCountedInABucketIsFoundByIt)
{
    const SCueIdList cues = AllCues();
    struct Kind {
        eQueryCueType type;
        long (*bucket)(const GeneratedCue&);
        std::map<long, long> extra; // edge cue -> its bucket, 0 for none
    };
    const Kind kinds[] = {
        {kQueryTempo,
         [](const GeneratedCue& c) { return SLibraryMgr::TempoBucket(c.tempo); },
         {{kTempo39_5, 1}, {kTempo59_5, 2}, {kIntensity1200, 12}, {kBeyondScales, 0}}},
        {kQueryIntensity,
         [](const GeneratedCue& c) { return SLibraryMgr::IntensityBucket(c.intensity); },
         {{kTempo39_5, 1}, {kTempo59_5, 5}, {kIntensity1200, 0}, {kBeyondScales, 0}}},
    };
    EXPECT_EQ(SLibraryMgr::TempoToTempoID(350.0f), kTempoNone);
    EXPECT_EQ(SLibraryMgr::TempoToTempoID(300.0f), SLibraryMgr::TempoBucket(300.0));
    EXPECT_EQ(SLibraryMgr::IntensityToIntensityID(1000), SLibraryMgr::IntensityBucket(1000));
    EXPECT_EQ(SLibraryMgr::IntensityToIntensityID(1001), SLibraryMgr::IntensityBucket(1001));
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.type);
        SNameIdList values;
        ASSERT_TRUE(m_Mgr->GetSearch1Values(cues, kind.type, values));
        std::set<long> found;
        for (size_t i = 1; i < values.size(); ++i) {
            const long bucket = values[i].second;
            SCueIdList hits;
            ASSERT_TRUE(m_Mgr->GetCues(hits, kMgrAllScopes, kind.type, bucket, kQueryNone, 0));
            EXPECT_FALSE(hits.empty()) << "bucket " << bucket << " is listed but finds nothing";
            std::set<long> expected = ModelCues([&](const GeneratedCue& c) { return kind.bucket(c) == bucket; });
            for (const auto& [cue, edgeBucket] : kind.extra)
                if (edgeBucket == bucket)
                    expected.insert(cue);
            EXPECT_EQ(AsSet(hits), expected) << "bucket " << bucket;
            found.insert(hits.begin(), hits.end());
        }
        // Together the listed buckets find every cue but those in no bucket.
        std::set<long> bucketed = AsSet(cues);
        for (const auto& [cue, edgeBucket] : kind.extra)
            if (edgeBucket == 0)
                bucketed.erase(cue);
        EXPECT_EQ(found, bucketed);
    }
    // The texts of the tempo buckets; the lowest is localized.
    SNameIdList tempos;
    ASSERT_TRUE(m_Mgr->GetSearch1Values(SCueIdList{kTempo39_5, kTempo59_5, kIntensity1200}, kQueryTempo, tempos));
    ASSERT_EQ(tempos.size(), 4u);
    EXPECT_EQ(tempos[1].first, u"< 40");
    EXPECT_EQ(tempos[2].first, u"40 - 59");
    EXPECT_EQ(tempos[3].first, u"> 200");
}

// ---------------------------------------------------------------------------------------------------------
// Searches

TEST_F(LibraryMgrTest, CategorySearchesFindTheCuesOfTheirValues)
{
    const auto hasWord = [](const GeneratedCue& c, long word) {
        return std::find(c.words.begin(), c.words.end(), word) != c.words.end();
    };
    SCueIdList hits;
    ASSERT_TRUE(m_Mgr->GetCues(hits, kMgrAllScopes, kQueryInstrument, 3, kQueryNone, 0));
    EXPECT_EQ(AsSet(hits), ModelCues([&](const GeneratedCue& c) { return hasWord(c, 3); }));
    // Ordered by cue name.
    std::vector<SString> names;
    for (const long id : hits) {
        SCueInfo cue;
        ASSERT_TRUE(m_Mgr->GetCueFromID(id, cue));
        names.push_back(cue.GetName());
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const SString& a, const SString& b) { return a.ToUTF8() < b.ToUTF8(); }));

    // Two keywords: both.
    const long k1 = kInstrumentWords + kStyleWords + 1;
    const long k2 = kInstrumentWords + kStyleWords + 2;
    ASSERT_TRUE(m_Mgr->GetCues(hits, kMgrAllScopes, kQueryKeyword, k1, kQueryKeyword, k2));
    EXPECT_EQ(AsSet(hits), ModelCues([&](const GeneratedCue& c) { return hasWord(c, k1) && hasWord(c, k2); }));
    EXPECT_FALSE(hits.empty());

    // Library and composer, with ids looked up from their display texts.
    const long library = m_Mgr->GetIdForSearchName(u"library 2", kQueryLibrary);
    ASSERT_EQ(library, 2);
    const long composer = m_Mgr->GetIdForSearchName(u"Last3, First3", kQueryComposer);
    ASSERT_EQ(composer, 3);
    ASSERT_TRUE(m_Mgr->GetCues(hits, kMgrAllScopes, kQueryLibrary, library, kQueryComposer, composer));
    EXPECT_EQ(AsSet(hits), ModelCues([](const GeneratedCue& c) { return c.library == 2 && c.composer == 3; }));
    // A one-name composer is looked up by the name alone.
    EXPECT_EQ(m_Mgr->GetIdForSearchName(u"Solo10", kQueryComposer), 10);

    // Favourites and notes.
    ASSERT_TRUE(m_Mgr->GetCues(hits, kMgrAllScopes, kQueryFavorites, 1, kQueryNone, 0));
    EXPECT_EQ(hits, SCueIdList{3});
    ASSERT_TRUE(m_Mgr->GetCues(hits, kMgrAllScopes, kQueryFavorites, 2, kQueryNone, 0));
    EXPECT_EQ(hits, SCueIdList{3});
}

TEST_F(LibraryMgrTest, NameLookupTakesWildcardsAsTheyStand)
{
    for (const char16_t* name : {u"%", u"Library_1", u"Librar%", u"_"})
        EXPECT_EQ(m_Mgr->GetIdForSearchName(name, kQueryLibrary), -1) << SString(name).ToUTF8();
    EXPECT_EQ(m_Mgr->GetIdForSearchName(u"Instrument1", kQueryInstrument), 1);
    EXPECT_EQ(m_Mgr->GetIdForSearchName(u"Instrument_", kQueryInstrument), -1);
    EXPECT_EQ(m_Mgr->GetIdForSearchName(u"Instrument1", kQueryCueId), -1);
}

TEST_F(LibraryMgrTest, ScopesRestrictTheKindOfMusic)
{
    SCueIdList hits;
    ASSERT_TRUE(m_Mgr->GetCues(hits, {kScopeSoundFx}, kQueryNone, 0, kQueryNone, 0));
    EXPECT_EQ(AsSet(hits), ModelCues([](const GeneratedCue& c) { return c.soundEffect; }));
    ASSERT_TRUE(m_Mgr->GetCues(hits, {kScopeProductionMusic}, kQueryNone, 0, kQueryNone, 0));
    std::set<long> expected = ModelCues([](const GeneratedCue& c) { return c.multiLayer && !c.soundEffect; });
    expected.insert({kTempo39_5, kTempo59_5, kIntensity1200, kBeyondScales});
    EXPECT_EQ(AsSet(hits), expected);
    ASSERT_TRUE(m_Mgr->GetCues(hits, {kScopeOwned}, kQueryNone, 0, kQueryNone, 0));
    EXPECT_EQ(AsSet(hits), (std::set<long>{3, 4}));
}

struct TextCase {
    const char16_t* text;
    std::function<bool(const GeneratedCue&)> expected;
};

TEST_F(LibraryMgrTest, FreeTextCodesAndFields)
{
    const auto inName = [](const GeneratedCue& c, const char* word) { return c.name.find(word) != std::string::npos; };
    const TextCase cases[] = {
        // Tempos as typed are whole numbers: each takes the tempos that round to it.
        {u"T120", [](const GeneratedCue& c) { return c.tempo >= 119.5 && c.tempo < 120.5; }},
        {u"t100-130", [](const GeneratedCue& c) { return c.tempo >= 99.5 && c.tempo < 130.5; }},
        {u"T200-", [](const GeneratedCue& c) { return c.tempo >= 199.5 && c.tempo < 999.5; }},
        // The search panel's tap text: the number apart from its letter.
        {u"T 115-125, Tap = 120", [](const GeneratedCue& c) { return c.tempo >= 114.5 && c.tempo < 125.5; }},
        {u"I5", [](const GeneratedCue& c) { return c.intensity == 5; }},
        {u"I750-", [](const GeneratedCue& c) { return c.intensity >= 750 && c.intensity <= 1000; }},
        {u"I100-140", [](const GeneratedCue& c) { return c.intensity >= 100 && c.intensity <= 140; }},
        {u"C12", [](const GeneratedCue& c) { return c.id == 12; }},
        {u"Q12", [](const GeneratedCue& c) { return c.id == 12; }},
        // Both words in one field first.
        {u"dark piano",
         [&](const GeneratedCue& c) {
             const auto inDescription = [&](const char* word) { return c.description.find(word) != std::string::npos; };
             return (inName(c, "Dark") && inName(c, "Piano")) || (inDescription("Dark") && inDescription("Piano"));
         }},
        // Contributors with one name only.
        {u"Publisher3", [](const GeneratedCue& c) { return c.publisher == kComposers + 3; }},
        {u"Solo20", [](const GeneratedCue& c) { return c.composer == 20; }},
        // Both words within one name: First7 Last7, and First71 Last71 to First79 Last79.
        {u"First7 Last7",
         [](const GeneratedCue& c) { return c.composer == 7 || (c.composer > 70 && c.composer < 80); }},
        // Words of the cue.
        {u"Keyword17",
         [](const GeneratedCue& c) {
             return std::find(c.words.begin(), c.words.end(), kInstrumentWords + kStyleWords + 17) != c.words.end();
         }},
        // A wildcard is a character like any other.
        {u"%", [](const GeneratedCue&) { return false; }},
    };
    for (const TextCase& test : cases) {
        SCOPED_TRACE(SString(test.text).ToUTF8());
        SCueIdList hits;
        ASSERT_TRUE(m_Mgr->GetCuesFromString(hits, test.text, kMgrAllScopes));
        std::set<long> got = AsSet(hits);
        for (const long edge : {kTempo39_5, kTempo59_5, kIntensity1200, kBeyondScales})
            got.erase(edge);
        EXPECT_EQ(got, ModelCues(test.expected));
    }
    // No cue holds both words in one field: any word in any field.
    SCueIdList hits;
    ASSERT_TRUE(m_Mgr->GetCuesFromString(hits, u"Publisher3 Solo20", kMgrAllScopes));
    EXPECT_EQ(AsSet(hits),
              ModelCues([](const GeneratedCue& c) { return c.publisher == kComposers + 3 || c.composer == 20; }));
    // An open intensity range ends with the scale.
    ASSERT_TRUE(m_Mgr->GetCuesFromString(hits, u"I750-", kMgrAllScopes));
    EXPECT_TRUE(AsSet(hits).count(kTempo59_5));
    EXPECT_FALSE(AsSet(hits).count(kIntensity1200));
    EXPECT_FALSE(AsSet(hits).count(kBeyondScales));
    // Notes are searched; words are split at spaces only, the blanks at their ends dropped.
    ASSERT_TRUE(m_Mgr->GetCuesFromString(hits, u"TRAILER", kMgrAllScopes));
    EXPECT_EQ(hits, SCueIdList{3});
    ASSERT_TRUE(m_Mgr->GetCuesFromString(hits, u"\tTRAILER\r\n", kMgrAllScopes));
    EXPECT_EQ(hits, SCueIdList{3});
    ASSERT_TRUE(m_Mgr->SetUserNotes(4, u"dark\tpiano sketch"));
    ASSERT_TRUE(m_Mgr->GetCuesFromString(hits, u"Dark\tPiano", kMgrAllScopes));
    EXPECT_EQ(hits, SCueIdList{4});
    // Spaces alone find every cue.
    ASSERT_TRUE(m_Mgr->GetCuesFromString(hits, u"   ", kMgrAllScopes));
    EXPECT_EQ(hits.size(), static_cast<size_t>(kCatalogueCues + 4));
}

TEST_F(LibraryMgrTest, LikeCueFindsCuesSharingMoreThanFiveWords)
{
    const GeneratedCue& model = m_Catalogue.cues[76];
    ASSERT_EQ(model.id, 77);
    std::map<long, long> shared;
    for (const GeneratedCue& cue : m_Catalogue.cues) {
        const std::set<long> mine(model.words.begin(), model.words.end());
        const std::set<long> theirs(cue.words.begin(), cue.words.end());
        long common = 0;
        for (const long w : theirs)
            common += mine.count(w);
        if (common > 5)
            shared[cue.id] = common;
    }
    ASSERT_GT(shared.size(), 1u);

    SCueIdList hits;
    ASSERT_TRUE(m_Mgr->GetCuesLikeCue(hits, kMgrAllScopes, 77));
    EXPECT_EQ(AsSet(hits).size(), shared.size());
    for (const long id : hits)
        EXPECT_TRUE(shared.count(id)) << id;
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_GE(shared[hits[i - 1]], shared[hits[i]]);
    // The code L77 gives the same list.
    SCueIdList coded;
    ASSERT_TRUE(m_Mgr->GetCuesFromString(coded, u"L77", kMgrAllScopes));
    EXPECT_EQ(coded, hits);

    // A cue in a second library counts each shared word once: three shared words stay three, and a similar
    // cue is listed once.
    long three = 0;
    for (const GeneratedCue& cue : m_Catalogue.cues) {
        const std::set<long> mine(model.words.begin(), model.words.end());
        long common = 0;
        for (const long w : std::set<long>(cue.words.begin(), cue.words.end()))
            common += mine.count(w);
        if (common == 3)
            three = cue.id;
    }
    ASSERT_GT(three, 0);
    const long similar = shared.rbegin()->first;
    {
        LibraryFile local(Local());
        for (const long id : {three, similar})
            local.Link(id, m_Catalogue.cues[static_cast<size_t>(id - 1)].library % kCatalogueLibraries + 1);
    }
    SCueIdList again;
    ASSERT_TRUE(m_Mgr->GetCuesLikeCue(again, kMgrAllScopes, 77));
    EXPECT_EQ(again, hits);
}

// The searches find a cue through one library link at a time: a cue is found when one of its links passes
// the scope (ownership of cue or library, a shown library or a cue bought on its own) together with the
// criteria on the library. The reference is the plain statement that joins every link and keeps the
// distinct cues; the searches must give the same lists for every combination of scopes, over libraries that
// are hidden, owned or both, cues in two libraries, cues owned or bought on their own, missing user rows and
// a link to a library that does not exist.
namespace {

std::string ReferenceScope(const SCueIdList& scopes)
{
    const auto in = [&](long v) { return std::find(scopes.begin(), scopes.end(), v) != scopes.end(); };
    std::string sql;
    if (in(kScopeOwned) && !in(kScopeStore))
        sql += " AND (UserCueInfo.IsOwned = 1 OR UserLibInfo.IsOwned = 1)";
    else if (in(kScopeStore) && !in(kScopeOwned))
        sql += " AND (UserCueInfo.IsOwned = 0 AND UserLibInfo.IsOwned = 0)";
    // The kinds of music: effects when chosen, music of the chosen kinds; all three or none: everything.
    const bool p = in(kScopeProductionMusic), s = in(kScopeOtherMusic), x = in(kScopeSoundFx);
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    if ((p || s || x) && !(p && s && x))
        sql += " AND ((Cues.Type = 'SFX' AND " + flag(x) + ") OR (Cues.Type = 'Music' AND ((" + flag(p && s) +
               ") OR (" + flag(p) + " AND Cues.IsMLM = 1) OR (" + flag(s) + " AND Cues.IsMLM = 0))))";
    sql += " AND (UserCueInfo.IsSingle = 1 OR UserLibInfo.IsOwned = 1 OR Libs.Hidden = 0)";
    if (in(kScopeConsumer))
        sql += " AND Cues.IsConsumer = 1";
    return sql;
}

constexpr const char* kReferenceJoins =
    " FROM Cues LEFT JOIN UserCueInfo ON Cues.CueID = UserCueInfo.CueID JOIN Links ON Cues.CueID = Links.LinkCueID "
    "LEFT JOIN UserLibInfo ON Links.LinkLibID = UserLibInfo.LibID LEFT JOIN Libs ON Links.LinkLibID = Libs.LibID";

// The reference free-text condition: each field's group of words, the groups joined by OR.
std::string ReferenceText(const std::vector<std::string>& words, const char* wordJoiner)
{
    const char* fields[] = {"Cues.CueName",
                            "Libs.LibName",
                            "Cues.Description",
                            "Words.Word",
                            "TRIM(IFNULL(Contribs.FirstName, '') || ' ' || IFNULL(Contribs.LastName, ''))",
                            "UserCueInfo.UserNotes"};
    std::string condition;
    for (const char* field : fields) {
        condition += condition.empty() ? "(" : " OR (";
        for (size_t i = 0; i < words.size(); ++i)
            condition +=
                (i ? std::string(" ") + wordJoiner + " " : std::string()) + field + " LIKE '%" + words[i] + "%'";
        condition += ")";
    }
    return condition;
}

struct ScopeCase {
    const char* name;
    std::function<bool(const SLibraryMgr&, const SCueIdList&, SCueIdList&)> search;
    std::function<std::string(const SCueIdList&)> reference; // statements, the second run when the first finds none
};

} // namespace

TEST_F(LibraryMgrTest, SearchesFindCuesThroughEachLibraryLinkInScope)
{
    {
        LibraryFile local(Local());
        local.Run("UPDATE Libs SET Hidden = 1 WHERE LibID IN (2, 3)");
        local.Run("UPDATE UserLibInfo SET IsOwned = 1 WHERE LibID IN (3, 4)");
        local.Run("DELETE FROM UserLibInfo WHERE LibID = 8");
        local.Run("UPDATE Libs SET LicAgree = 'MM' WHERE LibID = 6");
        local.Run("UPDATE Libs SET ReleaseDate = DATE('now') WHERE LibID IN (5, 7)");
        local.Run("INSERT INTO Links(LinkCueID, LinkLibID) SELECT LinkCueID, 5 FROM Links WHERE LinkLibID = 2 AND "
                  "LinkCueID % 3 = 0");
        local.Run("INSERT INTO Links(LinkCueID, LinkLibID) SELECT LinkCueID, 2 FROM Links WHERE LinkLibID = 4 AND "
                  "LinkCueID % 5 = 0");
        local.Run("INSERT INTO Links(LinkCueID, LinkLibID) VALUES(5, 99), (6, 99)");
        local.Run("DELETE FROM Links WHERE LinkCueID = 6 AND LinkLibID != 99");
        local.Run("UPDATE UserCueInfo SET IsSingle = 1 WHERE CueID % 11 = 0");
        local.Run("UPDATE UserCueInfo SET IsOwned = 1 WHERE CueID % 7 = 0");
        local.Run("DELETE FROM UserCueInfo WHERE CueID % 13 = 0");
        local.Run("UPDATE Cues SET IsConsumer = 1 WHERE CueID % 4 = 0");
        local.Run("UPDATE Cues SET CueName = (SELECT CueName FROM Cues WHERE CueID = 1) WHERE CueID IN (2, 9)");
    }
    const auto category = [](eQueryCueType type, long value) {
        return [=](const SLibraryMgr& mgr, const SCueIdList& scopes, SCueIdList& ids) {
            return mgr.GetCues(ids, scopes, type, value, kQueryNone, 0);
        };
    };
    const auto text = [](const char16_t* words) {
        return [=](const SLibraryMgr& mgr, const SCueIdList& scopes, SCueIdList& ids) {
            return mgr.GetCuesFromString(ids, words, scopes);
        };
    };
    const auto plain = [](const std::string& joins, const std::string& condition) {
        return [=](const SCueIdList& scopes) {
            return "SELECT DISTINCT Cues.CueID" + std::string(kReferenceJoins) + joins + " WHERE 1" +
                   ReferenceScope(scopes) + condition + " ORDER BY Cues.CueName, Cues.CueID";
        };
    };
    const auto freeText = [&](std::vector<std::string> words) {
        return [=](const SCueIdList& scopes) {
            const std::string joins = " LEFT JOIN WordLinks ON WordLinks.LinkCueID = Cues.CueID LEFT JOIN Words ON "
                                      "Words.WordID = WordLinks.LinkWordID LEFT JOIN ContribLinks ON Cues.CueID = "
                                      "ContribLinks.LinkCueID LEFT JOIN Contribs ON Contribs.ContribID = "
                                      "ContribLinks.LinkContribID";
            return plain(joins, " AND (" + ReferenceText(words, "AND") + ")")(scopes) + "\n" +
                   plain(joins, " AND (" + ReferenceText(words, "OR") + ")")(scopes);
        };
    };
    const ScopeCase cases[] = {
        {"all", category(kQueryNone, 0), plain("", "")},
        {"instrument", category(kQueryInstrument, 3),
         plain(" JOIN WordLinks ON Cues.CueID = WordLinks.LinkCueID", " AND WordLinks.LinkWordID = 3")},
        {"library", category(kQueryLibrary, 5), plain("", " AND Links.LinkLibID = 5")},
        {"hidden library", category(kQueryLibrary, 2), plain("", " AND Links.LinkLibID = 2")},
        {"release date", category(kQueryReleaseDate, 1), plain("", " AND Libs.ReleaseDate > DATE('now', '-1 months')")},
        {"favourites", category(kQueryFavorites, 1), plain("", " AND UserCueInfo.IsFavorite = 1")},
        {"composer", category(kQueryComposer, 4),
         plain(" JOIN ContribLinks ON Cues.CueID = ContribLinks.LinkCueID", " AND ContribLinks.LinkContribID = 4")},
        {"tempo code", text(u"T100-130"), plain("", " AND Cues.Tempo2 >= 99.5 AND Cues.Tempo2 < 130.5")},
        {"library name", text(u"Library 5"), freeText({"LIBRARY", "5"})},
        {"name or library", text(u"Dark Library2"), freeText({"DARK", "LIBRARY2"})},
        {"like cue",
         [](const SLibraryMgr& mgr, const SCueIdList& scopes, SCueIdList& ids) {
             return mgr.GetCuesLikeCue(ids, scopes, 77);
         },
         [](const SCueIdList& scopes) {
             return "SELECT Cues.CueID FROM (SELECT LinkCueID, COUNT(*) AS Shared FROM WordLinks WHERE LinkWordID IN "
                    "(SELECT LinkWordID FROM WordLinks WHERE LinkCueID = 77) GROUP BY LinkCueID HAVING COUNT(*) > 5) "
                    "AS Similar JOIN Cues ON Cues.CueID = Similar.LinkCueID LEFT JOIN UserCueInfo ON Cues.CueID = "
                    "UserCueInfo.CueID JOIN Links ON Cues.CueID = Links.LinkCueID LEFT JOIN UserLibInfo ON "
                    "Links.LinkLibID = UserLibInfo.LibID LEFT JOIN Libs ON Links.LinkLibID = Libs.LibID WHERE 1" +
                    ReferenceScope(scopes) +
                    " AND Libs.LicAgree != 'MM' GROUP BY Cues.CueID ORDER BY Similar.Shared DESC, Cues.CueName, "
                    "Cues.CueID";
         }},
    };
    LibraryFile reference(Local());
    const long all[] = {kScopeOwned,      kScopeStore,   kScopeProductionMusic,
                        kScopeOtherMusic, kScopeSoundFx, kScopeConsumer};
    size_t found = 0;
    for (const ScopeCase& test : cases) {
        for (unsigned mask = 0; mask < 64; ++mask) {
            SCueIdList scopes;
            for (unsigned bit = 0; bit < 6; ++bit)
                if (mask & (1u << bit))
                    scopes.push_back(all[bit]);
            SCOPED_TRACE(std::string(test.name) + ", scopes mask " + std::to_string(mask));
            SCueIdList expected;
            std::string statements = test.reference(scopes);
            for (size_t from = 0; from != std::string::npos && expected.empty();) {
                const size_t end = statements.find('\n', from);
                const std::string sql = statements.substr(from, end == std::string::npos ? end : end - from);
                ASSERT_EQ(reference.DB().Execute(sql.c_str(), SSQLParams{}, expected, 0), 0) << sql;
                from = end == std::string::npos ? end : end + 1;
            }
            SCueIdList hits;
            ASSERT_TRUE(test.search(*m_Mgr, scopes, hits));
            EXPECT_EQ(hits, expected);
            found += hits.size();
        }
    }
    EXPECT_GT(found, 0u);
}

TEST_F(LibraryMgrTest, SearchStateKeepsEachStepsResult)
{
    STempestoSupport support;
    ASSERT_TRUE(m_Mgr->GetCues(support, kMgrAllScopes, kQueryNone, 0, kQueryNone, 0));
    EXPECT_EQ(support.GetCueSubList(), &support.GetScopeSubList());
    ASSERT_TRUE(m_Mgr->GetCues(support, kMgrAllScopes, kQueryInstrument, 2, kQueryNone, 0));
    EXPECT_EQ(support.GetCueSubList(), &support.GetSearch1SubList());
    EXPECT_FALSE(support.IsCueSubChanged());
    SNameIdList values;
    ASSERT_TRUE(m_Mgr->GetSearch2Values(support, kQueryInstrument, 2, kQueryStyle, values));
    ASSERT_GT(values.size(), 1u);
    ASSERT_TRUE(m_Mgr->GetCues(support, kMgrAllScopes, kQueryInstrument, 2, kQueryStyle, values[1].second));
    for (const long id : support.GetSearch2SubList())
        EXPECT_TRUE(std::count(support.GetSearch1SubList().begin(), support.GetSearch1SubList().end(), id));
    EXPECT_EQ(support.GetCueSubList(), &support.GetSearch2SubList());

    // A copy compares equal and raises its changed flag; the results do not take part in the comparison.
    STempestoSupport copy;
    copy = support;
    EXPECT_TRUE(copy.IsCueSubChanged());
    EXPECT_TRUE(copy == support);
    copy.GetSearch2SubList().clear();
    EXPECT_TRUE(copy == support);

    // A text search that finds nothing is still the current result.
    ASSERT_TRUE(m_Mgr->GetCuesFromString(support, u"zzqx qqzz", kMgrAllScopes));
    EXPECT_EQ(support.GetCueSubList(), &support.GetSearch2SubList());
    EXPECT_TRUE(support.GetSearch2SubList().empty());
    EXPECT_FALSE(copy == support);
}

TEST_F(LibraryMgrTest, SearchTypesAreSortedAndKeepAnOfferedChoice)
{
    SNameIdList types;
    const eQueryCueType first = m_Mgr->GetSearch1Types(kMgrAllScopes, types);
    EXPECT_EQ(first, kQueryStyle); // the preference's default
    EXPECT_EQ(types.size(), 11u);
    EXPECT_TRUE(
        std::is_sorted(types.begin(), types.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));

    types.clear();
    EXPECT_EQ(m_Mgr->GetSearch1Types({kScopeSoundFx}, types), kQueryStyle);
    for (const long missing : {kQueryTempo, kQueryIntensity, kQueryInstrument})
        EXPECT_EQ(std::count_if(types.begin(), types.end(), [&](const auto& e) { return e.second == missing; }), 0);
    EXPECT_EQ(std::count_if(types.begin(), types.end(), [](const auto& e) { return e.first == u"Effect Type"; }), 1);

    // After a library choice, neither library nor release date is offered again; a remembered type that is not
    // offered gives way to the first entry.
    types.clear();
    m_Mgr->GetSearch1Values(AllCues(), kQueryLibrary, types);
    types.clear();
    SNameIdList second;
    m_Mgr->GetSearch2Values(AllCues(), kQueryStyle, 1, kQueryLibrary, second);
    const eQueryCueType chosen = m_Mgr->GetSearch2Types(kMgrAllScopes, kQueryLibrary, types);
    for (const long missing : {kQueryLibrary, kQueryReleaseDate})
        EXPECT_EQ(std::count_if(types.begin(), types.end(), [&](const auto& e) { return e.second == missing; }), 0);
    EXPECT_EQ(chosen, types.front().second);
}

// ---------------------------------------------------------------------------------------------------------
// Display records and changes

TEST_F(LibraryMgrTest, DisplayRecordsCarryIconsAndTempoTexts)
{
    m_Mgr->CreateUILibrary();
    SUICueLibrary* library = m_Mgr->GetUILibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->GetNumberCues(), static_cast<unsigned long>(kCatalogueCues + 4));

    std::vector<SUICueInfoPtr> rows;
    // An id without a record is left out, so every row holds one.
    ASSERT_TRUE(library->GetCuesFromIds({3, 123456, 4, 5, kTempo59_5}, rows));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->GetIcon(), kCueIconSLReady);         // cue 3: online
    EXPECT_EQ(rows[1]->GetIcon(), kCueIconMLOwnedNotReady); // cue 4: owned, offline
    EXPECT_EQ(rows[2]->GetIcon(), kCueIconSLNotOwned);      // cue 5
    EXPECT_TRUE(rows[0]->IsFavorite());
    EXPECT_EQ(rows[3]->GetTempoDescription(), u"59.5");
    EXPECT_EQ(rows[3]->GetIntensityDescription(), u"+++++");
    EXPECT_EQ(rows[0]->GetLibraryName(), u"Library 4");
    EXPECT_FALSE(library->GetCuesFromIds({}, rows));
    EXPECT_TRUE(rows.empty());

    // The cart marks its cues; an empty cart gives every cue its own icon back.
    library->SetCuesInCart({5, 4});
    EXPECT_EQ(library->GetCue(5)->GetIcon(), kCueIconSLInCart);
    EXPECT_EQ(library->GetCue(4)->GetIcon(), kCueIconMLInCart);
    EXPECT_TRUE(library->GetCue(5)->IsInCart());
    library->SetCuesInCart({});
    EXPECT_EQ(library->GetCue(5)->GetIcon(), kCueIconSLNotOwned);
}

struct RecordCase {
    const char* tempo;
    const char* tempo2;
    const char* intensity;
    const char* flag;
    const char16_t* tempoText;
    const char16_t* intensityText;
    bool flagValue;
};

TEST(UICueInfoTest, FieldsFromTheDatabaseTexts)
{
    const RecordCase cases[] = {
        {"120", nullptr, "429", "1", u"120", u"+", true},
        {"120", "", "430", "2", u"120", u"++", true},
        {"118", "124", "750", "0", u"118 - 124", u"+++++", false},
        {"120", "120.5", "1001", "", u"120", u"", false},
        {"90.5", "90.5", "0", nullptr, u"90.5", u"", false},
        {nullptr, nullptr, nullptr, "abc", u"n/a", u"", false},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.tempo ? c.tempo : "null");
        const SUICueInfo cue("8", "Name", c.intensity, "2", "Lib", c.tempo, c.tempo2, c.flag, c.flag, c.flag, c.flag);
        EXPECT_EQ(cue.GetTempoDescription(), c.tempoText);
        EXPECT_EQ(cue.GetIntensityDescription(), c.intensityText);
        EXPECT_EQ(cue.IsMLM(), c.flagValue);
        EXPECT_EQ(cue.IsOwned(), c.flagValue);
    }
    // A second tempo that goes away gives the one-tempo text back.
    SUICueInfo cue("8", "Name", "5", "2", "Lib", "100", "130", "1", "0", "0", "0");
    EXPECT_EQ(cue.GetTempoDescription(), u"100 - 130");
    cue.UpdateCue("Name", "5", "2", "Lib", "100", "", "1", "0", "0", "0");
    EXPECT_EQ(cue.GetTempo2(), 0.0f);
    EXPECT_EQ(cue.GetTempoDescription(), u"100");
    const SUICueInfo empty;
    EXPECT_EQ(empty.GetID(), -1);
    // The database's texts are UTF-8, every one of them; a byte that is no UTF-8 shows as a replacement.
    SUICueInfo accented("8", "Caf\xC3\xA9 Noir", "5", "\xE2\x84\x96 2", "Biblioth\xC3\xA8que", "100", nullptr, "1",
                        "0", "0", "0");
    EXPECT_EQ(accented.GetName(), u"Café Noir");
    EXPECT_EQ(accented.GetLibraryName(), u"Bibliothèque");
    EXPECT_EQ(accented.GetLibraryID(), u"№ 2");
    accented.UpdateCue("Caf\xE9", "5", "2", "Lib", "100", nullptr, "1", "0", "0", "0");
    EXPECT_EQ(accented.GetName(), u"Caf\uFFFD");
}

TEST(TempoTextsTest, BucketsAndDisplayTexts)
{
    EXPECT_EQ(SLibraryMgr::TempoToTempoID(39.999f), 1);
    EXPECT_EQ(SLibraryMgr::TempoToTempoID(40.0f), 2);
    EXPECT_EQ(SLibraryMgr::TempoToTempoID(300.0f), 12);
    EXPECT_EQ(SLibraryMgr::TempoToTempoID(300.5f), 0);
    EXPECT_EQ(SLibraryMgr::IntensityToIntensityID(0), 0);
    EXPECT_EQ(SLibraryMgr::IntensityToIntensityID(429), 1);
    EXPECT_EQ(SLibraryMgr::IntensityToIntensityID(430), 2);
    EXPECT_EQ(SLibraryMgr::IntensityToString(1001), u"");
    EXPECT_EQ(SLibraryMgr::TempoDisplayString(120.0f, 120.05f, true), u"120 BPM");
    EXPECT_EQ(SLibraryMgr::TempoDisplayString(120.0f, 120.5f, false), u"120");
    EXPECT_EQ(SLibraryMgr::TempoDisplayString(118.0f, 124.0f, false), u"118 - 124");
    EXPECT_EQ(SLibraryMgr::TempoDisplayString(118.0f, 124.5f, true), u"Variable (118 - 124.5 BPM)");
    EXPECT_EQ(SLibraryMgr::TempoDisplayString(0.0f, 0.0f, true), u"No Specific Tempo");
    // The search ranges: half-open, the top one holding the scale's top and nothing above it; unknown ids
    // leave the texts alone.
    SString low = u"x";
    SString high = u"y";
    SLibraryMgr::TempoIdToRange(13, low, high);
    EXPECT_EQ(low, u"x");
    SLibraryMgr::TempoIdToRange(2, low, high);
    EXPECT_EQ(low, u"40");
    EXPECT_EQ(high, u"60");
    SLibraryMgr::IntensityIdToRange(5, low, high);
    EXPECT_EQ(low, u"750");
    EXPECT_EQ(high.GetDoubleValue(), std::nextafter(1000.0, 2000.0));
    SLibraryMgr::TempoIdToRange(12, low, high);
    EXPECT_EQ(high.GetDoubleValue(), std::nextafter(300.0, 400.0));
    EXPECT_EQ(SLibraryMgr::TempoBucket(300.0), 12);
    EXPECT_EQ(SLibraryMgr::TempoBucket(300.5), 0);
    EXPECT_EQ(SLibraryMgr::TempoBucket(-1.0), 0);
    EXPECT_EQ(SLibraryMgr::TempoBucket(59.5), 2);
}

TEST_F(LibraryMgrTest, ChangesReachListenersThroughTheBroadcaster)
{
    LibraryListener listener;
    m_Mgr->CreateUILibrary();
    SUICueLibrary* library = m_Mgr->GetUILibrary();

    // A finished worker run: one library-wide change at the next tick, after which the records are fresh.
    LibraryFile(Local()).Run("UPDATE Cues SET CueName = 'Renamed' WHERE CueID = 5");
    m_Mgr->OnPeriodicalAction();
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_TRUE(listener.flags.empty());
    SLibraryMgr::ThreadWorkCompleted(true);
    m_Mgr->OnPeriodicalAction();
    m_Mgr->OnPeriodicalAction();
    EXPECT_FALSE(SLibraryMgr::IsThreadWorkComplete());
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_EQ(listener.flags.size(), 1u);
    EXPECT_EQ(listener.flags[0], SLibraryMgr::kLibraryChanged | SChanges::kChangedAny);
    EXPECT_EQ(library->GetCue(5)->GetName(), u"Renamed");

    // Single cues: only the pending ones are reloaded, and the pending set empties.
    LibraryFile(Local()).Run("UPDATE Cues SET CueName = 'Again' WHERE CueID IN (5, 6)");
    m_Mgr->RequestLoadUIObject(6);
    SBroadcast::Get()->BroadcastAllWaiting();
    ASSERT_EQ(listener.flags.size(), 2u);
    EXPECT_EQ(listener.flags[1], SLibraryMgr::kReloadSingleCues | SChanges::kChangedAny);
    EXPECT_EQ(library->GetCue(6)->GetName(), u"Again");
    EXPECT_EQ(library->GetCue(5)->GetName(), u"Renamed");
    EXPECT_TRUE(m_Mgr->GetPendingCueIds().empty());

    // The worker's own manager never raises a change.
    WorkerModeMgr worker;
    worker.RequestLoadUIObjects();
    worker.RequestLoadUIObject(5);
    SBroadcast::Get()->BroadcastAllWaiting();
    EXPECT_EQ(listener.flags.size(), 2u);
}

// ---------------------------------------------------------------------------------------------------------
// Cue record

TEST_F(LibraryMgrTest, CueRecordWritesBackAndKeepsItsValueOnFailure)
{
    m_Mgr->CreateUILibrary();
    SCueInfo cue;
    ASSERT_TRUE(m_Mgr->GetCueFromID(5, cue));
    EXPECT_FALSE(cue.IsFavorite());
    ASSERT_TRUE(cue.SetFavorite(true));
    ASSERT_TRUE(cue.SetUserNotes(u"it's \"good\""));
    ASSERT_TRUE(cue.SetLicenseCode(u"LIC-1"));
    EXPECT_TRUE(m_Mgr->GetUILibrary()->GetCue(5)->IsFavorite());
    SCueInfo stored;
    ASSERT_TRUE(m_Mgr->GetCueFromID(5, stored));
    EXPECT_TRUE(stored.IsFavorite());
    EXPECT_EQ(stored.GetUserNotes(), u"it's \"good\"");
    EXPECT_EQ(stored.GetLicenseCode(), u"LIC-1");

    // A database that refuses the change (opened read-only by a newer version, here: closed) leaves the
    // record as it was.
    SLibraryMgr::Destroy();
    EXPECT_FALSE(cue.SetFavorite(false));
    EXPECT_TRUE(cue.IsFavorite());
    EXPECT_FALSE(cue.SetUserNotes(u"lost"));
    EXPECT_EQ(cue.GetUserNotes(), u"it's \"good\"");
    EXPECT_FALSE(cue.SetLicenseCode(u"LIC-2"));
    EXPECT_EQ(cue.GetLicenseCode(), u"LIC-1");
}

TEST_F(LibraryMgrTest, CueLookupsAndRecordTexts)
{
    LibraryFile(Local()).Run("UPDATE Cues SET Type = 'music', PreviewURL = 'http://x/a.MP3', Lyrics = '', "
                             "Company = 'Co' WHERE CueID = 12");
    SCueInfo cue;
    ASSERT_TRUE(m_Mgr->GetCueFromID(12, cue));
    EXPECT_EQ(cue.GetType(), SCueInfo::kTypeUnknown);
    EXPECT_EQ(cue.GetPreviewURL(), u"http://x/a.MP3.mp3");
    EXPECT_EQ(cue.GetLyrics(), SCueInfo::kNoLyrics);
    EXPECT_EQ(cue.GetLibraryID(), 5);
    EXPECT_FLOAT_EQ(cue.GetTempoHigh(), static_cast<float>(m_Catalogue.cues[11].tempo));

    SCueInfo byName;
    ASSERT_TRUE(m_Mgr->GetCueFromCueName(SString::FromUTF8(m_Catalogue.cues[11].name), byName));
    EXPECT_EQ(byName.GetID(), 12);
    SCueInfo byFile;
    ASSERT_TRUE(m_Mgr->GetCueFromFileName(u"CUE12.KDS", byFile));
    EXPECT_EQ(byFile.GetID(), 12);
    SCueInfo none;
    EXPECT_FALSE(m_Mgr->GetCueFromID(-1, none));
    EXPECT_FALSE(m_Mgr->GetCueFromCueName(u"", none));
    EXPECT_FALSE(m_Mgr->GetCueFromFileName(u"nothing.kds", none));
    // A cue that does not exist is found as an empty record, whatever the record held before.
    none = byName;
    EXPECT_TRUE(m_Mgr->GetCueFromID(77777, none));
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetType(), SCueInfo::kTypeNotSet);
    none = byName;
    EXPECT_TRUE(m_Mgr->GetCueFromCueName(u"No such cue", none));
    EXPECT_FALSE(none.IsValid());

    std::vector<SCueInfo> cues;
    ASSERT_TRUE(m_Mgr->GetCuesFromLibraryID(3, cues));
    EXPECT_EQ(cues.size(), ModelCues([](const GeneratedCue& c) { return c.library == 3; }).size());
    ASSERT_TRUE(m_Mgr->GetCueFromLibraryID(3, 2, cue));
    EXPECT_EQ(cue.GetID(), 2);
    EXPECT_FALSE(m_Mgr->GetCueFromLibraryID(3, 3, cue));

    // The licence setter writes only the changed codes, in one transaction.
    SCueLicenseSetter setter;
    setter.Add(12, u"NEW");
    setter.Add(77777, u"X");
    ASSERT_EQ(setter.GetPending().size(), 1u);
    setter.Process();
    ASSERT_TRUE(m_Mgr->GetCueFromID(12, cue));
    EXPECT_EQ(cue.GetLicenseCode(), u"NEW");
    SCueLicenseSetter again;
    again.Add(12, u"NEW");
    EXPECT_TRUE(again.GetPending().empty());
}

// ---------------------------------------------------------------------------------------------------------
// Library and purchase records

TEST_F(LibraryMgrTest, LibraryRecordsCountLicenceAndOwnTheirCues)
{
    {
        LibraryFile local(Local());
        local.Run("UPDATE Libs SET LicAgreePurchase = 'P'");
        local.Set("Lic-L", "owner's licence");
        local.Set("LicLink-L", "https://example.org/l");
        local.Set("Lic-P", "buyer's licence");
        local.Run("INSERT INTO Purchase2 VALUES(NULL, 5, 'Library Five', 'LIB5', '', 99)");
    }
    const long id = 5;
    const std::set<long> cuesOfFive = ModelCues([&](const GeneratedCue& c) { return c.library == id; });
    SLibraryInfo library;
    ASSERT_TRUE(m_Mgr->GetLibraryFromID(id, library));
    std::vector<SCueInfo> cues;
    EXPECT_EQ(library.GetCues(cues), cuesOfFive.size());
    EXPECT_EQ(library.GetNumCues(), static_cast<long>(cuesOfFive.size()));
    EXPECT_EQ(library.GetNumCuesLocal(), 0);
    EXPECT_EQ(library.IsOnlineString(), u"No");
    EXPECT_EQ(library.GetLicenseAgreement(true), u"owner's licence");
    EXPECT_EQ(library.GetLicenseLink(true), u"https://example.org/l");
    EXPECT_EQ(library.GetLicenseAgreement(false), u"buyer's licence");

    // Some of its cues at hand, then all: the local count is fetched again only when asked to.
    LibraryFile(Local()).Run("UPDATE UserCueInfo SET LocationID = 5 WHERE CueID = ?", {*cuesOfFive.begin()});
    library.RecacheNumCuesLocal();
    EXPECT_EQ(library.GetNumCuesLocal(), 1);
    EXPECT_EQ(library.IsOnlineString(), u"Partial");
    EXPECT_FALSE(library.IsFullyInstalled());
    LibraryFile(Local()).Run("UPDATE UserCueInfo SET LocationID = 5 WHERE CueID IN (SELECT LinkCueID FROM Links WHERE "
                             "LinkLibID = ?)",
                             {id});
    EXPECT_EQ(library.IsOnlineString(), u"Partial");
    library.RecacheNumCuesLocal();
    EXPECT_EQ(library.IsOnlineString(), u"Yes");
    EXPECT_FALSE(library.IsFullyInstalled()); // not owned

    // Owning it goes to the database through the manager given; a record without an id changes nothing.
    EXPECT_TRUE(library.SetOwned(true, m_Mgr));
    EXPECT_TRUE(library.IsOwned());
    EXPECT_EQ(LibraryFile(Local()).Value("SELECT IsOwned FROM UserLibInfo WHERE LibID = ?", {id}), u"1");
    EXPECT_TRUE(library.IsFullyInstalled());
    SLibraryInfo none;
    EXPECT_FALSE(none.SetOwned(true));
    EXPECT_FALSE(none.IsOwned());

    // Offers take the licence of what they sell: the cue's, or the library's as it is owned.
    SPurchaseInfo cueOffer;
    ASSERT_TRUE(m_Mgr->GetCuePurchaseInfo(1, cueOffer));
    ASSERT_TRUE(cueOffer.IsCuePurchase());
    EXPECT_EQ(cueOffer.GetLicenseAgreement(), u"buyer's licence");
    SCueInfo cue5;
    ASSERT_TRUE(m_Mgr->GetCueFromID(*cuesOfFive.begin(), cue5));
    std::vector<SPurchaseInfo> offers;
    ASSERT_EQ(m_Mgr->GetAllPurchaseOptions(cue5, offers), 1u);
    ASSERT_TRUE(offers[0].IsLibraryPurchase());
    EXPECT_EQ(offers[0].GetLicenseAgreement(), u"owner's licence");
    ASSERT_TRUE(library.SetOwned(false));
    EXPECT_EQ(offers[0].GetLicenseAgreement(), u"buyer's licence");
}

TEST_F(LibraryMgrTest, TheSinglesLibraryStandsForCuesBoughtOneByOne)
{
    LibraryFile(Local()).Run("UPDATE UserCueInfo SET IsSingle = 1, LocationID = 5 WHERE CueID IN (7, 8)");
    SLibraryInfo singles;
    m_Mgr->GetSinglesLibrary(singles);
    EXPECT_TRUE(singles.IsOnlinePurchaseLibrary());
    EXPECT_EQ(singles.GetName(), u"Purchased Online");
    EXPECT_EQ(singles.GetDescription(), u"Single cues you bought in the online store.");
    EXPECT_EQ(singles.GetNumCues(), 2);
    EXPECT_EQ(singles.IsOnlineString(), u"Yes");
    std::vector<SCueInfo> cues;
    EXPECT_EQ(singles.GetCues(cues), 2u);
}

} // namespace
