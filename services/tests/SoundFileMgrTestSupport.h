// The sound-file manager's tests: a generated library (one library of four
// cues, cue 2 with two layers) whose cues 1 to 3 lie as WAV files in the
// sound-files folder, a block file giving cues 1 and 2 two blocks each (cue 3
// none), a message reporter that records instead of showing, and a listener
// that counts the manager's broadcasts and answers message 29.
#pragma once

#include <functional>

#include "CueCatalogueGenerator.h"
#include "LibraryBlockingTestSupport.h"
#include "LibraryDatabaseTestSupport.h"
#include "SAppInfo.h"
#include "SBlockingMgr.h"
#include "SBroadcast.h"
#include "SDatabaseLock.h"
#include "SFileChooserBase.h"
#include "SLanguageTypes.h"
#include "SLibraryMgr.h"
#include "SLocation.h"
#include "SMessageDialogBase.h"
#include "SProjectMessageListener.h"
#include "SSoundFile.h"
#include "SSoundFileMgr.h"
#include "SText.h"
#include "SUserPrefs.h"
#include "TestSupport.h"

#include "../../core/tests/OggTestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tf::test {

// A tone as library audio: a WAV file whose first four bytes say "KDSS".
inline void WriteLibraryTone(const std::filesystem::path& file, double seconds)
{
    // The tone is first written beside the target with the extension swapped, so Cue1.kds passes
    // through Cue1.wav. That sibling is removed afterwards, so a file already wanted under that
    // name would be lost.
    const std::filesystem::path wav = std::filesystem::path(file).replace_extension(".wav");
    WriteTone(wav, seconds);
    std::string bytes = ReadFileBytes(wav);
    std::filesystem::remove(wav);
    // Four bytes replace four bytes, so the length and every later offset of the WAV data stay as
    // they were.
    bytes.replace(0, 4, "KDSS");
    WriteFileBytes(file, bytes);
}

// Keeps "key|first|second" of every message instead of showing it.
class MessageLog : public SMessageDialogBase {
public:
    bool ShowMessage(const char* key, EErrType, const SString& a, const SString& b, const SString&) override
    {
        // Empty texts still leave their separators, so a message without texts reads "KEY||". The
        // error type and the third text are dropped.
        keys.push_back(std::string(key) + "|" + a.ToUTF8() + "|" + b.ToUTF8());
        return true;
    }
    bool ShowMessageOnce(const char* key, EErrorBitFlag flag, const SString& a, const SString& b) override
    {
        // The flag goes in as a number, as in "PREVIEW_OPEN_FAILURE|||once 9". Nothing is
        // suppressed here: a repeated message is recorded again, so tests can count how often the
        // manager asked.
        keys.push_back(std::string(key) + "|" + a.ToUTF8() + "|" + b.ToUTF8() + "|once " + std::to_string(flag));
        return true;
    }
    long ConvertErrorCode(long code) override { return code; }

    std::vector<std::string> keys;
};

// Counts the manager's messages; files in `used` are answered as used.
class FileMessages : public SProjectMessageListener {
public:
    // These are plain pointers without ownership. An entry in closed can outlive its file, so
    // compare it by address and do not dereference it.
    std::vector<SSoundFile*> imported, closed, asked;
    int clearUndos = 0;
    std::set<const SSoundFile*> used;

protected:
    bool OnFileImported(SSoundFile* file) override
    {
        imported.push_back(file);
        return true;
    }
    bool OnFileClosed(SSoundFile* file) override
    {
        closed.push_back(file);
        return true;
    }
    bool OnIsSoundFileUsed(SProjectController*, SSoundFile* file, uint32_t* answer) override
    {
        // Recorded before the lookup, so a question about an unclaimed file counts too; tests use
        // the size to prove that a forced close asked nobody.
        asked.push_back(file);
        // Only bit 0 is added, and an unclaimed file leaves the value untouched, so a yes already
        // given by another listener survives.
        if (used.count(file))
            *answer |= 1;
        return true;
    }
    bool OnClearDocumentUndos(SProjectController*) override
    {
        ++clearUndos;
        return true;
    }
};

