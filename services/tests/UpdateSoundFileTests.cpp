// Installing cue audio from update records into the library's sound-file folders
// of the starter library (its catalogue in a fresh user's library database, a
// second sound folder beside the common one): WAV copied to every folder, Ogg
// Vorbis decoded into place, replacements only when asked, failures that keep
// what was there, the library learning of the cue and the album, and background
// installs deferred to the moves and library actions applied under the lock.
#include "FileAccessSupport.h"
#include "LibraryDatabaseTestSupport.h"
#include "REVOCryptoBase.h"
#include "SBackgroundUpdater.h"
#include "SBlockingMgr.h"
#include "SDownloadMonitor.h"
#include "SLibraryMgr.h"
#include "SLibraryUpdateDBRebuild.h"
#include "SLibraryUpdateOgg.h"
#include "SOggCodec.h"
#include "SStarterLibrary.h"
#include "SUpdateMgr.h"
#include "UpdateTestSupport.h"

#include "../../core/tests/OggTestAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using tf::test::ReadFileBytes;
using tf::test::Sha256Hex;
using tf::test::UpdateList;
using tf::test::WriteFileBytes;

class UpdateSoundFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseDataFolders(m_Home.path() / "common");
        m_Library = SLibraryMgr::Get();
        m_Library->SetVolumeList(std::make_shared<FakeVolumes>());
        const fs::path shipped = fs::path(TF_BINARY_DIR) / "bin" / SStarterLibrary::kFolderName;
        ASSERT_TRUE(SLibraryMgr::ProvideStarterCatalogue(Folder(shipped)));
        ASSERT_TRUE(m_Library->Initialize());
        fs::create_directories(MoreSound());
        ASSERT_TRUE(m_Library->AddSupportFolder(Folder(MoreSound()), true, false, nullptr));
        SUpdateMgr::Get()->SetMessageReporter(&m_Reports);
        m_Cue = SStarterLibrary::Cues().front();
    }
    void TearDown() override
    {
        SUpdateMgr::Destroy();
        SBackgroundUpdater::Destroy();
        SDownloadMonitor::Destroy();
        SBlockingMgr::Destroy();
        DestroyLibraryManager();
    }

    static SUpdateMgr* Mgr() { return SUpdateMgr::Get(); }
    fs::path Common() const { return m_Home.path() / "common" / "Sound Files"; }
    fs::path MoreSound() const { return m_Home.path() / "More Sound"; }
    // Where a pack's files wait: a work folder in the update packs.
    fs::path Drop() const
    {
        const fs::path drop = fs::path(SLocation::Get()->GetFolder(kFolderUpdatePacks).GetPath().ToUTF8()) / "Drop";
        fs::create_directories(drop);
        return drop;
    }
    std::string CueFile() const { return m_Cue.FileName(-1); }
    std::string CueFormat() const { return m_Cue.sampleRate == 48000.0 ? "48k" : "44k"; }

    // A sound-file record for a file in the drop folder; the record is Ready in the
    // open local store.
    SUpdateInfo Record(const std::string& type, const std::string& mode, const std::string& source,
                       const std::string& bytes, const std::string& attributes)
    {
        WriteFileBytes(Drop() / source, bytes);
        Mgr()->Close();
        const std::string text = UpdateList(
            {"<Update name=\"cue\"><File location=\"SoundFiles\" mode=\"" + mode + "\" type=\"" + type + "\">" +
             CueFile() + "</File><Source local=\"True\" sha256=\"" + Sha256Hex(bytes) + "\" " + attributes + ">" +
             source + "</Source><LocalPath>" + Drop().string() + "/</LocalPath></Update>"});
        REVOCryptoBase store;
        EXPECT_TRUE(
            store.ImportXMLString(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())));
        const SFileSpec spec = Mgr()->GetMasterUpdatesFile();
        EXPECT_TRUE(store.Save(&spec, false));
        bool opened = false;
        Mgr()->StartUpdateFile(opened);
        std::vector<SUpdateInfo> records;
        Mgr()->ReadXMLUpdates(records);
        EXPECT_EQ(records.size(), 1u);
        records.front().SetUpdateStatus(kUpdateStatusReady);
        return records.front();
    }
    std::string Attributes() const { return "UID=\"" + std::to_string(m_Cue.id) + "\" format=\"" + CueFormat() + "\""; }
    SCueInfo Cue() const
    {
        SCueInfo cue;
        EXPECT_TRUE(m_Library->GetCueFromID(m_Cue.id, cue));
        return cue;
    }
    bool AlbumOwned() const
    {
        SLibraryInfo library;
        return m_Library->GetLibraryFromID(SStarterLibrary::Library().id, library) && library.IsOwned();
    }

    tf::test::UpdateTestHome m_Home;
    tf::test::UpdateMessageRecorder m_Reports;
    SLibraryMgr* m_Library = nullptr;
    SStarterCue m_Cue;
};

