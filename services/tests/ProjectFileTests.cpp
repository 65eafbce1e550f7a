/*
 * Runs projects through real files in a temporary folder: saved, embedded into audio, reopened,
 * refused, interrupted and moved. Most round trips build a project, print its tree to text, write
 * it, open the result in a second project and compare the two prints. A project holds its file
 * until it is reset or destroyed, so the writer usually lives in an inner block that ends before
 * the reader opens. The sound file manager and the XML framework are shared by the whole process,
 * and the fixture clears them after each test. Two tests fork a child process, to check the hold
 * on a file across processes and to kill a save midway.
 */
#include "AudioTestFiles.h"
#include "BroadcastTestSupport.h"
#include "FileAccessSupport.h"
#include "REVODatabase.h"
#include "SDataBlock.h"
#include "SElementMarker.h"
#include "SElementMixLegacy.h"
#include "SEmbedProjectData.h"
#include "SErrorCodes.h"
#include "SExternalSourceInfo.h"
#include "SMixTrack.h"
#include "SParamTrack.h"
#include "SProjectData.h"
#include "SProjectSaveType.h"
#include "SProjectTreePrinter.h"
#include "SResult.h"
#include "SSeqElementBlock.h"
#include "SSeqElementFile.h"
#include "SSeqTrack.h"
#include "SSoundFile.h"
#include "SSoundFileFlags.h"
#include "SSoundFileMgr.h"
#include "SStretchSettings.h"
#include "SXMLTextWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace tf::test;

namespace {

// Two projects count as identical when these texts are equal, so a property takes part in the
// comparison only if the printer writes it out.
std::string Print(const SProjectData& project)
{
    return SProjectTreePrinter::PrintProject(project);
}

class ProjectFileTest : public BroadcastTest {
protected:
    // A fatal failure in here makes gtest skip the test body but still run TearDown.
    void SetUp() override
    {
        BroadcastTest::SetUp();
        ASSERT_TRUE(REVODatabase::InitializeXMLFramework());
    }
    // Sound files go first, while the XML framework and the base fixture are still up; the rest is
    // undone in the reverse order of SetUp. Without the Destroy, files opened by one test would
    // still be known to the manager in the next.
    void TearDown() override
    {
        SSoundFileMgr::Destroy();
        REVODatabase::TerminateXMLFramework();
        BroadcastTest::TearDown();
    }

    // The name may include a folder, as in "before/work.seq", since it is joined to the temporary
    // folder as a path.
    SFileSpec Spec(const std::string& name) const
    {
        return SFileSpec(SString::FromUTF8((m_Dir.path() / name).string()));
    }
    // Gives the same place as Spec, but as a plain string for reading bytes and for
    // std::filesystem.
    std::string Path(const std::string& name) const { return (m_Dir.path() / name).string(); }

    // A sound file of the project (usage 1): a 60 s tone written here.
    SSoundFile* OpenTone(const std::string& name, double seconds)
    {
        // The length follows the seconds argument: 60.0 gives 480000 samples at 8000 a second, 3.0
        // gives 24000.
        writeAudioFile(m_Dir.path() / name, makeSine(static_cast<uint64_t>(seconds * 8000), 8000, 440.0, 0.3), "wav");
        SSoundFile* file = nullptr;
        const short opened = SSoundFileMgr::Get()->OpenFile(nullptr, Spec(name), &file, SSoundFileMgr::kLayersOptional,
                                                            SSoundFileFlags(1), SStretchSettings());
        // gtest's ASSERT macros work only in functions that return void, so a failure is merely
        // recorded here and the callers test the returned pointer for null.
        EXPECT_EQ(opened, 0);
        return file;
    }

