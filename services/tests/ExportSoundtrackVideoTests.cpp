// The soundtrack joined with the reference video, the sound of videos and the
// movie engine's joins, on videos made by the ffmpeg command.
#include "ExportTestSupport.h"
#include "FileAccessSupport.h"
#include "MovieTestSupport.h"
#include "RecordingProgress.h"
#include "SMovieEdit.h"
#include "SQuickTime.h"
#include "VideoFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

using namespace tf::test;

namespace {

namespace fs = std::filesystem;

// The save box of the movie answers with the prepared file and records what
// it was shown.
class MovieSaveBox : public SaveBoxChooser {
public:
    SFileSpec DesignateMovieFile(void*, const SString& fileName, const SString& title) override
    {
        shown.push_back(fileName.ToUTF8());
        titles.push_back(title.ToUTF8());
        return answer;
    }
    std::vector<std::string> shown;
};

bool SoundtrackShown(const MessageLog& log, const std::string& text)
{
    return std::any_of(log.keys.begin(), log.keys.end(),
                       [&text](const std::string& key) { return key.find(text) != std::string::npos; });
}

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Codec names of a file's streams by type; empty when ffprobe cannot read it.
std::map<std::string, std::string> StreamCodecs(const fs::path& file, const fs::path& scratch)
{
    std::map<std::string, std::string> codecs;
    for (const movietest::ProbedStream& stream : movietest::Probe(file, scratch))
        codecs[stream.type] = stream.codec;
    return codecs;
}

// Videos of 2 s made once: an AVI without sound, a MOV with sound of its own,
// an MP4 without sound, and a WAV file that is no video.
class ExportSoundtrackVideoTest : public ExportTest {
protected:
    static void SetUpTestSuite()
    {
        s_Dir = std::make_unique<ScopedTempDir>();
        TestVideo silent;
        silent.sampleRate = 0;
        TestVideo sounding;
        s_Made = MakeTestVideo(In("clip.AVI").string(), silent) && MakeTestVideo(In("take.mov").string(), sounding) &&
                 MakeTestVideo(In("take.mp4").string(), silent) &&
                 movietest::MakeTone(In("sound.wav"), 440.0, 1.0, {"-c:a", "pcm_s16le"});
        // The same picture in a file whose type no muxer knows.
        std::error_code error;
        fs::copy_file(In("take.mp4"), In("take.xyz"), error);
        s_Made = s_Made && !error;
    }
    static void TearDownTestSuite() { s_Dir.reset(); }
    static fs::path In(const std::string& name) { return s_Dir->path() / name; }
    static SFileSpec InSpec(const std::string& name) { return SFileSpec(SString::FromUTF8(In(name).string())); }