TEST(UpdateSoundFileSpaceTest, OggNeedsRoomForWhatItDecodesTo)
{
    constexpr uint64_t kMB = 1000 * 1000;
    struct Case {
        eUpdateFileType type;
        eFormatType format;
        uint64_t needed;
    };
    for (const Case& c : {Case{kUpdateFileOGG, kFormat48k, 110 * kMB}, Case{kUpdateFileOGG, kFormat44k, 100 * kMB},
                          Case{kUpdateFileOGG, kFormat22k, 50 * kMB}, Case{kUpdateFileWAV, kFormat48k, 10 * kMB}})
        EXPECT_EQ(SUpdateMgr::SoundFileSpaceNeeded(c.type, c.format, 10 * kMB), c.needed) << c.type << c.format;
}

// A WAV goes to every sound folder under its cue's name; the library then knows
// where the cue is, and an album bought whole is owned.
TEST_F(UpdateSoundFileTest, WavGoesToEveryFolderAndTheLibraryLearnsOfIt)
{
    EXPECT_FALSE(Cue().HasLocation());
    EXPECT_FALSE(AlbumOwned());
    SUpdateInfo record =
        Record("WAV", "Replace", "bought.wav", "RIFF cue audio",
               Attributes() + " autoown=\"44k\" LibID=\"" + std::to_string(SStarterLibrary::Library().id) + "\"");
    EXPECT_EQ(Mgr()->ProcessUpdate(record), kUpdateResultDone);
    EXPECT_EQ(record.GetUpdateStatus(), kUpdateStatusSuccess);
    EXPECT_EQ(ReadFileBytes(Common() / CueFile()), "RIFF cue audio");
    EXPECT_EQ(ReadFileBytes(MoreSound() / CueFile()), "RIFF cue audio");
    // Copied to both, then the installed update's file goes.
    EXPECT_FALSE(fs::exists(Drop() / "bought.wav"));
    const SCueInfo cue = Cue();
    EXPECT_TRUE(cue.HasLocation());
    EXPECT_TRUE(cue.GetPath().Exists());
    EXPECT_TRUE(AlbumOwned());
}

// A plain file with a target in each sound folder is copied to both, then goes.
TEST_F(UpdateSoundFileTest, AFileWithTwoTargetsIsCopiedToBoth)
{
    WriteFileBytes(Common() / CueFile(), "old");
    WriteFileBytes(MoreSound() / CueFile(), "old");
    SUpdateInfo record = Record("BIN", "Update", "plain.bin", "new", "");
    EXPECT_EQ(Mgr()->ProcessUpdate(record), kUpdateResultDone);
    EXPECT_EQ(ReadFileBytes(Common() / CueFile()), "new");
    EXPECT_EQ(ReadFileBytes(MoreSound() / CueFile()), "new");
    EXPECT_FALSE(fs::exists(Drop() / "plain.bin"));
}