    // A project with file, block and marker elements, volume points, a mood
    // marker, settings and an external source.
    void Fill(SProjectData& project)
    {
        // A failed ASSERT in this helper leaves only Fill; the calling test carries on with
        // whatever was filled in so far. The tone is written anew on each call, under the same
        // name.
        SSoundFile* tone = OpenTone("tone.wav", 60.0);
        ASSERT_NE(tone, nullptr);
        // The left edge is at one hour, and the elements and points below lie after it: the first
        // marker, at 3601.5, is 1.5 s past the edge.
        project.SetLeftEdgeOffset(STime(3600.0));
        project.SetSoundTrackVolume(0.75f, false);
        // The angle brackets, the ampersand and the quotes have a meaning in XML, so this text
        // returns intact only if it is escaped on writing and restored on reading.
        project.SetAdditionalInfo1(SString(u"cut 3 <final> & \"approved\""));
        project.SetLastDefaultTrackNum(4);
        SExternalSourceInfo* source = project.GetExternalSourceInfo();
        source->SetProjectName(SString(u"Trailer"));
        source->SetSequenceName(SString(u"Seq 1"));
        source->SetSourceFile(SFileSpec(SString(u"/media/trailer.prproj")));
        source->SetSourceApplication(SString(u"Editor"));
        source->SetTargetID(SString(u"7"));

        // The track comes back as a base pointer, and the cast yields null if it is of another
        // kind, hence the check before use.
        auto markers = boost::dynamic_pointer_cast<SSeqTrackEdit>(project.GetMasterMarkerTrack());
        ASSERT_TRUE(markers);
        auto in = boost::dynamic_pointer_cast<SElementMarker>(
            markers->CreateElement(SElementBase::kMarkerElement, STime(3601.5)));
        ASSERT_TRUE(in);
        in->SetMarkerType(SElementMarker::kMarkerMusicIn);
        auto named = markers->CreateElement(SElementBase::kMarkerElement, STime(3620.25));
        ASSERT_TRUE(named);
        // The last letter lies outside ASCII, which brings the text encoding into the round trip.
        named->SetName(SString(u"Explosion \u00e9"));

        SSeqTrackBaseVector audio;
        project.GetTracks(audio, SSeqTrackBase::kUsageAudio);
        // Calling front() on an empty vector is undefined, so the list has to be checked first.
        ASSERT_FALSE(audio.empty());
        auto track = boost::dynamic_pointer_cast<SSeqTrack>(audio.front());
        ASSERT_TRUE(track);
        auto file = SSeqElementFile::Make(STime(30.0), tone);
        ASSERT_TRUE(file);
        file->SetFlag(SSeqElementFile::kHoldEnding, true);
        // The crossfade time, its length and the left fade all get different values, so two of
        // them swapped on the way through a file would not look alike in the print.
        file->SetCrossfadeTime(STime(10.0));
        file->SetCrossfadeLength(STime(4.0));
        file->SetLeftFadeLength(STime(0.5));
        track->AddElement(file, STime(3605.0));
        // The block plays a part from inside the tone, 2.0 to 9.5 s, which is 7.5 s long and does
        // not start at zero; a lost start offset would therefore be noticeable.
        auto block = SSeqElementBlock::Make(SRangeTime(STime(2.0), STime(9.5)), tone);
        ASSERT_TRUE(block);
        block->SetBlockVolume(0.5f);
        track->AddElement(block, STime(3640.0));
        SParamTrack* volume = track->GetVolumeTrack();
        ASSERT_NE(volume, nullptr);
        // One point lies below 1 and the other above it, so a value clamped to 1 on the way would
        // not match.
        volume->AddParam(STime(3606.0), 0.25f, false);
        volume->AddParam(STime(3612.0), 1.5f, false);
        Tick();
    }
    // Sends out the broadcasts still waiting. Call it after building or opening a project and
    // before printing, so that both prints are taken in the same settled state.
    static void Tick() { SBroadcast::Get()->BroadcastAllWaiting(); }