    void SetUp() override
    {
        ExportTest::SetUp();
        ASSERT_TRUE(s_Made) << "the ffmpeg command could not make the videos";
        const char* tmp = std::getenv("TMPDIR");
        m_SavedTmp = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        setenv("TMPDIR", m_Tmp.path().c_str(), 1);
        m_pController->SetFileChooser(&m_MovieBox);
        m_pProject->SetExportSpec(Spec("out/Scene.wav"));
        SSoundFile* tone = OpenTone("tone.wav", 2.0);
        ASSERT_NE(tone, nullptr);
        AddFile(*AudioTracks().front(), tone, 0.0, 1.0);
    }
    void TearDown() override
    {
        EXPECT_TRUE(Names(m_Tmp.path()).empty()) << "a temporary file or folder was left behind";
        if (m_SavedTmp)
            setenv("TMPDIR", m_SavedTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
        ExportTest::TearDown();
    }

    // Settings of a soundtrack-with-video export without the dialog.
    static SExportSettings VideoSettings(bool suggestedNames)
    {
        SExportSettings settings;
        settings.SetSkipDialog(true);
        settings.SetExportType(kExportTypeSoundtrackAndVideo);
        settings.SetFileType(kExportFileAIFF);
        settings.SetUseSuggestedNames(suggestedNames);
        settings.SetEmbedProject(true);
        return settings;
    }
    std::map<std::string, std::string> Codecs(const fs::path& file) const
    {
        return StreamCodecs(file, m_Probe.path() / "probe.txt");
    }

    static std::unique_ptr<ScopedTempDir> s_Dir;
    static bool s_Made;
    ScopedTempDir m_Tmp;
    ScopedTempDir m_Probe;
    std::optional<std::string> m_SavedTmp;
    MovieSaveBox m_MovieBox;
};

std::unique_ptr<ScopedTempDir> ExportSoundtrackVideoTest::s_Dir;
bool ExportSoundtrackVideoTest::s_Made = false;

// Through the dispatch with suggested names: "<name>x.<ext>" beside the
// suggestion (the one file's name) without a save box; an AVI takes the WAV
// as it is (PCM), MOV and MP4 take AAC; the soundtrack is rendered into a
// temporary folder; the post-export actions get the movie alone; the
// settings keep type 2, WAV and the first-stage flag.
TEST_F(ExportSoundtrackVideoTest, SoundtrackAndVideoWithSuggestedNames)
{
    struct Case {
        const char* video;
        const char* movie;
        const char* sound; // the start of the sound's codec name
    };
    for (const Case& c : {Case{"clip.AVI", "tone_wavx.AVI", "pcm_"}, Case{"take.mov", "tone_wavx.mov", "aac"},
                          Case{"take.mp4", "tone_wavx.mp4", "aac"}}) {
        SCOPED_TRACE(c.video);
        fs::remove_all(Out(""));
        fs::create_directories(Out(""));
        m_pController->postExport.clear();
        m_pController->renders.clear();
        m_pProject->SetRefVideo(InSpec(c.video));
        SExportSettings settings = VideoSettings(true);
        m_pController->Export(settings, false);

        EXPECT_EQ(OutFiles(), std::vector<std::string>{c.movie});
        const auto codecs = Codecs(Out(c.movie));
        EXPECT_EQ(codecs.size(), 2u);
        EXPECT_EQ(codecs.count("video"), 1u);
        EXPECT_EQ((codecs.count("audio") ? codecs.at("audio") : "").rfind(c.sound, 0), 0u);
        ASSERT_EQ(m_pController->renders.size(), 1u);
        EXPECT_EQ(m_pController->renders[0].track, m_pProject->GetTrack().get());
        EXPECT_EQ(fs::path(m_pController->renders[0].file).extension(), ".wav");
        EXPECT_NE(fs::path(m_pController->renders[0].file).parent_path(), Out("").parent_path());
        ASSERT_EQ(m_pController->postExport.size(), 1u);
        ASSERT_EQ(m_pController->postExport[0].size(), 1u);
        EXPECT_EQ(m_pController->postExport[0][0].GetPath().ToUTF8(), Out(c.movie).string());
        EXPECT_TRUE(m_MovieBox.shown.empty());
        EXPECT_TRUE(m_Messages.keys.empty());
        EXPECT_EQ(settings.GetExportType(), kExportTypeSoundtrackAndVideo);
        EXPECT_EQ(settings.GetFileType(), kExportFileWAV);
        EXPECT_TRUE(settings.GetRenderIsFirstStage());
        EXPECT_TRUE(settings.GetExported());
        EXPECT_TRUE(fs::equivalent(settings.GetExportFolder().ToUTF8(), Out("")));
    }
}

// The temporary folders that killed exports left in the temporary folder
// (a soundtrack, an encoded sound) are removed by the next export; TearDown
// finds the temporary folder empty.
TEST_F(ExportSoundtrackVideoTest, FoldersOfKilledExportsAreRemoved)
{
    for (const char* folder : {"tf-soundtrack-Ab12Cd", "tf-mux-Zz99Yy"}) {
        fs::create_directories(m_Tmp.path() / folder);
        WriteFileBytes(m_Tmp.path() / folder / "left.wav", std::string(4096, 's'));
    }
    m_pProject->SetRefVideo(InSpec("take.mov"));
    SExportSettings settings = VideoSettings(true);
    ASSERT_TRUE(m_pController->ExportSoundtrackAndVideo(settings));
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"tone_wavx.mov"});
}