// Answers a file question with the prepared path (a several-file question with
// the prepared list; cancelled when it is empty) and records the titles.
class ScriptedChooser : public SFileChooserBase {
public:
    SFileSpec ChooseFile(void*, const SString& title) override
    {
        titles.push_back(title.ToUTF8());
        return answer;
    }
    // Questions that are not scripted return an empty path or false and record no title.
    SFileSpec ChooseFolder(void*, const SString&, const SFileSpec&, bool, bool) override { return {}; }
    SFileSpec ChooseTNRProject(void*) override { return {}; }
    SFileSpec ChooseMovieFile(void*) override { return {}; }
    SFileSpec ChooseAudioFile(void*, const SString&) override { return {}; }
    bool ChooseMultipleAudioFiles(void*, std::vector<SFileSpec>& files, const SString& title) override
    {
        // Runs before the list is copied, so the callback can still change answers or the
        // manager's state while the question is open. The test guards against calling an empty
        // std::function, which would throw.
        if (onAsk)
            onAsk();
        titles.push_back(title.ToUTF8());
        // The caller's list is replaced even on a cancel, which leaves it empty.
        files = answers;
        return !files.empty();
    }
    bool ChooseUpdatePacks(void*, std::vector<SFileSpec>&) override { return false; }
    SFileSpec ChooseEnablerFile(void*) override { return {}; }
    SFileSpec ChoosePartwellFile(void*) override { return {}; }
    SFileSpec ChooseTextFile(void*) override { return {}; }
    SFileSpec DesignateFile(void*, const SString&, uint32_t, const SString&) override { return {}; }
    SFileSpec DesignateMovieFile(void*, const SString&, const SString&) override { return {}; }
    SFileSpec DesignateAudioFile(void*, const SString&) override { return {}; }
    SFileSpec DesignateTNRProject(void*, const SString&, const SString&) override { return {}; }
    SFileSpec DesignateBlockingFile(void*, const SString&, const SString&) override { return {}; }
    SFileSpec DesignatePartwellFile(void*, const SString&, const SString&) override { return {}; }
    SFileSpec DesignateWaveFile(void*, const SString&, const SString&) override { return {}; }
    SFileSpec DesignateAIFFFile(void*, const SString&, const SString&) override { return {}; }
    SFileSpec DesignateXMLFile(void*, const SString&, const SString&) override { return {}; }

    SFileSpec answer;
    std::vector<SFileSpec> answers;
    std::function<void()> onAsk; // runs as the chooser opens
    std::vector<std::string> titles;
};

class SoundFileMgrFixture : public ::testing::Test {
protected:
    // The blocks in the block file below add up to this length (2.0 + 2.0 = 4.0), so change both
    // together.
    static constexpr double kCueSeconds = 4.0;