// An existing file is replaced only in mode Replace; a placement that fails keeps
// the old file and the source and fails the record.
TEST_F(UpdateSoundFileTest, OnlyReplaceReplacesAndAFailedMoveKeepsEverything)
{
    WriteFileBytes(Common() / CueFile(), "old");
    SUpdateInfo install = Record("WAV", "Install", "first.wav", "first", Attributes());
    EXPECT_EQ(Mgr()->ProcessUpdate(install), kUpdateResultDone);
    EXPECT_EQ(ReadFileBytes(Common() / CueFile()), "old");

    WriteFileBytes(MoreSound() / CueFile(), "old too");
    {
        tf::test::ScopedFilePermissionsApply permissions;
        ::chmod(MoreSound().c_str(), 0555);
        SUpdateInfo failing = Record("WAV", "Replace", "second.wav", "second", Attributes());
        EXPECT_EQ(Mgr()->ProcessUpdate(failing), kUpdateResultFailed);
        ::chmod(MoreSound().c_str(), 0755);
        EXPECT_EQ(failing.GetUpdateStatus(), kUpdateStatusFailed);
    }
    EXPECT_EQ(ReadFileBytes(MoreSound() / CueFile()), "old too");
    EXPECT_EQ(ReadFileBytes(Drop() / "second.wav"), "second");

    SUpdateInfo replace = Record("WAV", "Replace", "third.wav", "third", Attributes());
    EXPECT_EQ(Mgr()->ProcessUpdate(replace), kUpdateResultDone);
    EXPECT_EQ(ReadFileBytes(Common() / CueFile()), "third");
    EXPECT_EQ(ReadFileBytes(MoreSound() / CueFile()), "third");

    // A source that is gone is a failure, not an install.
    SUpdateInfo gone = Record("WAV", "Replace", "gone.wav", "gone", Attributes());
    fs::remove(Drop() / "gone.wav");
    EXPECT_EQ(Mgr()->ProcessUpdate(gone), kUpdateResultFailed);
}