// The join of sound and picture runs away from the window: the message loop
// turns while it works (a timer fires; the render here is the test's, which
// turns nothing). The box's Cancel stops the join: no movie, no message and
// no temporary file (checked in TearDown).
TEST_F(ExportSoundtrackVideoTest, TheJoinRunsWhileTheWindowAnswersAndItsBoxCancelsIt)
{
    juce::MessageManager::getInstance();
    m_pProject->SetRefVideo(InSpec("take.mov"));
    struct Ticks : juce::Timer {
        int count = 0;
        void timerCallback() override { ++count; }
    } ticks;
    ticks.startTimer(1);
    m_pController->makeProgressBox = [] { return std::unique_ptr<SProgressBoxBase>(new RecordingProgress()); };
    SExportSettings settings = VideoSettings(true);
    ASSERT_TRUE(m_pController->ExportSoundtrackAndVideo(settings));
    ticks.stopTimer();
    EXPECT_GT(ticks.count, 0);
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"tone_wavx.mov"});

    // Cancelled in its box as the join begins (the box cancels at 20 %).
    fs::remove_all(Out(""));
    fs::create_directories(Out(""));
    m_pController->postExport.clear();
    m_pController->makeProgressBox = [] { return std::unique_ptr<SProgressBoxBase>(new RecordingProgress(20)); };
    EXPECT_FALSE(m_pController->ExportSoundtrackAndVideo(settings));
    EXPECT_TRUE(OutFiles().empty());
    EXPECT_TRUE(m_pController->postExport.empty());
    EXPECT_TRUE(m_Messages.keys.empty());
}

// A suggested name that is taken gets a unique one: the earlier file stays.
TEST_F(ExportSoundtrackVideoTest, ATakenSuggestedNameIsKept)
{
    m_pProject->SetRefVideo(InSpec("take.mov"));
    WriteFileBytes(Out("tone_wavx.mov"), "earlier");
    SExportSettings settings = VideoSettings(true);
    ASSERT_TRUE(m_pController->ExportSoundtrackAndVideo(settings));
    EXPECT_EQ(ReadFileBytes(Out("tone_wavx.mov")), "earlier");
    EXPECT_EQ(Codecs(Out("tone_wavx (2).mov")).size(), 2u);
}

// The save box is shown with the suggestion in the video's type; the answer
// becomes the project's export spec and may replace a writable file there.
TEST_F(ExportSoundtrackVideoTest, TheUserNamesTheMovie)
{
    m_pProject->SetRefVideo(InSpec("take.mov"));
    WriteFileBytes(Out("Chosen.mov"), "earlier");
    m_MovieBox.answer = Spec("out/Chosen.mov");
    SExportSettings settings = VideoSettings(false);
    ASSERT_TRUE(m_pController->ExportSoundtrackAndVideo(settings));
    ASSERT_EQ(m_MovieBox.shown.size(), 1u);
    EXPECT_EQ(m_MovieBox.shown[0], Out("tone_wav.mov").string());
    // The title's key (no string database is loaded here).
    EXPECT_EQ(m_MovieBox.titles[0], "EXPORT_MUXED_SAVE_MOVIE");
    EXPECT_EQ(m_pProject->GetExportSpec().GetPath().ToUTF8(), Out("Chosen.mov").string());
    EXPECT_EQ(Codecs(Out("Chosen.mov")).size(), 2u);

    // Cancelled: nothing is rendered or written.
    m_pController->renders.clear();
    m_MovieBox.answer = SFileSpec();
    EXPECT_FALSE(m_pController->ExportSoundtrackAndVideo(settings));
    EXPECT_TRUE(m_pController->renders.empty());
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"Chosen.mov"});
}