    void SetUp() override
    {
        SBroadcast::Get();
        // A failed ASSERT leaves SetUp at once; GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(SText::Get()->OpenApplicationStringDatabase(kLanguageEnglish, SString(u"TenorfieldPro")));
        SUserPrefs::Get()->SetPath(SString(u"SOFTWARE\\Orvalon Software\\Tenorfield6.1"));
        m_Common = m_Home.path() / "common";
        UseDataFolders(m_Common);
        SLocation::Get()->SetFolder(kFolderPreviews, Folder(m_Common / "Previews"));
        SLocation::Get()->SetFolder(kFolderHitFiles, Folder(m_Common / "Hit Files"));
        for (const char* sub : {"Previews", "Hit Files", "Sound Files", "Encoding", "Libraries"})
            std::filesystem::create_directories(m_Common / sub);
        {
            // The inner scope destroys this library object before SLibraryMgr initializes on the
            // same data folder.
            LibraryFile local(m_Common / "Libraries" / "Local.ovdb");
            ASSERT_TRUE(WriteCatalogue(local.DB(), GenerateCatalogue(4, 1)));
            // Sets the flag on cue 2 and clears it on all the others, whatever the generator
            // wrote.
            local.Run("UPDATE Cues SET IsMLM = CASE CueID WHEN 2 THEN 1 ELSE 0 END");
            // The rows name .kds files, while the layers on disk are the .wav files written below.
            // Opening cue 2 therefore also tests that a layer is found under the other extension.
            local.Run("INSERT INTO Files(CueID, CDPath, Filename, FilenameLower, LayerName, OrderNum, Rate) VALUES(2, "
                      "'Disc', 'Cue2_Bass.kds', 'cue2_bass.kds', 'Bass', 1, 48), (2, 'Disc', 'Cue2_Drums.kds', "
                      "'cue2_drums.kds', 'Drums', 2, 48)");
            // This name ties the library to the block file written into the Encoding folder below;
            // the two must match.
            local.Run("UPDATE Libs SET BlockingFilename = 'lib1.pwx' WHERE LibID = 1");
            local.Run("INSERT OR REPLACE INTO UserLibInfo(LibID, IsOwned) VALUES(1, 1)");
            // Cue 4 gets neither a file nor a path, which makes it the cue that exists in the
            // library but cannot be opened.
            for (long cue : {1L, 2L, 3L}) {
                // Cue 1 is library audio (".kds"), the others plain WAV files.
                const std::filesystem::path file =
                    SoundFiles() / ("Cue" + std::to_string(cue) + (cue == 1 ? ".kds" : ".wav"));
                if (cue == 1)
                    WriteLibraryTone(file, kCueSeconds);
                else
                    WriteTone(file, kCueSeconds);
                // The full path is bound as a parameter, so quotes or spaces in the folder name
                // cannot break the statement.
                local.Run("INSERT OR REPLACE INTO UserCueInfo(CueID, IsFavorite, UserNotes, IsOwned, IsSingle, "
                          "LocationID, Path) VALUES(?, 0, '', 1, 0, 1, ?)",
                          {cue, file.string()});
            }
            WriteTone(SoundFiles() / "Cue2_Bass.wav", kCueSeconds);
            WriteTone(SoundFiles() / "Cue2_Drums.wav", kCueSeconds);
        }
        // Each UID has to equal a CueID. The second block of cues 1 and 2 starts at 2.0, where the
        // first ends. Cue 3 has a Blocking entry without blocks, and cue 4 has no entry.
        WriteText(m_Common / "Encoding" / "lib1.pwx", R"(<Libraries><Library name="Library 1">
  <Cue UID="1" name="Adagio"><Blocking v="2" bpm="60" beatsperbar="4">
    <B n="Intro" SD="0.0000000000" LD="2.0000000000"/><B n="Outro" SD="2.0000000000" LD="2.0000000000"/></Blocking></Cue>
  <Cue UID="2" name="Layered"><Blocking v="2" bpm="120" beatsperbar="4">
    <B n="A" SD="0.0000000000" LD="2.0000000000"/><B n="B" SD="2.0000000000" LD="2.0000000000"/></Blocking></Cue>
  <Cue UID="3" name="Blockless"><Blocking v="2"/></Cue>
</Library></Libraries>)");
        // Comes after the database and block file are complete, since the library is read from
        // those folders.
        ASSERT_TRUE(SLibraryMgr::Get()->Initialize());
        m_Mgr = SSoundFileMgr::Get();
        // The manager gets the address of a fixture member, so it must be destroyed before the
        // fixture is; TearDown sees to that.
        m_Mgr->SetMessageReporter(&m_Messages);
    }

    void TearDown() override
    {
        // The sound-file manager goes first, while the blocking, library and broadcast singletons
        // it works with still exist.
        SSoundFileMgr::Destroy();
        SBlockingMgr::Destroy();
        SLibraryMgr::Destroy();
        SDatabaseLock::Destroy();
        SBroadcast::Destroy();
        SUserPrefs::Destroy();
        SLocation::Destroy();
        SText::Destroy();
        // SAppInfo is not destroyed here, so a type set by one test would otherwise carry over
        // into the next.
        SAppInfo::Get()->SetAppType(kAppTypeNone);
    }

    std::filesystem::path SoundFiles() const { return m_Common / "Sound Files"; }
    static SFileSpec File(const std::filesystem::path& path) { return SFileSpec(SString::FromUTF8(path.string())); }
    // A null file gives an empty string, so a failed open shows as a path mismatch instead of a
    // crash.
    static std::string Path(const SSoundFile* file) { return file ? file->GetFile().GetPath().ToUTF8() : ""; }

    // Delivers the queued messages (the application's tick).
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }

    // Declared first and so destroyed last among these members; the whole data folder lies below
    // its path.
    ScopedHome m_Home;
    std::filesystem::path m_Common;
    // Not owned: null until SetUp gets past the library, and dangling once TearDown has destroyed
    // the singleton.
    SSoundFileMgr* m_Mgr = nullptr;
    MessageLog m_Messages;
};

} // namespace tf::test