// An Ogg Vorbis cue file is decoded into the library's form in place.
TEST_F(UpdateSoundFileTest, OggIsDecodedIntoPlace)
{
    const fs::path wav = Drop() / "tone.wav";
    tf::test::WriteWav(wav, tf::test::MakeTone(48000, 2, 24000));
    const fs::path ogg = Drop() / "tone.ogg";
    ASSERT_EQ(SOggCodec::OGG_Compress_Helper(SOggCodec::kOutputQualitySource,
                                             SFileSpec(SString::FromUTF8(wav.string())),
                                             SFileSpec(SString::FromUTF8(ogg.string())), nullptr),
              0);
    SUpdateInfo record = Record("OGG", "Install", "tone.ogg", ReadFileBytes(ogg), Attributes());
    EXPECT_EQ(Mgr()->ProcessUpdate(record), kUpdateResultDone);
    const fs::path placed = Common() / CueFile();
    ASSERT_TRUE(fs::exists(placed));
    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wavFormat.createReaderFor(juce::File(placed.string()).createInputStream().release(), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    EXPECT_NEAR(static_cast<double>(reader->lengthInSamples), 24000.0, 2048.0);
    // Neither the decoded copy nor anything else is left beside the source.
    EXPECT_FALSE(fs::exists(Drop() / (fs::path(CueFile()).stem().string() + "_.kds")));
    EXPECT_TRUE(Cue().HasLocation());
}

// In the background the file and the library change wait for the deferred moves,
// which run under the library database lock with the updater's own connection.
TEST_F(UpdateSoundFileTest, BackgroundInstallsWaitForTheDeferredMoves)
{
    ASSERT_TRUE(Mgr()->EnterBackgroundMode());
    SUpdateInfo record = Record("WAV", "Install", "later.wav", "later", Attributes());
    EXPECT_EQ(Mgr()->ProcessUpdate(record), kUpdateResultDone);
    EXPECT_FALSE(fs::exists(Common() / CueFile()));
    ASSERT_EQ(Mgr()->GetLibraryUpdates().size(), 1u);
    EXPECT_NE(dynamic_cast<const SLibraryUpdateOgg*>(Mgr()->GetLibraryUpdates().front().get()), nullptr);

    std::vector<SUpdateInfo> records;
    Mgr()->ReadXMLUpdates(records);
    ASSERT_EQ(records.size(), 2u);
    SUpdateInfo& moves = records.back();
    EXPECT_EQ(moves.GetAttributeString(SString(u"name")).ToUTF8(), "MoveFiles");
    EXPECT_EQ(moves.GetUpdateStatus(), kUpdateStatusReady);
    EXPECT_EQ(Mgr()->ProcessUpdate(moves), kUpdateResultDone);
    EXPECT_EQ(ReadFileBytes(Common() / CueFile()), "later");
    EXPECT_TRUE(Mgr()->GetLibraryUpdates().empty());
    EXPECT_TRUE(Cue().HasLocation());
    EXPECT_TRUE(SDatabaseLock::Get()->IsUnlocked());
    // The source waited for the moves and went with them.
    EXPECT_FALSE(fs::exists(Drop() / "later.wav"));

    // After a run: a rebuild is queued only for a record that succeeded and asked for it.
    record.SetAttributeString(SString(u"rebuilddb"), SString(u"True"));
    record.SetUpdateStatus(kUpdateStatusFailed);
    EXPECT_TRUE(Mgr()->PerformDBRebuild({record}));
    EXPECT_TRUE(Mgr()->GetLibraryUpdates().empty());
    record.SetUpdateStatus(kUpdateStatusSuccess);
    EXPECT_TRUE(Mgr()->PerformDBRebuild({record}));
    ASSERT_EQ(Mgr()->GetLibraryUpdates().size(), 1u);
    const auto* rebuild = dynamic_cast<const SLibraryUpdateDBRebuild*>(Mgr()->GetLibraryUpdates().front().get());
    ASSERT_NE(rebuild, nullptr);
    EXPECT_TRUE(rebuild->GetRebuildDB());
    EXPECT_FALSE(rebuild->GetReloadHitFiles());
    Mgr()->ExitBackgroundMode();
}

// The record of deferred moves outlives a fresh reading of the local store (the
// next run's): it stays Ready, its moves then place the file, and its removals
// reach only the program's folders.
TEST_F(UpdateSoundFileTest, DeferredMovesSurviveTheStoreBeingReadAgain)
{
    ASSERT_TRUE(Mgr()->EnterBackgroundMode());
    SUpdateInfo record = Record("WAV", "Install", "later.wav", "later", Attributes());
    EXPECT_EQ(Mgr()->ProcessUpdate(record), kUpdateResultDone);
    EXPECT_FALSE(fs::exists(Common() / CueFile()));
    // Deferred removals: one inside the program's folders, one outside them, which is refused.
    const fs::path outside = m_Home.path() / "Outside";
    fs::create_directories(outside);
    WriteFileBytes(outside / "canary.txt", "canary");
    WriteFileBytes(Drop() / "old.txt", "old");
    Mgr()->AddFileDeleteUpdate(SFileSpec(SString::FromUTF8((outside / "canary.txt").string())));
    Mgr()->AddFileDeleteUpdate(SFileSpec(SString::FromUTF8((Drop() / "old.txt").string())));
    ASSERT_TRUE(Mgr()->Save(nullptr, false));
    Mgr()->Close();

    std::vector<SUpdateInfo> records;
    ASSERT_TRUE(Mgr()->GetUpdates(records, true));
    SUpdateInfo* moves = nullptr;
    for (SUpdateInfo& candidate : records)
        if (candidate.GetAttributeString(SString(u"name")) == u"MoveFiles")
            moves = &candidate;
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(moves->GetUpdateStatus(), kUpdateStatusReady);
    EXPECT_EQ(Mgr()->ProcessUpdate(*moves), kUpdateResultDone);
    EXPECT_EQ(ReadFileBytes(Common() / CueFile()), "later");
    EXPECT_TRUE(Cue().HasLocation());
    EXPECT_FALSE(fs::exists(Drop() / "old.txt"));
    EXPECT_EQ(ReadFileBytes(outside / "canary.txt"), "canary");
    Mgr()->ExitBackgroundMode();
}

} // namespace