// Each failure: false, reported, nothing rendered into the output folder, an
// earlier movie of the name unchanged, no post-export actions, no temporary
// file (checked in TearDown).
TEST_F(ExportSoundtrackVideoTest, FailuresLeaveNoMovieAndNoTemporaryFile)
{
    struct Case {
        const char* what;
        const char* video;   // in the videos' folder; "" missing
        const char* answer;  // in the test's folder
        int failAt;          // the render fails with -34
        bool textSoundtrack; // the render writes no audio
        bool readOnly;       // the answer is a read-only file
        const char* shown;   // the message that must be shown
        bool rendered;       // the soundtrack was rendered before the failure
    };
    const Case cases[] = {
        {"render fails", "take.mov", "out/Old.mov", 1, false, false, "-34 exSV", true},
        {"soundtrack unreadable", "take.mov", "out/Old.mov", 0, true, false, "206 exSV", true},
        {"video missing", "", "out/Old.mov", 0, false, false, "-43 exSV", false},
        {"video without picture", "sound.wav", "out/Old.wav", 0, false, false, "206 exSV", true},
        {"unknown video type", "take.xyz", "out/Old.xyz", 0, false, false, "206 exSV", true},
        {"missing folder", "clip.AVI", "gone/Old.AVI", 0, false, false, "206 exSV", true},
        {"read-only movie", "take.mov", "out/Old.mov", 0, false, true, "SM_CANT_SAVE_FILE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Out(""));
        fs::create_directories(Out(""));
        m_Messages.keys.clear();
        m_pController->renders.clear();
        m_pController->postExport.clear();
        m_pController->failAt = c.failAt;
        m_pController->failCode = -34;
        m_pController->writeText = c.textSoundtrack;
        m_pProject->SetRefVideo(*c.video ? InSpec(c.video) : Spec("missing.mov"));
        const bool earlier = fs::exists(Path(c.answer).parent_path());
        if (earlier)
            WriteFileBytes(Path(c.answer), "earlier");
        if (c.readOnly)
            fs::permissions(Path(c.answer), fs::perms::owner_read);
        m_MovieBox.answer = Spec(c.answer);
        SExportSettings settings = VideoSettings(false);
        EXPECT_FALSE(m_pController->ExportSoundtrackAndVideo(settings));
        EXPECT_TRUE(SoundtrackShown(m_Messages, c.shown)) << (m_Messages.keys.empty() ? "" : m_Messages.keys.front());
        EXPECT_EQ(m_Messages.keys.size(), 1u);
        EXPECT_TRUE(m_pController->postExport.empty());
        EXPECT_TRUE(m_pController->GetExportedFilesList().empty());
        if (earlier) {
            EXPECT_EQ(Names(Path(c.answer).parent_path()), std::set<std::string>{Path(c.answer).filename()});
            EXPECT_EQ(ReadFileBytes(Path(c.answer)), "earlier");
        } else {
            EXPECT_FALSE(fs::exists(Path(c.answer).parent_path()));
        }
        EXPECT_EQ(m_pController->renders.size(), c.rendered ? 1u : 0u);
        if (c.readOnly)
            fs::permissions(Path(c.answer), fs::perms::owner_all);
    }
}

// A movie the disk refuses names the reason, as the renders do: a full disk
// (the process's file size limit, set between the size of the soundtrack and
// that of the movie, stands for a disk that fills up while the movie is
// written) and a folder the user may not write into. Nothing is left behind.
TEST_F(ExportSoundtrackVideoTest, AMovieTheDiskRefusesNamesTheReason)
{
    m_pProject->SetRefVideo(InSpec("clip.AVI"));
    m_MovieBox.answer = Spec("out/Whole.AVI");
    SExportSettings whole = VideoSettings(false);
    ASSERT_TRUE(m_pController->ExportSoundtrackAndVideo(whole));
    const auto movieBytes = fs::file_size(Out("Whole.AVI"));
    fs::remove(Out("Whole.AVI"));

    struct Case {
        const char* what;
        const char* answer;
        const char* shown;
    };
    for (const Case& c :
         {Case{"full disk", "out/Full.AVI", "-34 exSV"}, Case{"no permission", "locked/Locked.AVI", "-61 exSV"}}) {
        SCOPED_TRACE(c.what);
        m_Messages.keys.clear();
        const fs::path folder = Path(c.answer).parent_path();
        fs::create_directories(folder);
        m_MovieBox.answer = Spec(c.answer);
        SExportSettings settings = VideoSettings(false);
        bool exported = true;
        if (std::string(c.what) == "full disk") {
            const ScopedFileSizeLimit full(movieBytes - 1);
            ASSERT_TRUE(full.IsSet());
            exported = m_pController->ExportSoundtrackAndVideo(settings);
        } else {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            const ScopedFilePermissionsApply permissions;
            ASSERT_TRUE(permissions.Applies());
            exported = m_pController->ExportSoundtrackAndVideo(settings);
        }
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_FALSE(exported);
        EXPECT_TRUE(SoundtrackShown(m_Messages, c.shown)) << (m_Messages.keys.empty() ? "" : m_Messages.keys.front());
        EXPECT_EQ(m_Messages.keys.size(), 1u);
        EXPECT_TRUE(Names(folder).empty()) << "no movie and no temporary file";
    }
}

// The reference video itself is never written over.
TEST_F(ExportSoundtrackVideoTest, TheReferenceVideoIsNotTheMovie)
{
    fs::copy_file(In("take.mov"), Out("take.mov"));
    const std::string before = ReadFileBytes(Out("take.mov"));
    m_pProject->SetRefVideo(Spec("out/take.mov"));
    m_MovieBox.answer = Spec("out/take.mov");
    SExportSettings settings = VideoSettings(false);
    EXPECT_FALSE(m_pController->ExportSoundtrackAndVideo(settings));
    EXPECT_TRUE(SoundtrackShown(m_Messages, "-47 exSV"));
    EXPECT_EQ(ReadFileBytes(Out("take.mov")), before);
    EXPECT_TRUE(m_pController->renders.empty());
}

// The sound of a video as a 48 kHz stereo WAV; a video without sound gives
// false and no file.
TEST_F(ExportSoundtrackVideoTest, SoundOfAVideo)
{
    EXPECT_TRUE(m_pController->ExtractAudioFromVideo(InSpec("take.mov"), Spec("out/take.wav")));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(Out("take.wav").string())));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_NEAR(double(reader->lengthInSamples) / 48000.0, 2.0, 0.05);

    EXPECT_FALSE(m_pController->ExtractAudioFromVideoUsingQuicktime(InSpec("clip.AVI"), Spec("out/clip.wav")));
    EXPECT_FALSE(fs::exists(Out("clip.wav")));
}

