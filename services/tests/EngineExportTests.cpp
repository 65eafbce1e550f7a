/*
 * Exports sound through SJuceSoundEngine and compares the files it writes with noise whose samples
 * the tests already hold. The fixture builds a root track with two noise tracks and a cue; Prepare
 * then puts a new engine on that root with an offset, time and length, a test calls ExportFile
 * with its settings, and Read loads the result through JUCE. The engine works on the fixture's
 * tracks by pointer, so it has to go before they do. The last two tests need no project: they use
 * the engine's static calls, which take the sound out of a video or join a sound to a picture.
 */
#include "AudioTestFiles.h"
#include "BroadcastTestSupport.h"
#include "ElementTestSupport.h"
#include "GeneratedCueSupport.h"
#include "RecordingProgress.h"
#include "SExportSettings.h"
#include "SJuceSoundEngine.h"
#include "SSeqElementBlock.h"
#include "SSeqTrack.h"
#include "TestSupport.h"
#include "VideoFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace tf::test;
namespace fs = std::filesystem;

namespace {

// The noise is made at this rate, so exports at another rate are checked for length and format but
// not sample by sample.
constexpr int kRate = 48000;
constexpr double kFileSeconds = 10.0;

// A file as read back: format, rate, depth and samples.
struct ReadBack {
    juce::String format;
    double rate = 0;
    int bits = 0;
    juce::AudioBuffer<float> samples;
};

ReadBack Read(const fs::path& path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(path.string())));
    ReadBack result;
    // A file that is missing or not recognised comes back with rate 0, no channels and no frames,
    // so the caller's checks fail instead of the helper.
    if (reader == nullptr)
        return result;
    result.format = reader->getFormatName();
    result.rate = reader->sampleRate;
    result.bits = int(reader->bitsPerSample);
    // The read fills an existing buffer, so it is sized to the file first. Integer samples arrive
    // as floats from -1 to 1, which lets 16-bit, 24-bit and float files share the same comparison.
    result.samples.setSize(int(reader->numChannels), int(reader->lengthInSamples));
    reader->read(&result.samples, 0, int(reader->lengthInSamples), 0, true, true);
    return result;
}