    // Destroyed with the fixture object, and so after TearDown has shut the sound file manager
    // down.
    ScopedTempDir m_Dir;
};

TEST_F(ProjectFileTest, SavedAndOpenedIdentical)
{
    std::string before;
    {
        // The block ends the first project's life, and with it the hold on work.seq that would
        // make the Open below fail as locked.
        SProjectData project;
        Fill(project);
        before = Print(project);
        ASSERT_EQ(project.Save(Spec("work.seq")), 0);
        // A plain save also makes the written file the project's own, unlike an embedding.
        EXPECT_EQ(project.GetFile().GetPath(), Spec("work.seq").GetPath());
    }

    const std::string text = readBytes(Path("work.seq"));
    // These fragments pin the outer form of the file, which the comparison of prints cannot see.
    // The volume 0.75 set by Fill must appear with ten decimals.
    for (const char* expected :
         {"<Project", "apptag=", "platform=\"WIN\"", "version=\"101\"", "<FileList>", "<ExternalSource", "<SeqTrack",
          "FileBlock", "ElementBlock", "Marker", "<SoundTrackVolume>0.7500000000</SoundTrackVolume>"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Fill sets no reference video, so no element for one may be written.
    EXPECT_EQ(text.find("VideoFile"), std::string::npos);

    SProjectData opened;
    eProjectSaveType saveType = kSaveTypeNone;
    ASSERT_EQ(opened.Open(Spec("work.seq"), SBitFlags(0), saveType), 0);
    Tick();
    EXPECT_EQ(saveType, kSaveTypeProject);
    EXPECT_EQ(Print(opened), before);
}

TEST_F(ProjectFileTest, SavedBytesAreTheXMLLibrarySerializersBytes)
{
    // The saved file is written without the library's serializer; its bytes
    // must be what that serializer makes of the same document.
    SProjectData project;
    Fill(project);
    ASSERT_EQ(project.Save(Spec("work.seq")), 0);
    // The document is built again from the same project after its save, so the comparison also
    // relies on Save leaving the content as it was.
    REVODatabase document;
    ASSERT_EQ(project.PrepProjectForSave(document), 0);
    SXMLTextWriter::Bytes library;
    ASSERT_TRUE(SXMLTextWriter::WriteWithLibrary(*document.GetDocument(), true, library));
    const std::string saved = readBytes(Path("work.seq"));
    // The size is passed along because the bytes are a buffer with a length, not a terminated
    // string; a missing or extra byte at the end makes the test fail.
    EXPECT_EQ(saved, std::string(library.data(), library.size()));
    // The text that is embedded into audio files too.
    SDataBlock block;
    ASSERT_TRUE(document.ExportXMLString(block));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.GetPtr()), block.GetSize()), saved);
}

TEST_F(ProjectFileTest, EmbeddedIntoWavAndAiffAndReopened)
{
    // Covers both spellings of the AIFF ending and an ending in capitals. Each name differs by
    // more than its case, so no round meets a file that already holds a project.
    for (const char* name : {"mix.wav", "MIX2.WAV", "mix.aiff", "mix.aif"}) {
        const std::string format =
            std::string(name).find(".wav") != std::string::npos || std::string(name).find(".WAV") != std::string::npos
                ? "wav"
                : "aiff";
        writeAudioFile(m_Dir.path() / name, makeSine(4001, 8000, 220.0, 0.3), format);
        std::string before;
        {
            SProjectData project;
            Fill(project);
            before = Print(project);
            ASSERT_EQ(project.SaveEmbeddedProj(Spec(name)), 0) << name;
            EXPECT_FALSE(project.GetFile().IsValid()) << "the project's own file is not touched";
            // A second embedding is refused; the first project stays.
            EXPECT_EQ(project.SaveEmbeddedProj(Spec(name)), SProjectData::kProjectWriteFailed) << name;
        }
        {
            SProjectData opened;
            eProjectSaveType saveType = kSaveTypeNone;
            ASSERT_EQ(opened.Open(Spec(name), SBitFlags(0), saveType), 0) << name;
            Tick();
            EXPECT_EQ(saveType, kSaveTypeEmbedded);
            // Opening from audio does not make the audio file the project's own, just as embedding
            // did not.
            EXPECT_FALSE(opened.GetFile().IsValid());
            EXPECT_EQ(Print(opened), before) << name;
        }
        // The next round writes its tone afresh.
        SSoundFileMgr::Destroy();
    }
}

