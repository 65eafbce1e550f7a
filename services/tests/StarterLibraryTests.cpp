// The library that comes with the program (made at build time by tools/make_starter_library into
// build/bin/StarterLibrary), installed into a fresh user's folders as the program installs it on its first
// start, then searched and fitted as a user would.
#include "KiruVersions.h"
#include "LibraryDatabaseTestSupport.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SCueBlockingInfo.h"
#include "SDatabaseLock.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SLog.h"
#include "SStarterLibrary.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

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

    // A library is owned now: a second start installs nothing.
    EXPECT_FALSE(m_Mgr->InstallStarterLibrary(Folder(Shipped()), &result));
    EXPECT_EQ(m_Mgr->GetLibrariesOwned(owned), 1u);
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
        EXPECT_EQ(blocking->GetNumBlocks(), static_cast<uint32_t>(spec.blocks));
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
