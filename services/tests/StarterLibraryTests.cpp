// The library that comes with the program (made at build time by tools/make_starter_library into
// build/bin/StarterLibrary), installed into a fresh user's folders as the program installs it on its first
// start, then searched and fitted as a user would.
#include "../../tools/StarterLibraryWriter.h"

#include "KiruVersions.h"
#include "LibraryDatabaseTestSupport.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SCueBlockingInfo.h"
#include "SDatabaseLock.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLog.h"
#include "SSQLDatabase.h"
#include "SStarterLibrary.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <thread>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

const SCueIdList kStarterAllScopes = {kScopeOwned, kScopeStore, kScopeProductionMusic, kScopeOtherMusic, kScopeSoundFx};

class StarterLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        m_Common = m_Dir / "common";
        UseDataFolders(m_Common);
        m_Mgr = SLibraryMgr::Get();
        m_Mgr->SetVolumeList(std::make_shared<FakeVolumes>());
        ASSERT_TRUE(fs::is_directory(Shipped())) << "the build makes " << Shipped();
        // A new user's folders: the start-up brings the starter catalogue in (once) before the database opens.
        ASSERT_TRUE(SLibraryMgr::ProvideStarterCatalogue(Folder(Shipped())));
        EXPECT_FALSE(SLibraryMgr::ProvideStarterCatalogue(Folder(Shipped())));
        ASSERT_TRUE(m_Mgr->Initialize());
    }
    void TearDown() override
    {
        SBlockingMgr::Destroy();
        SUserPrefs::Get()->Purge();
        SUserPrefs::Destroy();
        DestroyLibraryManager();
        SLog::Destroy();
    }

    static fs::path Shipped() { return fs::path(TF_BINARY_DIR) / "bin" / SStarterLibrary::kFolderName; }

    std::vector<std::string> Names(const SCueIdList& ids) const
    {
        std::vector<std::string> names;
        for (const long id : ids) {
            SCueInfo cue;
            if (m_Mgr->GetCueFromID(id, cue))
                names.push_back(cue.GetName().ToUTF8());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> Expected(const std::function<bool(const SStarterCue&)>& wanted)
    {
        std::vector<std::string> names;
        for (const SStarterCue& cue : SStarterLibrary::Cues())
            if (wanted(cue))
                names.push_back(cue.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    fs::path m_Common;
    SLibraryMgr* m_Mgr = nullptr;
};

} // namespace

TEST_F(StarterLibraryTest, InstalledOnceIntoAFreshUsersFoldersWithEveryCueAtHand)
{
    SResult result;
    ASSERT_TRUE(m_Mgr->InstallStarterLibrary(Folder(Shipped()), &result)) << result.GetCode();
    std::vector<SLibraryInfo> owned;
    ASSERT_EQ(m_Mgr->GetLibrariesOwned(owned), 1u);
    EXPECT_EQ(owned[0].GetName().ToUTF8(), SStarterLibrary::Library().name);
    EXPECT_TRUE(fs::exists(m_Common / "Encoding" / "TFStarter.pwx"));

    std::vector<SCueInfo> cues;
    ASSERT_TRUE(m_Mgr->GetCuesFromLibraryID(SStarterLibrary::Library().id, cues));
    ASSERT_EQ(cues.size(), SStarterLibrary::Cues().size());
    for (SCueInfo& cue : cues) {
        SCOPED_TRACE(cue.GetName().ToUTF8());
        ASSERT_TRUE(cue.HasLocation());
        EXPECT_TRUE(cue.GetPath().Exists());
        std::vector<SFileSpec> layers;
        m_Mgr->GetLayerPaths(cue, layers);
        for (const SFileSpec& layer : layers)
            EXPECT_TRUE(layer.Exists()) << layer.GetPath().ToUTF8();
    }

    // The library worker finds each cue again by the name of its main file (never by a layer's), as it does
    // at every start: else it would record the cues at no location.
    for (const SStarterCue& spec : SStarterLibrary::Cues()) {
        long found = 0;
        ASSERT_EQ(m_Mgr->GetDatabase().QueryCueIdByFileName(found, SString::FromUTF8(spec.FileName(-1))), 0);
        EXPECT_EQ(found, spec.id) << spec.name;
        if (spec.multiLayer) {
            ASSERT_EQ(m_Mgr->GetDatabase().QueryCueIdByFileName(found, SString::FromUTF8(spec.FileName(0))), 0);
            EXPECT_EQ(found, 0) << spec.name;
        }
    }

    // A library is owned now: a second start installs nothing.
    EXPECT_FALSE(m_Mgr->InstallStarterLibrary(Folder(Shipped()), &result));
    EXPECT_EQ(m_Mgr->GetLibrariesOwned(owned), 1u);
}

// The install adds the library only once the library worker has stopped: the worker's writes and the install's
// (on the interface thread) never meet, so the interface never waits in the database's busy handler for them.
// The worker is held at the first file it lists; the install must not go on meanwhile.
TEST_F(StarterLibraryTest, TheInstallWaitsForNoWorkerWrites)
{
    fs::create_directories(m_Common / "Sound Files");
    WriteFileBytes(m_Common / "Sound Files" / "Listed.wav", "not a cue");
    const fs::path block = m_Common / "Encoding" / "TFStarter.pwx";
    std::atomic<bool> held{false}, installSeenDuringPass{false};
    SLibraryMgr::SetWorkerFileHook([&](const SFileSpec&) {
        if (held.exchange(true))
            return;
        // Held until the install has added the library (its block file comes then) or a generous while.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until && !fs::exists(block))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        installSeenDuringPass = fs::exists(block);
    });
    m_Mgr->StartLibMgrThread();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!held && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_TRUE(held) << "the worker listed nothing";

    SResult result;
    EXPECT_TRUE(m_Mgr->InstallStarterLibrary(Folder(Shipped()), &result)) << result.GetCode();
    EXPECT_FALSE(installSeenDuringPass) << "the library was added while the worker ran";
    EXPECT_TRUE(m_Mgr->IsLibMgrThreadRunning()) << "the worker lists the folders anew after the install";
    m_Mgr->StopLibMgrThread();
    SLibraryMgr::SetWorkerFileHook({});
}

TEST_F(StarterLibraryTest, SearchFindsItsCuesByCategoryTextAndTempo)
{
    ASSERT_TRUE(m_Mgr->InstallStarterLibrary(Folder(Shipped()), nullptr));
    SCueIdList hits;
    ASSERT_TRUE(m_Mgr->GetCues(hits, kStarterAllScopes, kQueryNone, 0, kQueryNone, 0));
    EXPECT_EQ(hits.size(), SStarterLibrary::Cues().size());

    struct Category {
        eQueryCueType type;
        const char16_t* value;
        std::function<bool(const SStarterCue&)> wanted;
    };
    const Category categories[] = {
        {kQueryInstrument, u"Strings", [](const SStarterCue& c) { return std::string(c.instrument) == "Strings"; }},
        {kQueryStyle, u"Cinematic", [](const SStarterCue& c) { return std::string(c.style) == "Cinematic"; }},
        {kQueryKeyword, u"Calm", [](const SStarterCue& c) { return std::string(c.keyword) == "Calm"; }},
    };
    for (const Category& category : categories) {
        const long id = m_Mgr->GetIdForSearchName(SString(category.value), category.type);
        ASSERT_GT(id, 0) << SString(category.value).ToUTF8();
        ASSERT_TRUE(m_Mgr->GetCues(hits, kStarterAllScopes, category.type, id, kQueryNone, 0));
        EXPECT_EQ(Names(hits), Expected(category.wanted)) << SString(category.value).ToUTF8();
    }

    // Each tempo bucket finds exactly the cues whose tempo lies in it.
    std::map<long, int> buckets;
    for (const SStarterCue& cue : SStarterLibrary::Cues())
        ++buckets[SLibraryMgr::TempoBucket(cue.tempo)];
    EXPECT_GE(buckets.size(), 6u);
    for (const auto& [bucket, count] : buckets) {
        ASSERT_TRUE(m_Mgr->GetCues(hits, kStarterAllScopes, kQueryTempo, bucket, kQueryNone, 0));
        EXPECT_EQ(Names(hits),
                  Expected([b = bucket](const SStarterCue& c) { return SLibraryMgr::TempoBucket(c.tempo) == b; }));
    }

    ASSERT_TRUE(m_Mgr->GetCuesFromString(hits, SString(u"harbour"), kStarterAllScopes));
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Harbour at Dawn"}));
    ASSERT_TRUE(m_Mgr->GetCuesFromString(hits, SString(u"rooftop"), kStarterAllScopes));
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"Rooftop Chase"}));
}