// Documents that open, and the codes of those that do not.
TEST_F(ProjectFileTest, OpenResults)
{
    // A code of 0 marks a document that has to open; any other value is the exact error expected.
    struct Row {
        const char* name;
        std::string text;
        int code;
    };
    // The smallest track tree that opens: a group without any children.
    const std::string track = "<SeqTrack class='Sequence' usage='Group'></SeqTrack>";
    // The rows separate the stages of reading. The first has a track under a wrong root, the
    // second the right root without a track. Text that does not parse gets the same code as audio
    // without a project. The value 1e300 is a finite number and is refused all the same, so
    // testing for nan alone would not be enough.
    const Row rows[] = {
        {"root.seq", "<Song version='101'>" + track + "</Song>", SProjectData::kProjectNoRoot},
        {"notrack.seq", "<Project version='101'/>", SProjectData::kProjectReadTracksFailed},
        {"empty.seq", "<Project version='101'>" + track + "</Project>", 0},
        {"v57.seq", "<Project version='57'>" + track + "</Project>", 0},
        {"v100.seq", "<Project version='100' apptag='TNR'>" + track + "</Project>", 0},
        {"text.seq", "this is no XML document", SProjectData::kProjectNoEmbedded},
        {"entity.seq",
         "<!DOCTYPE Project [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><Project>&x;" + track + "</Project>",
         SProjectData::kProjectNoEmbedded},
        {"nan.seq",
         "<Project version='101'><SeqTrack class='Sequence' usage='Group'><SeqTrack class='Sequence' "
         "usage='Audio'><Element type='FileBlock' name='a'><start>nan</start></Element></SeqTrack></SeqTrack>"
         "</Project>",
         SProjectData::kProjectReadTracksFailed},
        {"huge.seq",
         "<Project version='101'><SeqTrack class='Sequence' usage='Group'><SeqTrack class='Edit' "
         "usage='Markers'><Element type='Marker' name='a'><start>1e300</start></Element></SeqTrack></SeqTrack>"
         "</Project>",
         SProjectData::kProjectReadTracksFailed},
    };
    for (const Row& row : rows) {
        writeBytes(m_Dir.path() / row.name, row.text);
        SProjectData project;
        eProjectSaveType saveType = kSaveTypeNone;
        // Not fatal, so one wrong row does not keep the remaining ones from being checked.
        EXPECT_EQ(project.Open(Spec(row.name), SBitFlags(0), saveType), row.code) << row.name;
        // A file that did not open is not the project's: a later save must
        // not put what was half read in its place.
        if (row.code != 0) {
            EXPECT_FALSE(project.GetFile().IsValid()) << row.name;
        }
        if (row.code == 0) {
            EXPECT_EQ(saveType, kSaveTypeProject);
            // A tree without tracks gets its master marker track and one selected audio track.
            EXPECT_TRUE(project.GetMasterMarkerTrack()) << row.name;
            SSeqTrackBaseVector audio;
            project.GetTracks(audio, SSeqTrackBase::kUsageAudio);
            // Fatal, because front() is used next. The group in these rows has no children, so the
            // one audio track counted here was added by Open.
            ASSERT_EQ(audio.size(), 1u) << row.name;
            EXPECT_TRUE(audio.front()->IsSelected());
        }
    }

    // Hostile settings are ignored: the values stay as they were.
    writeBytes(m_Dir.path() / "settings.seq",
               "<Project version='101'><SoundTrackVolume>nan</SoundTrackVolume><LeftEdgeTime>-5</LeftEdgeTime>"
               "<VideoFile>/no/such/video.mov</VideoFile><VideoVolume>9</VideoVolume>" +
                   track + "</Project>");
    SProjectData project;
    eProjectSaveType saveType = kSaveTypeNone;
    ASSERT_EQ(project.Open(Spec("settings.seq"), SBitFlags(0), saveType), 0);
    // The project is new, so these are its starting values. A nan, -5 or 9 in a setting is passed
    // over and the project still opens, whereas the nan in an element's start above fails the
    // whole read.
    EXPECT_EQ(project.GetSoundTrackVolume(), 1.0f);
    EXPECT_EQ(project.GetLeftEdgeOffset(), STime(0.0));
    EXPECT_EQ(project.GetRefVideoVolume(), 1.0f);
    EXPECT_FALSE(project.GetRefVideo().IsValid());

    // A file that is not there.
    EXPECT_EQ(project.Open(Spec("missing.seq"), SBitFlags(0), saveType), kFileNotFoundErr);

    // An audio file without an embedded project.
    writeAudioFile(m_Dir.path() / "plain.wav", makeSine(800, 8000, 220.0, 0.3), "wav");
    // The audio file exists and can be read, so its code has to differ from the one for a missing
    // file.
    EXPECT_EQ(project.Open(Spec("plain.wav"), SBitFlags(0), saveType), SProjectData::kProjectNoEmbedded);
}