// The sound of a video is extracted under a progress window with Cancel:
// the window shows the extraction to its end, and a cancel leaves an
// earlier file at the destination as it was.
TEST_F(ExportSoundtrackVideoTest, TheSoundOfAVideoShowsItsProgressAndCanBeCancelled)
{
    // The box's record outlives the box, which the extraction's owner destroys.
    struct Record {
        std::vector<std::string> calls;
        std::vector<long> values;
    };
    class KeptProgress : public RecordingProgress {
    public:
        KeptProgress(Record& record, long cancelAt) : RecordingProgress(cancelAt), m_Record(record) {}
        ~KeptProgress() override
        {
            m_Record.calls = calls;
            m_Record.values = values;
        }

    private:
        Record& m_Record;
    };
    for (const long cancelAt : {-1L, 1L}) {
        SCOPED_TRACE(cancelAt);
        Record record;
        m_pController->makeProgressBox = [&record, cancelAt]() {
            return std::make_unique<KeptProgress>(record, cancelAt);
        };
        WriteFileBytes(Out("take.wav"), "earlier");
        const bool extracted = m_pController->ExtractAudioFromVideo(InSpec("take.mov"), Spec("out/take.wav"));
        ASSERT_FALSE(record.calls.empty()) << "no progress window";
        EXPECT_EQ(record.calls.front(), "SetTitle Extracting Video's Audio...");
        EXPECT_NE(std::find(record.calls.begin(), record.calls.end(), "SetCanCancel"), record.calls.end());
        EXPECT_NE(std::find(record.calls.begin(), record.calls.end(), "Begin"), record.calls.end());
        EXPECT_EQ(record.calls.back(), "Finish");
        if (cancelAt < 0) {
            EXPECT_TRUE(extracted);
            ASSERT_FALSE(record.values.empty());
            EXPECT_EQ(record.values.back(), 100);
            EXPECT_NE(ReadFileBytes(Out("take.wav")), "earlier");
        } else {
            EXPECT_FALSE(extracted);
            EXPECT_EQ(ReadFileBytes(Out("take.wav")), "earlier");
        }
        EXPECT_EQ(OutFiles(), std::vector<std::string>{"take.wav"});
    }
    m_pController->makeProgressBox = nullptr;
}