// Sorted, since a directory iterator promises no order. Subfolders are listed by name too, but not
// what is inside them.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A project of two plain tracks "A" and "B" that play stereo 48 kHz noise of
// their own from 0 to 10 s, and a cue of two layers from 6 s to 10 s, under a
// root track; an export adapter is built on the root as the export controller
// builds it.
class EngineExportTest : public BroadcastTest {
protected:
    void SetUp() override
    {
        BroadcastTest::SetUp();
        // JUCE takes the thread that creates its message manager as the message thread, so it is
        // created here, before an engine exists.
        juce::MessageManager::getInstance();
        m_pCue = std::make_unique<GeneratedCueFiles>(OneBlockCue(21, "Cue", 2));
        ASSERT_TRUE(m_pCue->IsReady());
        for (int i = 0; i < 2; ++i) {
            // The seeds 40 and 41 give each track noise of its own, so an export that swapped or
            // dropped a track would not match.
            m_Noise[i] = makeNoise(2, uint64_t(kFileSeconds * kRate), kRate, 16, uint32_t(40 + i));
            const auto path = m_Dir.path() / ("noise" + std::to_string(i) + ".wav");
            writeAudioFile(path, m_Noise[i], "wav");
            ASSERT_EQ(m_Files[i].Open(SFileSpec(SString::FromUTF8(path.string()))), 0);
            m_Tracks[i].reset(new SSeqTrack(SSeqTrackBase::kUsageAudio, nullptr));
            m_Tracks[i]->SetName(SString::FromUTF8(i == 0 ? "A" : "B"));
            AddFile(i, 0.0, 1);
            m_Root.AddChildTrack(m_Tracks[i]);
        }
        m_pGroup.reset(new SSeqTrack(SSeqTrackBase::kUsageGroup, m_pCue->File()));
        m_pGroup->SetName(SString::FromUTF8("Cue"));
        m_pGroup->CreateLayerTracks();
        // The order of the children decides the numbers in the names of per-track files: A is 1, B
        // is 2 and the cue starts at 3.
        m_Root.AddChildTrack(m_pGroup);
        m_pGroup->AddElement(SSeqElementBlock::MakeFromCueBlocking(*m_pCue->Blocking(), 1, false), STime(6.0));
        // Change events still waiting from the setup go out now, before Prepare builds an engine
        // on these tracks.
        SBroadcast::Get()->BroadcastAllWaiting();
        m_Out = m_Dir.path() / "out";
        fs::create_directory(m_Out);
    }
    // The order follows who points at whom. The engine goes first, as it was given the address of
    // m_Root. The root then lets go of its children, so that the resets below can free the tracks.
    // The cue files go after the group track that was built on them, and the base fixture comes
    // last.
    void TearDown() override
    {
        m_pEngine.reset();
        SMediaMgr::Destroy();
        m_Root.ClearChildTracks();
        m_pGroup.reset();
        for (auto& track : m_Tracks)
            track.reset();
        m_pCue.reset();
        BroadcastTest::TearDown();
    }
    // Another 10 s of track `index`'s noise at `start` seconds.
    void AddFile(int index, double start, uint32_t clips)
    {
        // Made at 0 without a track; AddElement gives it its real place.
        auto element = TestElement::Make(0, kFileSeconds);
        element->SetSourceFile(&m_Files[index]);
        // At least one clip is needed, as a test element has none by default and would then offer
        // no sound. One clip covers the whole 10 s; four would be 2.5 s each and follow one
        // another in the file.
        element->SetClips(clips, 0.0);
        m_Tracks[index]->AddElement(element, STime(start));
    }
    // The adapter, prepared for the range [start, start + length) with the
    // given project offset.
    SJuceSoundEngine& Prepare(double offset, double start, double length)
    {
        // Each call replaces the engine, so a reference returned by an earlier call is no longer
        // valid. The new engine also starts with its own list of exported files.
        m_pEngine = std::make_unique<SJuceSoundEngine>(&m_Root);
        m_pEngine->OnDocumentOpened(false);
        m_pEngine->SetTime(STime(start), true);
        m_pEngine->SetProjectLength(STime(length));
        // At full level the output equals the plain sum of the tracks, which is what Expected
        // computes.
        m_pEngine->SetMasterLevel(1.0f);
        m_pEngine->SetProjectOffset(STime(offset));
        return *m_pEngine;
    }
    // What track `index` (or both tracks, -1) plays at channel c, frame f.
    double Expected(int index, int c, uint64_t f) const
    {
        // The sum leaves out the cue, so comparing a mix only works for ranges that end by 6 s.
        // Frames count from the start of the project and must stay below 480,000, the length of
        // the noise.
        return index < 0 ? m_Noise[0].sample(c, f) + m_Noise[1].sample(c, f) : m_Noise[index].sample(c, f);
    }
    // The file holds what the tracks play from `first`, frame for frame.
    void ExpectTracks(const ReadBack& file, int index, uint64_t first, double tolerance) const
    {
        // Stops this helper before the loop asks for a channel that the file does not have.
        ASSERT_EQ(file.samples.getNumChannels(), 2);
        // Only the first three differences are printed, while the count goes on. A wholly wrong
        // stereo file of 3 s would otherwise print 288,000 messages.
        int wrong = 0;
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < file.samples.getNumSamples(); ++f)
                if (std::abs(file.samples.getSample(c, f) - Expected(index, c, first + uint64_t(f))) > tolerance &&
                    ++wrong < 4)
                    ADD_FAILURE() << "channel " << c << " frame " << f << ": " << file.samples.getSample(c, f)
                                  << " instead of " << Expected(index, c, first + uint64_t(f));
        EXPECT_EQ(wrong, 0);
    }
    SFileSpec Spec(const fs::path& path) const { return SFileSpec(SString::FromUTF8(path.string())); }

    ScopedHome m_Home;
    ScopedTempDir m_Dir;
    fs::path m_Out;
    std::unique_ptr<GeneratedCueFiles> m_pCue;
    SSeqTrack m_Root{SSeqTrackBase::kUsageGroup, nullptr};
    boost::shared_ptr<SSeqTrack> m_Tracks[2];
    boost::shared_ptr<SSeqTrack> m_pGroup;
    AudioData m_Noise[2];
    // The elements are given pointers to these files, so the files must outlive the tracks;
    // several elements may share one file.
    SSoundFile m_Files[2];
    // Declared last and therefore destroyed first, ahead of the root track it points to.
    std::unique_ptr<SJuceSoundEngine> m_pEngine;
};