TEST_F(ProjectFileTest, AFileHeldByAnotherProjectOrProcessIsRefused)
{
    // Stays alive to the end of the test and holds held.seq from its save onwards, until the reset
    // further down.
    SProjectData first;
    ASSERT_EQ(first.Save(Spec("held.seq")), 0);
    const std::string saved = readBytes(Path("held.seq"));

    SProjectData second;
    eProjectSaveType saveType = kSaveTypeNone;
    SResult result;
    EXPECT_EQ(second.Open(Spec("held.seq"), SBitFlags(0), saveType, nullptr, &result), kFileLockedErr);
    EXPECT_EQ(result.GetCode(), 12);
    EXPECT_EQ(result.GetMessageKey(), SString(u"pdOF"));
    EXPECT_EQ(second.Save(Spec("held.seq")), kFileLockedErr);
    // The refused save must not have emptied or begun to rewrite the file before it noticed the
    // hold.
    EXPECT_EQ(readBytes(Path("held.seq")), saved);

    // Another process of the program.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // Failures recorded in the child would never reach the parent's test report, so the outcome
    // travels as the exit status. _exit ends the child without running destructors or the
    // fixture's TearDown, which would otherwise act on the temporary folder the parent is still
    // using.
    if (child == 0) {
        SProjectData other;
        eProjectSaveType type = kSaveTypeNone;
        const int16_t code = other.Open(Spec("held.seq"), SBitFlags(0), type);
        _exit(code == kFileLockedErr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED is false when a signal ended the child, so a crash is not mistaken for the
    // expected refusal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Once the first project lets go, the file opens.
    first.ResetDataToDefaults();
    EXPECT_EQ(second.Open(Spec("held.seq"), SBitFlags(0), saveType), 0);
}

// A save killed at any point leaves the old or the new project, both whole.
TEST_F(ProjectFileTest, AKilledSaveLeavesTheOldOrTheNewProject)
{
    {
        // Gone before the first fork, so neither the children nor the check after each kill find
        // the file held by this process.
        SProjectData project;
        project.SetAdditionalInfo1(SString(u"old"));
        ASSERT_EQ(project.Save(Spec("kill.seq")), 0);
    }
    // The fixed seed gives the same series of delays on each run, though where in a save the kill
    // lands still depends on the machine.
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            SProjectData project;
            // Many tracks make the document larger and the save longer, which raises the chance
            // that the kill falls inside one.
            for (int i = 0; i < 200; ++i)
                project.GetTrack()->CreateChildTrack(SSeqTrackBase::kSequenceTrack, SSeqTrackBase::kUsageAudio);
            project.SetAdditionalInfo1(SString(u"new"));
            for (;;)
                project.Save(Spec("kill.seq"));
        }
        // Waits 1000 to 40999 microseconds, about 1 to 41 ms. A short wait may end before the
        // child's first save, a long one after several.
        usleep(1000 + random() % 40000);
        // SIGKILL cannot be caught, so the child gets no chance to tidy up, and this is the only
        // way out of its endless loop.
        kill(child, SIGKILL);
        int status = 0;
        // Once this returns the child is gone and the system has closed its files, so the Open
        // below does not compete with a process still writing.
        waitpid(child, &status, 0);
        SProjectData opened;
        eProjectSaveType saveType = kSaveTypeNone;
        ASSERT_EQ(opened.Open(Spec("kill.seq"), SBitFlags(0), saveType), 0) << "round " << round;
        const std::string info = opened.GetAdditionalInfo1().ToUTF8();
        // Either text is right in any round: the old one lasts until some child completes a save,
        // and from then on the new one is found.
        EXPECT_TRUE(info == "old" || info == "new") << info;
    }
}