TEST_F(StarterLibraryTest, EveryCueFitsFifteenThirtyAndSixtySecondsAndMatchesItsAudio)
{
    ASSERT_TRUE(m_Mgr->InstallStarterLibrary(Folder(Shipped()), nullptr));
    juce::WavAudioFormat wav;
    for (const SStarterCue& spec : SStarterLibrary::Cues()) {
        SCOPED_TRACE(spec.name);
        SCueInfo cue;
        ASSERT_TRUE(m_Mgr->GetCueFromID(spec.id, cue));
        SCueBlockingInfo* blocking = SBlockingMgr::Get()->LoadBlockingFile(cue);
        ASSERT_NE(blocking, nullptr);
        EXPECT_EQ(blocking->GetNumBlocks(), static_cast<uint32_t>(spec.BlockCount()));
        EXPECT_NEAR(blocking->GetLength().GetDoubleValue(), spec.Length(), 1e-3);
        EXPECT_GE(spec.Length(), 10.0);
        EXPECT_LE(spec.Length(), 60.0);

        // The audio: a library file ("KDSS" in place of "RIFF") at the cue's rate, as long as its blocks.
        juce::MemoryBlock bytes;
        ASSERT_TRUE(juce::File(cue.GetPath().GetPath().ToUTF8()).loadFileAsData(bytes));
        ASSERT_GT(bytes.getSize(), 44u);
        EXPECT_EQ(std::string(static_cast<const char*>(bytes.getData()), 4), "KDSS");
        std::memcpy(bytes.getData(), "RIFF", 4);
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(new juce::MemoryInputStream(bytes, false), true));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->sampleRate, spec.sampleRate);
        const double seconds = static_cast<double>(reader->lengthInSamples) / reader->sampleRate;
        EXPECT_TRUE(SBlockingMgr::Get()->VerifyBlocking(STime(seconds), *blocking));

        // A fit as the timeline asks for one: versions within half a second of the length.
        for (const double wanted : {15.0, 30.0, 60.0}) {
            KiruVersions versions;
            ASSERT_GT(versions.GetVersions(blocking, STime(wanted), STime(0.0)), 0) << wanted << " s";
            for (int32_t v = 0; v < versions.GetNumVersions(); ++v) {
                const double got = versions.VersionLength(v).GetDoubleValue();
                EXPECT_GT(got, wanted - 0.5) << wanted << " s, version " << v;
                EXPECT_LE(got, wanted + 0.5 + 1e-5) << wanted << " s, version " << v;
            }
        }
    }
}