TEST_F(EngineExportTest, MixedExportsRenderTheirRangeAtTheChosenRateAndFormat)
{
    // One step of a 16-bit sample, about 0.00003, allows for rounding on export; the tiny addition
    // allows for rounding in the comparison itself.
    constexpr double kStep16 = 1.0 / 32768.0 + 1e-9;
    struct Case {
        const char* what;
        int32_t kind;
        // The rows expect 22,050 Hz for quality 0, 32,000 for 1, 44,100 for 2, 48,000 for 3 and
        // 96,000 for 4. The value 99 is outside that run and is expected to give 48,000.
        int32_t quality;
        int32_t bitDepth;
        int32_t fileType;
        double offset, time, length;
        double rate;
        const char* format;
        int bits;
        double firstSecond; // where the file's sound starts; < 0: not compared (converted rate)
    };
    const Case cases[] = {
        // The full soundtrack starts at the project offset, whatever the time.
        {"full soundtrack", 1, 3, 0, 0, 2.0, 7.0, 3.0, 48000, "WAV file", 16, 2.0},
        {"full soundtrack, float", 1, 99, 1, 0, 1.0, 1.0, 2.0, 48000, "WAV file", 32, 1.0},
        // AIFF has no 32-bit samples: the float choice gives 24 bits.
        {"full soundtrack, AIFF", 1, 3, 1, 1, 3.0, 3.0, 1.5, 48000, "AIFF file", 24, 3.0},
        // A selection and selected blocks start at the engine's time; the
        // selection uses the chosen rate too.
        {"selection", 3, 0, 0, 0, 0.0, 4.0, 2.0, 22050, "WAV file", 16, -1},
        {"selection at 96 kHz", 3, 4, 0, 1, 0.0, 4.0, 1.0, 96000, "AIFF file", 16, -1},
        {"selected blocks", 6, 3, 0, 0, 1.0, 4.5, 1.0, 48000, "WAV file", 16, 4.5},
        {"selected blocks at 44.1 kHz", 6, 2, 0, 0, 0.0, 2.0, 1.0, 44100, "WAV file", 16, -1},
        {"full soundtrack at 32 kHz", 1, 1, 0, 0, 1.0, 0.0, 1.0, 32000, "WAV file", 16, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SJuceSoundEngine& engine = Prepare(c.offset, c.time, c.length);
        const fs::path destination = m_Out / (c.fileType == 1 ? "mix.aiff" : "mix.wav");
        // The destination already exists, so the export has to replace it. The listing after the
        // export must show this one name, so nothing temporary may stay beside it.
        writeBytes(destination, "an earlier export");
        RecordingProgress progress;
        SExportSettings settings;
        settings.SetExportType(ExportType(c.kind));
        settings.SetQuality(ExportQuality(c.quality));
        settings.SetBitDepth(ExportBitDepth(c.bitDepth));
        settings.SetFileType(ExportFileType(c.fileType));
        settings.SetProgressBox(&progress);
        ASSERT_EQ(engine.ExportFile(Spec(destination), settings), 0);
        EXPECT_EQ(FilesIn(m_Out), std::vector<std::string>{destination.filename().string()});
        ASSERT_EQ(engine.GetExportedFiles().size(), 1u);
        EXPECT_EQ(engine.GetExportedFiles()[0].GetPath().ToUTF8(), destination.string());

        const ReadBack file = Read(destination);
        EXPECT_EQ(file.format, c.format);
        EXPECT_EQ(file.rate, c.rate);
        EXPECT_EQ(file.bits, c.bits);
        // The AIFF row of 1.5 s at 48 kHz must give 72,000 frames. Rounding keeps a product just
        // below a whole number from losing a frame.
        EXPECT_EQ(file.samples.getNumSamples(), int(std::llround(c.length * c.rate)));
        // The selected blocks row has offset 1 and time 4.5 and is compared from frame 216,000, so
        // an export that began at the offset would fail.
        if (c.firstSecond >= 0)
            ExpectTracks(file, -1, uint64_t(c.firstSecond * kRate), c.bits == 32 ? 1e-6 : kStep16);
        EXPECT_EQ(progress.maximum, 100);
        ASSERT_FALSE(progress.values.empty());
        // A mixed export that is not marked as a first stage reports from 30 up to 100 and then
        // finishes the box.
        EXPECT_EQ(progress.values.front(), 30);
        EXPECT_EQ(progress.values.back(), 100);
        ASSERT_FALSE(progress.calls.empty());
        EXPECT_EQ(progress.calls.back(), "Finish");
        // Cases alternate between two names, so a file left here would show up in the next case's
        // listing.
        fs::remove(destination);
    }
}

TEST_F(EngineExportTest, TrackAndLayerExportsWriteOneFilePerTrack)
{
    struct Case {
        int32_t kind;
        // The order matters twice: it must equal the sorted listing, and the checks below take the
        // first two names as tracks A and B and the last as the cue.
        std::vector<std::string> files;
    };
    // Tracks: the cue's group track mixes its layers; layers: one file each.
    const Case cases[] = {
        {4, {"Song 1 A.wav", "Song 2 B.wav", "Song 3 Cue.wav"}},
        {5, {"Song 1 A.wav", "Song 2 B.wav", "Song 3 Layer 1.wav", "Song 4 Layer 2.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Offset and time differ on purpose. These kinds start at the offset, so the range is 2 s
        // to 4 s; starting at the time would give 8 s to 10 s, which lies inside the cue.
        SJuceSoundEngine& engine = Prepare(2.0, 8.0, 2.0);
        SExportSettings settings;
        settings.SetExportType(ExportType(c.kind));
        settings.SetRenderIsFirstStage(true);
        RecordingProgress progress;
        settings.SetProgressBox(&progress);
        // The given name only supplies the folder, stem and extension. Each file adds a number and
        // the track's name, and no plain Song.wav may appear.
        ASSERT_EQ(engine.ExportFile(Spec(m_Out / "Song.wav"), settings), 0);
        EXPECT_EQ(FilesIn(m_Out), c.files);
        EXPECT_EQ(engine.GetExportedFiles().size(), c.files.size());
        // Each plain track's file holds that track alone from the offset; the
        // cue starts at 6 s, after the range.
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(c.files[size_t(i)]);
            const ReadBack file = Read(m_Out / c.files[size_t(i)]);
            EXPECT_EQ(file.samples.getNumSamples(), 2 * kRate);
            ExpectTracks(file, i, 2 * kRate, 1.0 / 32768.0 + 1e-9);
        }
        const ReadBack cue = Read(m_Out / c.files.back());
        EXPECT_EQ(cue.samples.getNumSamples(), 2 * kRate);
        // Exactly zero is required, so a cue outside the range must add nothing at all. For the
        // layers this looks at the last one.
        EXPECT_EQ(cue.samples.getMagnitude(0, cue.samples.getNumSamples()), 0.0f);
        // Further steps follow: the progress stays at 20.
        EXPECT_EQ(progress.values.back(), 20);
        for (const auto& name : c.files)
            fs::remove(m_Out / name);
    }
}

TEST_F(EngineExportTest, CancelAndRefusalsLeaveNoFile)
{
    // Five minutes of sound, so that the render is still running when the
    // first poll sees the cancel.
    for (int i = 1; i < 30; ++i)
        AddFile(0, kFileSeconds * i, 1);
    // With the element from the setup, track A now holds 30 elements of 10 s, which fills the 300
    // s asked for below.
    SBroadcast::Get()->BroadcastAllWaiting();
    // These are the kinds the engine accepts; 2 and 7 are refused further down.
    for (int32_t kind : {1, 3, 4, 5, 6}) {
        SCOPED_TRACE(kind);
        SJuceSoundEngine& engine = Prepare(0.0, 0.0, 300.0);
        // Unlike the boxes in the other tests, this one is built with 0 and cancels the export.
        RecordingProgress progress(0);
        SExportSettings settings;
        settings.SetExportType(ExportType(kind));
        settings.SetProgressBox(&progress);
        EXPECT_EQ(engine.ExportFile(Spec(m_Out / "cancelled.wav"), settings), -128);
        // Kinds 4 and 5 write several files, and none of them may remain, neither in the folder
        // nor in the engine's list.
        EXPECT_TRUE(FilesIn(m_Out).empty());
        EXPECT_TRUE(engine.GetExportedFiles().empty());
    }

    struct Refusal {
        const char* what;
        int32_t kind;
        double length;
        fs::path destination;
        // The rows expect -50 when the kind, range or folder cannot be used, and -47 when
        // something at the destination cannot be removed.
        int16_t result;
    };
    // The inner folder keeps the outer one from being empty, so a plain delete of the destination
    // fails.
    fs::create_directories(m_Out / "folder" / "inside");
    const Refusal refusals[] = {
        {"kind 2", 2, 2.0, m_Out / "a.wav", -50},
        {"kind 7", 7, 2.0, m_Out / "a.wav", -50},
        {"empty range", 1, 0.0, m_Out / "a.wav", -50},
        {"missing folder", 1, 2.0, m_Out / "missing" / "a.wav", -50},
        {"a folder that cannot be deleted", 1, 2.0, m_Out / "folder", -47},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        SJuceSoundEngine& engine = Prepare(0.0, 0.0, r.length);
        // No progress box is set here, so an export has to cope without one.
        SExportSettings settings;
        settings.SetExportType(ExportType(r.kind));
        EXPECT_EQ(engine.ExportFile(Spec(r.destination), settings), r.result);
        EXPECT_EQ(FilesIn(m_Out), std::vector<std::string>{"folder"});
        // The listing above does not look inside the folder, so its contents are checked
        // separately.
        EXPECT_TRUE(fs::is_directory(m_Out / "folder" / "inside"));
    }

    // The adapter renders again afterwards.
    SJuceSoundEngine& engine = Prepare(0.0, 0.0, 1.0);
    SExportSettings settings;
    EXPECT_EQ(engine.ExportFile(Spec(m_Out / "after.wav"), settings), 0);
    // Untouched settings are expected to give 48 kHz, so 1 s comes out as 48,000 frames.
    EXPECT_EQ(Read(m_Out / "after.wav").samples.getNumSamples(), kRate);
}

TEST(EngineExport, ExtractsTheSoundOfAVideoAt48kHz)
{
    ScopedTempDir dir;
    const fs::path video = dir.path() / "clip.mov";
    tf::test::TestVideo v;
    v.seconds = 1.0;
    // Differs from the 48 kHz expected below, so a sound passed on without conversion would be
    // noticed: 1 s would have 44,100 frames.
    v.sampleRate = 44100;
    ASSERT_TRUE(tf::test::MakeTestVideo(video.string(), v));
    const fs::path wav = dir.path() / "sound.wav";
    writeBytes(wav, "an earlier file");
    ASSERT_TRUE(SJuceSoundEngine::ExtractAudioFromVideo(SFileSpec(SString::FromUTF8(video.string())),
                                                        SFileSpec(SString::FromUTF8(wav.string()))));
    const ReadBack sound = Read(wav);
    EXPECT_EQ(sound.rate, 48000);
    EXPECT_EQ(sound.bits, 16);
    EXPECT_EQ(sound.samples.getNumChannels(), 2);
    EXPECT_EQ(sound.samples.getNumSamples(), 48000);
    // The conversion changes the samples, so the test only asks that the result is not silent.
    EXPECT_GT(sound.samples.getMagnitude(0, sound.samples.getNumSamples()), 0.05f);

    // A video without sound: false, and the earlier file stays as it was.
    const std::string extracted = readBytes(wav);
    const fs::path silent = dir.path() / "silent.mp4";
    // A rate of 0 makes the test video without sound.
    v.sampleRate = 0;
    ASSERT_TRUE(tf::test::MakeTestVideo(silent.string(), v));
    EXPECT_FALSE(SJuceSoundEngine::ExtractAudioFromVideo(SFileSpec(SString::FromUTF8(silent.string())),
                                                         SFileSpec(SString::FromUTF8(wav.string()))));
    EXPECT_EQ(readBytes(wav), extracted);
}

// An AVI movie takes the sound as it is, so it compares sample for sample.
TEST(EngineExport, MuxesASoundWithThePictureOfAVideo)
{
    ScopedHome home;
    ScopedTempDir dir;
    const fs::path video = dir.path() / "clip.avi";
    tf::test::TestVideo v;
    v.seconds = 1.0;
    // The picture has no sound of its own, so what is read back from the movie can only come from
    // the noise.
    v.sampleRate = 0;
    ASSERT_TRUE(tf::test::MakeTestVideo(video.string(), v));
    // Half a second, 24,000 frames, against a picture of 1 s. The length read back must still be
    // 24,000, so the sound may not be stretched or filled up to the picture's end.
    const AudioData noise = makeNoise(2, kRate / 2, kRate, 16, 7);
    const fs::path sound = dir.path() / "sound.wav";
    writeAudioFile(sound, noise, "wav");
    const fs::path movie = dir.path() / "movie.avi";
    writeBytes(movie, "an earlier file");
    const auto spec = [](const fs::path& path) { return SFileSpec(SString::FromUTF8(path.string())); };

    SExportSettings settings;
    RecordingProgress progress;
    settings.SetProgressBox(&progress);
    ASSERT_TRUE(SJuceSoundEngine::ExportMuxedVideoAndAudio(spec(video), spec(sound), spec(movie), settings));
    EXPECT_EQ(progress.values.back(), 100);
    const fs::path back = dir.path() / "back.wav";
    // Extraction gives 48 kHz and 16 bits, which the noise already has, so this way back changes
    // no sample.
    ASSERT_TRUE(SJuceSoundEngine::ExtractAudioFromVideo(spec(movie), spec(back)));
    const ReadBack read = Read(back);
    ASSERT_EQ(read.samples.getNumSamples(), int(noise.frames()));
    // Each differing sample adds 1, as a true comparison counts as 1. There is no tolerance here,
    // unlike in the export tests.
    int wrong = 0;
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < read.samples.getNumSamples(); ++f)
            wrong += read.samples.getSample(c, f) != float(noise.sample(c, uint64_t(f)));
    EXPECT_EQ(wrong, 0);

    // A sound the engine cannot read: false, and the movie made before stays as it was.
    const std::string made = readBytes(movie);
    const fs::path junk = dir.path() / "junk.wav";
    // The name looks like a sound but the contents are not one, and the destination is the good
    // movie made above, so a failure that had already begun writing would show.
    writeBytes(junk, "not a sound");
    EXPECT_FALSE(SJuceSoundEngine::ExportMuxedVideoAndAudio(spec(video), spec(junk), spec(movie), settings));
    EXPECT_EQ(readBytes(movie), made);
}

} // namespace