// A save or an embedding the disk refuses names the reason (a full disk, no
// permission to write into the folder) instead of a bare write failure, and
// leaves what was there.
TEST_F(ProjectFileTest, ASaveOrEmbeddingTheDiskRefusesNamesTheReason)
{
    SProjectData project;
    Fill(project);
    writeAudioFile(m_Dir.path() / "mix.wav", makeSine(4001, 8000, 220.0, 0.3), "wav");
    // Kept to prove later that refused embeddings have not altered a single byte of the audio.
    const std::string audioBefore = readBytes(Path("mix.wav"));
    {
        SCOPED_TRACE("full disk");
        {
            // 256 bytes are too few for the filled project. The inner block lifts this limit
            // before the next one is set.
            const ScopedFileSizeLimit full(256);
            ASSERT_TRUE(full.IsSet());
            EXPECT_EQ(project.Save(Spec("full.seq")), kDiskFullErr);
        }
        // Leaves room for the audio as it stands and 64 bytes more, which the project does not fit
        // into.
        const ScopedFileSizeLimit full(audioBefore.size() + 64);
        ASSERT_TRUE(full.IsSet());
        EXPECT_EQ(project.SaveEmbeddedProj(Spec("mix.wav")), kDiskFullErr);
    }
    // A refused first save must not leave a partial file behind under the project's name.
    EXPECT_FALSE(std::filesystem::exists(Path("full.seq")));
    EXPECT_EQ(readBytes(Path("mix.wav")), audioBefore);

    SCOPED_TRACE("no permission");
    const std::filesystem::path locked = m_Dir.path() / "locked";
    std::filesystem::create_directories(locked);
    std::filesystem::copy_file(Path("mix.wav"), locked / "mix.wav");
    std::filesystem::permissions(locked / "mix.wav", std::filesystem::perms::owner_read);
    // The folder keeps its execute bit because without it the files inside could not be reached at
    // all, and the test would be about reading instead of writing.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        // A process with root rights passes over permission bits, so the test first insists that
        // they take effect.
        const ScopedFilePermissionsApply permissions;
        ASSERT_TRUE(permissions.Applies());
        EXPECT_EQ(project.Save(Spec("locked/new.seq")), kWritePermissionErr);
        EXPECT_EQ(project.SaveEmbeddedProj(Spec("locked/mix.wav")), kWritePermissionErr);
    }
    // Write permission on the folder is needed to delete what is in it, so it is given back before
    // the temporary folder is cleared away.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_FALSE(std::filesystem::exists(locked / "new.seq"));
    EXPECT_EQ(readBytes(locked / "mix.wav"), audioBefore);
}