TEST_F(StarterLibraryTest, MoreLikeThisFindsEachCueWithTheCuesThatShareMoreThanFiveWords)
{
    ASSERT_TRUE(m_Mgr->InstallStarterLibrary(Folder(Shipped()), nullptr));
    const auto wordsOf = [](const SStarterCue& cue) {
        std::set<std::string> words{cue.instrument, cue.style, cue.keyword};
        words.insert(cue.words.begin(), cue.words.end());
        return words;
    };
    for (const SStarterCue& cue : SStarterLibrary::Cues()) {
        SCOPED_TRACE(cue.name);
        // Most shared words first, then by name: the cue itself heads its list.
        std::vector<std::pair<int, std::string>> alike;
        for (const SStarterCue& other : SStarterLibrary::Cues()) {
            std::vector<std::string> shared;
            const std::set<std::string> mine = wordsOf(cue), theirs = wordsOf(other);
            std::set_intersection(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(shared));
            if (shared.size() > 5)
                alike.emplace_back(-static_cast<int>(shared.size()), other.name);
        }
        std::sort(alike.begin(), alike.end());
        std::vector<std::string> expected;
        for (const auto& entry : alike)
            expected.push_back(entry.second);
        ASSERT_GE(expected.size(), 2u) << "a cue and at least one like it";
        EXPECT_EQ(expected.front(), cue.name);

        SCueIdList ids;
        ASSERT_TRUE(m_Mgr->GetCuesLikeCue(ids, kStarterAllScopes, cue.id));
        std::vector<std::string> names;
        for (const long id : ids) {
            SCueInfo found;
            ASSERT_TRUE(m_Mgr->GetCueFromID(id, found));
            names.push_back(found.GetName().ToUTF8());
        }
        EXPECT_EQ(names, expected);
    }
    // What a user would expect of the calm piano cue: the other calm, ambient one.
    SCueIdList ids;
    ASSERT_TRUE(m_Mgr->GetCuesLikeCue(ids, kStarterAllScopes, 9001001));
    EXPECT_EQ(ids, (SCueIdList{9001001, 9001002}));
}