// The movie engine's joins, with the engine started.
class MovieEngineExportTest : public ExportSoundtrackVideoTest {
protected:
    void SetUp() override
    {
        ExportSoundtrackVideoTest::SetUp();
        ASSERT_TRUE(SQuickTime::Initialize_QuickTime(false, 0, false));
    }
    void TearDown() override
    {
        SMovieEdit::SetNonQTExportBox(nullptr);
        SQuickTime::Terminate_QuickTime();
        ExportSoundtrackVideoTest::TearDown();
    }
};

// The video with the soundtrack beside its own sound, as a MOV; a soundtrack
// or video that cannot be opened is shown with "exQ1" and writes nothing.
TEST_F(MovieEngineExportTest, MuxedThroughTheMovieEngine)
{
    m_pController->ExportMuxedToQuicktime(InSpec("take.mov"), InSpec("sound.wav"), Spec("out/joined.mov"));
    EXPECT_TRUE(m_Messages.keys.empty());
    const std::vector<movietest::ProbedStream> streams = movietest::Probe(Out("joined.mov"), m_Probe / "probe.txt");
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(std::count_if(streams.begin(), streams.end(), [](const auto& s) { return s.type == "video"; }), 1);

    for (const auto& [video, sound] : {std::pair{"take.mov", "missing.wav"}, std::pair{"missing.mov", "sound.wav"}}) {
        m_Messages.keys.clear();
        m_pController->ExportMuxedToQuicktime(InSpec(video), InSpec(sound), Spec("out/failed.mov"));
        EXPECT_TRUE(SoundtrackShown(m_Messages, "-43 exQ1")) << video;
        EXPECT_FALSE(fs::exists(Out("failed.mov")));
    }
}

// Each file is converted in the export box to its name without the "x" and
// removed; a cancelled conversion keeps it.
TEST_F(MovieEngineExportTest, ExportedFilesConvertedThroughTheMovieEngine)
{
    constexpr uint32_t kAiff = 0x41494646; // 'AIFF'
    bool cancel = false;
    SMovieEdit::SetNonQTExportBox([&cancel](SFileSpec&, uint32_t& type) {
        type = kAiff;
        return !cancel;
    });
    fs::copy_file(In("sound.wav"), Out("Songx.wav"));
    fs::copy_file(In("sound.wav"), Out("Take;2x.wav"));
    const std::vector<SFileSpec> files{Spec("out/Songx.wav"), Spec("out/Take;2x.wav")};

    cancel = true;
    m_pController->ExportToQuickTime(SExportSettings(), files);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"Songx.wav", "Take-2x.wav"}));

    cancel = false;
    m_pController->ExportToQuickTime(SExportSettings(), {Spec("out/Songx.wav"), Spec("out/Take-2x.wav")});
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"Song.aif", "Take-2.aif"}));
    const auto codecs = Codecs(Out("Song.aif"));
    EXPECT_EQ(codecs.count("audio"), 1u);
}

// Without the movie engine neither join does anything.
TEST_F(ExportSoundtrackVideoTest, NoMovieEngineNoJoin)
{
    SQuickTime::Terminate_QuickTime();
    ASSERT_FALSE(SQuickTime::IsQuickTimeAvailable());
    m_pController->ExportMuxedToQuicktime(InSpec("take.mov"), InSpec("sound.wav"), Spec("out/joined.mov"));
    fs::copy_file(In("sound.wav"), Out("Songx.wav"));
    m_pController->ExportToQuickTime(SExportSettings(), {Spec("out/Songx.wav")});
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"Songx.wav"});
    EXPECT_TRUE(m_Messages.keys.empty());
}

} // namespace