// The file list holds every file that an element plays, whatever its usage
// says; a file that cannot be listed fails the save and leaves the old file.
TEST_F(ProjectFileTest, EveryFileAnElementPlaysIsListed)
{
    writeAudioFile(m_Dir.path() / "search.wav", makeSine(8000 * 5, 8000, 440.0, 0.3), "wav");
    SSoundFile* searched = nullptr;
    // Opened with a different usage from the one in OpenTone, so that being played by an element
    // has to be enough to get the file listed.
    ASSERT_EQ(SSoundFileMgr::Get()->OpenFile(nullptr, Spec("search.wav"), &searched, SSoundFileMgr::kLayersOptional,
                                             SSoundFileFlags(SSoundFileFlags::kExclusiveUsage), SStretchSettings()),
              0);
    std::string before;
    {
        SProjectData project;
        SSeqTrackBaseVector audio;
        project.GetTracks(audio, SSeqTrackBase::kUsageAudio);
        auto track = boost::dynamic_pointer_cast<SSeqTrack>(audio.front());
        ASSERT_TRUE(track);
        track->AddElement(SSeqElementFile::Make(STime(5.0), searched), STime(1.0));
        Tick();
        before = Print(project);
        ASSERT_EQ(project.Save(Spec("played.seq")), 0);
    }
    SProjectData opened;
    eProjectSaveType saveType = kSaveTypeNone;
    ASSERT_EQ(opened.Open(Spec("played.seq"), SBitFlags(0), saveType), 0);
    Tick();
    EXPECT_EQ(Print(opened), before);
    SElementVector elements;
    opened.GetAllAudioElementsInProject(elements);
    ASSERT_EQ(elements.size(), 1u);
    // An element that is not a placeholder has found its sound file again through the saved list.
    EXPECT_FALSE(elements.front()->IsPlaceHolder());
    // Lets go of played.seq. Otherwise the save below would be refused because the file is held,
    // and the check for a non-zero code would pass for the wrong reason.
    opened.ResetDataToDefaults();

    // A layer of a cue that the manager does not know: nothing can name it.
    SSoundFile parent;
    // The layer is made by hand and never opened through the manager. The element is given a plain
    // pointer to it, so layer and parent are declared outside the block and outlive the project
    // that uses them.
    auto layer = std::make_shared<SSoundFile>();
    layer->SetFileLength(STime(5.0));
    layer->SetLayerNumber(1);
    parent.GetCreateFileVector()->push_back(layer);
    const std::string saved = readBytes(Path("played.seq"));
    {
        SProjectData project;
        SSeqTrackBaseVector audio;
        project.GetTracks(audio, SSeqTrackBase::kUsageAudio);
        auto track = boost::dynamic_pointer_cast<SSeqTrack>(audio.front());
        track->AddElement(SSeqElementFile::Make(STime(2.0), layer.get()), STime(0.0));
        EXPECT_NE(project.Save(Spec("played.seq")), 0);
    }
    // The failed save had a good earlier file in its place, and that one has to survive byte for
    // byte.
    EXPECT_EQ(readBytes(Path("played.seq")), saved);
}

// A sound file whose name holds characters that XML cannot carry is written
// escaped: every project still saves, and the name comes back whole.
TEST_F(ProjectFileTest, NamesThatXMLCannotCarrySurviveARoundTrip)
{
    // Control characters in a file name (a backslash could be taken for a separator).
    const std::string raw = "take\x01\x1f.wav";
    // XML 1.0 does not allow the characters 0x01 and 0x1F, not even as numeric references, so
    // ordinary XML escaping cannot help with this name.
    SSoundFile* odd = OpenTone(raw, 3.0);
    ASSERT_NE(odd, nullptr);
    {
        // An unrelated project lists the open file too.
        SProjectData other;
        // The text itself contains a backslash followed by u0041. It has to come back as those six
        // characters and not be decoded to the letter A.
        other.SetAdditionalInfo1(SString(u"C:\\notes\\u0041"));
        ASSERT_EQ(other.Save(Spec("other.seq")), 0);
        const std::string text = readBytes(Path("other.seq"));
        EXPECT_NE(text.find("textEscapes"), std::string::npos);
        SProjectData opened;
        eProjectSaveType saveType = kSaveTypeNone;
        // The object is still in scope, so it is reset to release other.seq before the second
        // project opens it.
        other.ResetDataToDefaults();
        ASSERT_EQ(opened.Open(Spec("other.seq"), SBitFlags(0), saveType), 0);
        EXPECT_EQ(opened.GetAdditionalInfo1(), SString(u"C:\\notes\\u0041"));
    }
    std::string before;
    {
        SProjectData project;
        SSeqTrackBaseVector audio;
        project.GetTracks(audio, SSeqTrackBase::kUsageAudio);
        auto track = boost::dynamic_pointer_cast<SSeqTrack>(audio.front());
        ASSERT_TRUE(track);
        track->SetName(odd->GetDisplayName());
        track->AddElement(SSeqElementFile::Make(STime(3.0), odd), STime(0.0));
        Tick();
        before = Print(project);
        ASSERT_EQ(project.Save(Spec("odd.seq")), 0);
        writeAudioFile(m_Dir.path() / "odd.wav", makeSine(4001, 8000, 220.0, 0.3), "wav");
        ASSERT_EQ(project.SaveEmbeddedProj(Spec("odd.wav")), 0);
    }
    // With the manager's files gone, the odd name can only come from what was saved, and the sound
    // file has to be found and opened again by it.
    SSoundFileMgr::Destroy();
    for (const char* file : {"odd.seq", "odd.wav"}) {
        SProjectData opened;
        eProjectSaveType saveType = kSaveTypeNone;
        ASSERT_EQ(opened.Open(Spec(file), SBitFlags(0), saveType), 0) << file;
        Tick();
        EXPECT_EQ(Print(opened), before) << file;
        SElementVector elements;
        opened.GetAllAudioElementsInProject(elements);
        ASSERT_EQ(elements.size(), 1u);
        ASSERT_NE(elements.front()->GetSourceFile(), nullptr);
        EXPECT_EQ(elements.front()->GetSourceFile()->GetFile().GetPath().ToUTF8(), Path(raw)) << file;
        // The right path alone could belong to a file that was not found; being open shows that
        // the name also works on disk.
        EXPECT_TRUE(elements.front()->GetSourceFile()->IsFileOpen()) << file;
    }
}