namespace {

// A user who installed the starter library of an earlier form (other blocks, so other audio and block file,
// and a catalogue of an earlier date without the words of moods and uses) and starts the program again.
class StarterRenewalTest : public StarterLibraryTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        m_Common = m_Dir / "common";
        m_Old = m_Dir / "old";
        SStarterLibrary earlier = SStarterLibrary::Library();
        earlier.catalogueDate = "2026-01-01";
        std::vector<tf::starter::LibraryCue> cues;
        for (SStarterCue cue : SStarterLibrary::Cues()) {
            cue.themes += 1;
            cue.words.clear();
            cues.push_back({cue, nullptr});
        }
        ASSERT_TRUE(tf::starter::WriteLibraryFolder(m_Old, earlier, cues));
        Start(m_Old);
        ASSERT_TRUE(m_Mgr->InstallOrRenewStarterLibrary(Folder(m_Old), nullptr));
    }
    // A start of the program with the starter library of the folder: the catalogue before the database opens,
    // the library once it is open.
    void Start(const fs::path& shipped)
    {
        UseDataFolders(m_Common);
        m_Mgr = SLibraryMgr::Get();
        m_Mgr->SetVolumeList(std::make_shared<FakeVolumes>());
        m_Provided = SLibraryMgr::ProvideStarterCatalogue(Folder(shipped));
        ASSERT_TRUE(m_Mgr->Initialize());
    }
    void Restart(const fs::path& shipped)
    {
        SBlockingMgr::Destroy();
        DestroyLibraryManager();
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        Start(shipped);
    }
    // The user's database as another program sees it (its own connection).
    long OnDatabase(const std::function<long(const SSQLDatabase&)>& work) const
    {
        SSQLDatabase db;
        if (db.Open(SFileSpec(SString::FromUTF8((m_Common / "Libraries" / "Local.ovdb").string()))) != 0)
            return -1;
        const long result = work(db);
        db.Close();
        return result;
    }
    long CuesWithoutLocation() const
    {
        return OnDatabase([](const SSQLDatabase& db) {
            return static_cast<long>(db.QueryRowCount("SELECT COUNT(*) FROM UserCueInfo WHERE LocationID IS NULL OR "
                                                      "LocationID NOT IN (SELECT LocationID FROM Locations)",
                                                      {}));
        });
    }

    fs::path m_Old;
    bool m_Provided = false;
};

} // namespace

TEST_F(StarterRenewalTest, AnEarlierStarterLibraryIsReplacedAtStartKeepingIdsFavouritesNotesAndLocations)
{
    const long lantern = 9001003;
    ASSERT_TRUE(m_Mgr->SetFavorite(lantern, true));
    ASSERT_TRUE(m_Mgr->SetUserNotes(lantern, SString(u"for the trailer")));
    EXPECT_EQ(CuesWithoutLocation(), 0);
    // A database of a start that recorded no location for the files (their audio is at hand).
    ASSERT_EQ(
        OnDatabase([](const SSQLDatabase& db) { return db.ExecuteCallback("UPDATE UserCueInfo SET LocationID = 0;"); }),
        0);

    Restart(Shipped());
    EXPECT_TRUE(m_Provided) << "the newer catalogue takes the earlier one's place";
    SResult result;
    EXPECT_TRUE(m_Mgr->InstallOrRenewStarterLibrary(Folder(Shipped()), &result)) << result.GetCode();
    EXPECT_EQ(result.GetCode(), 0);
    EXPECT_EQ(CuesWithoutLocation(), 0);
    const fs::path blockFile = m_Common / "Encoding" / "TFStarter.pwx";
    EXPECT_EQ(ReadFileBytes(blockFile), ReadFileBytes(Shipped() / "Library Enablers" / "TFStarter.pwx"));

    juce::WavAudioFormat wav;
    for (const SStarterCue& spec : SStarterLibrary::Cues()) {
        SCOPED_TRACE(spec.name);
        SCueInfo cue;
        ASSERT_TRUE(m_Mgr->GetCueFromID(spec.id, cue));
        EXPECT_EQ(cue.GetName().ToUTF8(), spec.name);
        ASSERT_TRUE(cue.HasLocation());
        ASSERT_TRUE(cue.GetPath().Exists());
        EXPECT_EQ(cue.IsFavorite(), spec.id == lantern);
        EXPECT_EQ(cue.GetUserNotes().ToUTF8(), spec.id == lantern ? "for the trailer" : "");
        // The new blocks, over the new audio.
        SCueBlockingInfo* blocking = SBlockingMgr::Get()->LoadBlockingFile(cue);
        ASSERT_NE(blocking, nullptr);
        EXPECT_EQ(blocking->GetNumBlocks(), static_cast<uint32_t>(spec.BlockCount()));
        juce::MemoryBlock bytes;
        ASSERT_TRUE(juce::File(cue.GetPath().GetPath().ToUTF8()).loadFileAsData(bytes));
        ASSERT_GT(bytes.getSize(), 44u);
        std::memcpy(bytes.getData(), "RIFF", 4);
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(new juce::MemoryInputStream(bytes, false), true));
        ASSERT_NE(reader, nullptr);
        EXPECT_NEAR(static_cast<double>(reader->lengthInSamples) / reader->sampleRate, spec.Length(), 1e-3);
    }
    // The new catalogue's words.
    SCueIdList alike;
    ASSERT_TRUE(m_Mgr->GetCuesLikeCue(alike, kStarterAllScopes, lantern));
    EXPECT_GE(alike.size(), 2u);

    // The next start finds nothing to renew.
    Restart(Shipped());
    EXPECT_FALSE(m_Provided);
    EXPECT_FALSE(m_Mgr->InstallOrRenewStarterLibrary(Folder(Shipped()), nullptr));
    EXPECT_EQ(CuesWithoutLocation(), 0);
}