// A reference video moved together with its project (or with the audio file
// the project is embedded in) is found beside it, and the project counts as
// changed so that the new place is saved.
TEST_F(ProjectFileTest, AVideoMovedWithItsProjectIsFoundBesideIt)
{
    const std::filesystem::path before = m_Dir.path() / "before";
    std::filesystem::create_directories(before);
    // Eleven bytes of text stand in for the video, so what is tested is whether the file is found,
    // not whether it can be played.
    writeBytes(before / "picture.mov", "the picture");
    writeAudioFile(before / "mix.wav", makeSine(4001, 8000, 220.0, 0.3), "wav");
    {
        SProjectData project;
        ASSERT_TRUE(project.SetVideoInfo(SFileSpec(SString::FromUTF8((before / "picture.mov").string())),
                                         SRangeTime(STime(1.0), STime(9.0)), 0.5f));
        ASSERT_EQ(project.Save(Spec("before/work.seq")), 0);
        ASSERT_EQ(project.SaveEmbeddedProj(Spec("before/mix.wav")), 0);
    }
    // Moves project, audio and video in one step. The stored path into "before" now leads nowhere,
    // while the three files still lie side by side.
    std::filesystem::rename(before, m_Dir.path() / "after");
    for (const char* file : {"after/work.seq", "after/mix.wav"}) {
        SCOPED_TRACE(file);
        SProjectData opened;
        eProjectSaveType saveType = kSaveTypeNone;
        ASSERT_EQ(opened.Open(Spec(file), SBitFlags(0), saveType), 0);
        EXPECT_EQ(opened.GetRefVideo().GetPath().ToUTF8(), Path("after/picture.mov"));
        // The range is stored apart from the path and must not be lost when the path is replaced.
        EXPECT_EQ(opened.GetRefVideoRange().GetStart(), STime(1.0));
        EXPECT_EQ(opened.GetRefVideoRange().GetEnd(), STime(9.0));
        EXPECT_TRUE(opened.GetChangedFlags().IsFlagSet(SProjectData::kSettingsChanged));
    }
    // A video that is nowhere is left out, the range read all the same.
    std::filesystem::remove(m_Dir.path() / "after" / "picture.mov");
    SProjectData opened;
    eProjectSaveType saveType = kSaveTypeNone;
    // A missing video is no reason to refuse the project: the open succeeds and the video is
    // simply not set.
    ASSERT_EQ(opened.Open(Spec("after/work.seq"), SBitFlags(0), saveType), 0);
    EXPECT_FALSE(opened.GetRefVideo().IsValid());
}

} // namespace
