/*
 * Makes short test videos, pulls their sound out into WAV files and checks the samples, lengths,
 * error codes and progress reports that result. ReadWav parses each result into a Wav, whose Rms
 * tells a sounding channel from a silent one. The first tests call the extractor directly or
 * through CVideoExport; the later ones reach it through the engine's registered hooks, first
 * alone, then inside a CMixer render and a full movie render. Those hooks are static state shared
 * by the whole process, so the tests that register them set them back to null at their end.
 */
#include "CAudioSession.h"
#include "CMixer.h"
#include "CSoundEngineUtil.h"
#include "CVideoAudioExtraction.h"
#include "CVideoExport.h"
#include "CVideoRenderMux.h"
#include "RecordingProgress.h"
#include "SMovieErrors.h"
#include "TestSupport.h"
#include "VideoFixtures.h"
#include "VideoSoundExtractor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

using tf::test::MakeTestVideo;
using tf::test::ScopedTempDir;
using tf::test::TestVideo;
namespace fs = std::filesystem;

// Fills only the fields these tests vary and leaves the rest of TestVideo at its defaults. A rate
// of 0 is how the silent-video test asks for a clip without sound.
TestVideo Video(double seconds, int rate, std::string pan = "", std::string codec = "pcm_s16le")
{
    TestVideo v;
    v.seconds = seconds;
    v.sampleRate = rate;
    v.pan = std::move(pan);
    v.audioCodec = std::move(codec);
    return v;
}

// The zero defaults matter: ReadWav returns a Wav in this state when the file is too short to hold
// a header.
struct Wav {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<int16_t> samples; // interleaved
    // The size counts single values, so 96000 values on 2 channels are 48000 frames. With no
    // channels the answer is 0 and nothing is divided by zero.
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
    // Root mean square of one channel over [from, to) frames.
    double Rms(int channel, size_t from, size_t to) const
    {
        // Nothing is bounds-checked here: the caller must keep `to` within frames() and `channel`
        // below channels.
        double sum = 0;
        for (size_t i = from; i < to; ++i) {
            // Dividing by 32768 maps 16-bit values to the range from -1 up to just under 1, so
            // levels compare directly with amplitudes such as 0.125.
            const double s = samples[i * size_t(channels) + size_t(channel)] / 32768.0;
            sum += s * s;
        }
        // An empty range gives 0, which reads as silence, so callers make sure their windows hold
        // frames.
        return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
    }
};

// Each byte goes through uint8_t first, because a plain char may be signed and a byte of 0x80 or
// more would then fill the upper bits with ones. Bytes 80 BB 00 00 give 0x80 + 0xBB00, that is
// 48000. The caller must leave four bytes from `at`.
uint32_t LE32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// Reads the canonical 44-byte-header WAV that the extractor writes; the header's
// sizes must agree with the file's.
Wav ReadWav(const fs::path& path)
{
    const std::string b = tf::test::ReadFileBytes(path);
    Wav wav;
    // The ASSERT macros return without a value and cannot be used in a function that returns one.
    // So the length is checked twice: once to record the failure, once to leave before the header
    // is read.
    EXPECT_GE(b.size(), 44u);
    if (b.size() < 44)
        return wav;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(b.substr(36, 4), "data");
    // The RIFF size counts all that follows its own 8 bytes, the data size only what follows the
    // 44-byte header. One second of 48 kHz stereo has 192000 data bytes, a RIFF size of 192036 and
    // a file of 192044 bytes.
    EXPECT_EQ(LE32(b, 4), b.size() - 8);
    EXPECT_EQ(LE32(b, 40), b.size() - 44);
    wav.channels = uint8_t(b[22]) | uint8_t(b[23]) << 8;
    wav.rate = int(LE32(b, 24));
    wav.bits = uint8_t(b[34]) | uint8_t(b[35]) << 8;
    // The data is taken as 16-bit whatever the header says, so a test that cares about the depth
    // has to check `bits` itself.
    wav.samples.resize((b.size() - 44) / 2);
    std::memcpy(wav.samples.data(), b.data() + 44, wav.samples.size() * 2);
    return wav;
}

// No file and no temporary of a save left in the folder.
void ExpectFolderEmpty(const fs::path& folder)
{
    // ADD_FAILURE does not stop the test, so every leftover is listed. The folder must hold
    // nothing of the test's own, which is why the callers keep the source video in another one.
    for (const auto& entry : fs::directory_iterator(folder))
        ADD_FAILURE() << "left behind: " << entry.path();
}

// One video and what its extraction must give. The name becomes part of the test's name, so it has
// to be unique and made of letters and digits.
struct ExtractCase {
    const char* name;
    const char* file;
    TestVideo video;
    // The rate asked of the extractor, which may differ from the video's own and then forces a
    // resampling.
    int rate;
    // The frames expected exactly, or within a coded format's padding.
    bool exactLength;
    // Expected level on the left and right (a full-scale sine ~ 0.707 x amplitude).
    bool leftSounds;
    bool rightSounds;
};

class ExtractFormats : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractFormats, GivesStereo16BitWavOfTheVideosLength)
{
    const ExtractCase& c = GetParam();
    ScopedTempDir source;
    ScopedTempDir out;
    const fs::path video = source / c.file;
    ASSERT_TRUE(MakeTestVideo(video.string(), c.video));
    const fs::path wavPath = out / "sound.wav";

    RecordingProgress progress;
    VideoSoundExtractor extractor;
    ASSERT_EQ(extractor.Run(video.string(), wavPath.string(), c.rate, &progress), 0);

    const Wav wav = ReadWav(wavPath);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.rate, c.rate);
    // The length follows the requested rate, not the source's: 2 s of 44100 Hz sound asked for at
    // 48000 must give 96000 frames.
    const auto expected = size_t(std::llround(c.video.seconds * c.rate));
    if (c.exactLength)
        EXPECT_EQ(wav.frames(), expected);
    else
        EXPECT_NEAR(double(wav.frames()), double(expected), 0.05 * c.rate); // encoder delay and padding

    // The sine (amplitude 1/8 from ffmpeg's generator) is where it should be,
    // up to the last tenth of a second: the tail is written.
    const size_t n = wav.frames();
    // Keeps the windows below inside the file. Without it, a very short result would make `n -
    // rate / 10` wrap around to a huge unsigned index.
    ASSERT_GT(n, size_t(c.rate / 5));
    // Two windows, one early and one at the very end. For 96000 frames at 48 kHz they are 4800 to
    // 9600 and 91200 to 95984.
    for (const auto& [from, to] : {std::pair<size_t, size_t>{size_t(c.rate / 10), size_t(c.rate / 5)},
                                   std::pair<size_t, size_t>{n - size_t(c.rate / 10), n - 16}}) {
        // An amplitude of 1/8 has an RMS of about 0.088, well over the 0.02 limit. Comparing the
        // two booleans tests both ways: a side that should be silent fails if it sounds.
        EXPECT_EQ(wav.Rms(0, from, to) > 0.02, c.leftSounds) << "left from " << from;
        EXPECT_EQ(wav.Rms(1, from, to) > 0.02, c.rightSounds) << "right from " << from;
    }
    if (c.leftSounds && c.rightSounds) { // a centred or mono source sits in the middle
        EXPECT_NEAR(wav.Rms(0, 0, n), wav.Rms(1, 0, n), 0.01);
    }

    // front() and back() are undefined on an empty vector, so this check has to stop the test.
    ASSERT_FALSE(progress.values.empty());
    EXPECT_EQ(progress.values.back(), 100);
    EXPECT_EQ(progress.calls.front(), "SetTitle Extracting Video's Audio...");
    EXPECT_EQ(progress.calls.back(), "Finish");
}

// The PCM cases expect an exact length, the aac, ac3 and mp3 ones only a near one. The pan strings
// put the tone into a single 5.1 channel: front left must come out on the left only, centre on
// both sides.
INSTANTIATE_TEST_SUITE_P(
    Videos, ExtractFormats,
    ::testing::Values(
        ExtractCase{"MovPcm44100Resampled", "clip.mov", Video(2.0, 44100, "", "pcm_s16le"), 48000, true, true, true},
        ExtractCase{"AviPcmMono", "clip.avi", Video(2.0, 48000, "", "pcm_s16le"), 48000, true, true, true},
        ExtractCase{"Mp4Aac", "clip.mp4", Video(2.0, 44100, "", "aac"), 48000, false, true, true},
        ExtractCase{"MovFiveOneLeftOnly", "clip.mov", Video(2.0, 48000, "pan=5.1|FL=c0", "pcm_s16le"), 48000, true,
                    true, false},
        ExtractCase{"Mp4FiveOneCentreAc3", "clip.mp4", Video(2.0, 48000, "pan=5.1|FC=c0", "ac3"), 48000, false, true,
                    true},
        ExtractCase{"AviMp3To22050", "clip.avi", Video(3.0, 44100, "", "libmp3lame"), 22050, false, true, true}),
    [](const ::testing::TestParamInfo<ExtractCase>& info) { return info.param.name; });

TEST(VideoSoundExtractor, VideoWithoutSoundFailsBeforeAnyProgressShows)
{
    ScopedTempDir dir;
    const fs::path video = dir / "silent.mp4";
    ASSERT_TRUE(MakeTestVideo(video.string(), Video(1.0, 0)));
    // A folder of its own for the output, so that the final check can demand that it is completely
    // empty.
    ScopedTempDir out;
    RecordingProgress progress;
    VideoSoundExtractor extractor;
    EXPECT_EQ(extractor.Run(video.string(), (out / "x.wav").string(), 48000, &progress),
              SMovieErrors::kInvalidTrackErr);
    // Not even a title may have been set: the missing track has to be noticed before the progress
    // is touched.
    EXPECT_TRUE(progress.calls.empty());
    // CheckVideo needs no destination and must agree with what Run returned for the same video.
    EXPECT_EQ(VideoSoundExtractor::CheckVideo(video.string()), SMovieErrors::kInvalidTrackErr);
    ExpectFolderEmpty(out.path());
}

TEST(VideoSoundExtractor, AnExtractionThroughTheVideoExportReportsItsProgressAsText)
{
    ScopedTempDir dir;
    const fs::path video = dir / "clip.mov";
    ASSERT_TRUE(MakeTestVideo(video.string(), Video(1.0, 48000)));
    std::vector<std::string> texts;
    // The lambda captures nothing, so the list reaches it through the context pointer. The list is
    // declared before the exporter and therefore outlives it.
    CVideoExport exporter(
        [](const juce::String& text, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(text.toStdString());
        },
        &texts);
    // Starting from -1 shows that a success really writes 0 to the error.
    int error = -1;
    ASSERT_TRUE(exporter.ExtractAudioFromVideoFile(video.wstring(), (dir / "sound.wav").wstring(), 48000, &error));
    EXPECT_EQ(error, 0);
    // With at least two texts, the first and the last checked below are different reports.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "Extracting Video's Audio...");
    EXPECT_EQ(texts.back(), "Extracting Video's Audio... 100%");
    // A failure gives its code and no file.
    texts.clear();
    // The same exporter is used again after a success, so the 0 left in `error` has to be
    // overwritten by the new code.
    EXPECT_FALSE(
        exporter.ExtractAudioFromVideoFile((dir / "none.mov").wstring(), (dir / "no.wav").wstring(), 48000, &error));
    EXPECT_EQ(error, SMovieErrors::kFileNotFoundErr);
    EXPECT_FALSE(fs::exists(dir / "no.wav"));
}

TEST(VideoSoundExtractor, InputsThatCannotBeReadGiveCodes)
{
    ScopedTempDir dir;
    tf::test::WriteFileBytes(dir / "junk.mp4", std::string(4096, 'x'));
    struct Case {
        std::string video;
        int rate;
        short code;
    };
    // The last case names the junk file too, yet expects the parameter error: a rate of 0 must win
    // over whatever is wrong with the content.
    for (const Case& c : {Case{(dir / "missing.mov").string(), 48000, SMovieErrors::kFileNotFoundErr},
                          Case{(dir / "junk.mp4").string(), 48000, SMovieErrors::kCantFindHandlerErr},
                          Case{(dir / "junk.mp4").string(), 0, SMovieErrors::kParamErr}}) {
        VideoSoundExtractor extractor;
        // A null progress is allowed, and the codes must be the same without one.
        EXPECT_EQ(extractor.Run(c.video, (dir / "out.wav").string(), c.rate, nullptr), c.code) << c.video;
        EXPECT_FALSE(fs::exists(dir / "out.wav"));
    }
}

TEST(VideoSoundExtractor, CancelLeavesNoFile)
{
    ScopedTempDir dir;
    const fs::path video = dir / "long.mov";
    ASSERT_TRUE(MakeTestVideo(video.string(), Video(20.0, 48000)));
    ScopedTempDir out;
    // The recorder built with 30 brings about the cancel part of the way through. The 20 s clip
    // leaves plenty of work after that point, so the last value has to stay under 100.
    RecordingProgress progress(30);
    VideoSoundExtractor extractor;
    EXPECT_EQ(extractor.Run(video.string(), (out / "cut.wav").string(), 48000, &progress),
              SMovieErrors::kUserCanceledErr);
    ASSERT_FALSE(progress.values.empty());
    EXPECT_LT(progress.values.back(), 100);
    // Covers both the destination and whatever temporary the extraction was writing to.
    ExpectFolderEmpty(out.path());
}

TEST(VideoSoundExtractor, WidePathsWithNonAsciiNamesAndReplacesTheDestination)
{
    ScopedTempDir dir;
    // Wide names as the application holds them; the file system sees their UTF-8.
    const std::wstring folderName = dir.path().wstring() + L"/Vid\u00e9o \u6620\u50cf";
    const std::wstring videoName = folderName + L"/clip \u00fc.mov";
    const std::wstring wavName = folderName + L"/Ton \u00f6.wav";
    // Goes through JUCE to UTF-8 bytes, so the test's own file calls find the same names that the
    // extractor derives from the wide strings.
    const auto utf8 = [](const std::wstring& w) { return fs::path(juce::String(w.c_str()).toStdString()); };
    fs::create_directory(utf8(folderName));
    const fs::path wav = utf8(wavName);
    ASSERT_TRUE(MakeTestVideo(utf8(videoName).string(), Video(1.0, 44100)));
    // These 12 bytes are shorter than a WAV header, so ReadWav fails below if the old file is
    // still there.
    tf::test::WriteFileBytes(wav, "old contents");

    int error = -1;
    RecordingProgress progress;
    ASSERT_TRUE(VideoSoundExtractor::ExtractAudioFromVideoFile(videoName, wavName, 48000, error, &progress));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadWav(wav).frames(), 48000u);
}

// A 48 kHz session of one track that plays one second of a constant 0.125 on
// both sides, from a WAV file written at path.
void MusicSession(CAudioSession& session, const fs::path& path)
{
    {
        // The inner block matters: the writer finishes the WAV header when it is destroyed, which
        // must happen before the region opens the file.
        juce::WavAudioFormat wav;
        auto stream = juce::File(path.string()).createOutputStream();
        // The writer takes over the released stream and deletes it with itself.
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.release(), 48000, 2, 16, {}, 0));
        // A failed ASSERT leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop their own test as well.
        ASSERT_NE(writer, nullptr);
        // 0.125 is 4096 / 32768, which a 16-bit file can hold exactly, so the mixes can be
        // compared within a narrow tolerance.
        std::vector<float> level(48000, 0.125f);
        const float* channels[] = {level.data(), level.data()};
        ASSERT_TRUE(writer->writeFromFloatArrays(channels, 2, 48000));
    }
    int error = 0;
    session.setSampleRate(48000, error);
    auto* track = session.createTrack(nullptr);
    auto* region = new CAudioRegion(&session);
    region->setSampleRate(48000, error);
    ASSERT_TRUE(region->setFilepath(juce::String(path.string()), error)) << error;
    track->regions().add(region);
    track->setNumChannels();
}

TEST(VideoSoundExtractor, TheEngineReachesTheExtractorOnceRegistered)
{
    ScopedTempDir dir;
    const fs::path video = dir / "clip.avi";
    ASSERT_TRUE(MakeTestVideo(video.string(), Video(1.0, 48000)));
    const fs::path wav = dir / "sound.wav";

    // Clears the hook first, so that the result does not depend on a registration made by an
    // earlier test.
    CVideoAudioExtraction::setExtractor(nullptr);
    int error = 0;
    EXPECT_FALSE(CVideoAudioExtraction::extractAudioFromVideoFile(video.wstring(), wav.wstring(), 44100, error));
    EXPECT_EQ(error, CVideoAudioExtraction::kNoExtractor);

    VideoSoundExtractor::RegisterWithEngine();
    EXPECT_TRUE(CVideoAudioExtraction::extractAudioFromVideoFile(video.wstring(), wav.wstring(), 44100, error));
    EXPECT_EQ(error, 0);
    // The source is 48 kHz, so 44100 frames show that the requested rate passes through the hook
    // to the extractor.
    EXPECT_EQ(ReadWav(wav).frames(), 44100u);
    CVideoAudioExtraction::setExtractor(nullptr);
}

TEST(VideoSoundExtractor, AVideoSoundtrackMixesIntoTheRenderAtItsVolume)
{
    tf::test::ScopedHome home; // the engine's settings
    ScopedTempDir dir;
    const fs::path video = dir / "clip.mov";
    ASSERT_TRUE(MakeTestVideo(video.string(), Video(1.0, 48000)));
    // The music: one second of a constant 0.125 on both sides.
    CAudioSession session;
    ASSERT_NO_FATAL_FAILURE(MusicSession(session, dir / "music.wav"));
    int error = 0;
    VideoSoundExtractor::RegisterWithEngine();
    const fs::path temporary = dir / "extracted";
    {
        // The block destroys the mixer before the extractor is unregistered and the engine closed,
        // while the session it points to still exists.
        CMixer mixer;
        mixer.setExportOnly();
        mixer.setTempDirectory(juce::String(temporary.string()));
        ASSERT_TRUE(mixer.setSession(&session, error));
        EXPECT_FALSE(mixer.hasVideoSoundtrack());
        // A second soundtrack replaces the first, and its file.
        ASSERT_TRUE(mixer.addVideoSoundtrack(video.wstring(), &error)) << error;
        ASSERT_TRUE(mixer.addVideoSoundtrack(video.wstring(), &error)) << error;
        EXPECT_TRUE(mixer.hasVideoSoundtrack());
        std::vector<fs::path> extracted(fs::directory_iterator(temporary), fs::directory_iterator{});
        // Two soundtracks were added but one file remains, so the first one's file went when it
        // was replaced.
        ASSERT_EQ(extracted.size(), 1u);
        const Wav sound = ReadWav(extracted[0]);
        ASSERT_EQ(sound.frames(), 48000u);
        ASSERT_GT(sound.Rms(0, 0, 48000), 0.03); // the tone is there

        for (const float volume : {0.5f, 2.5f}) { // 2.5 is out of range: plays at 1.0
            SCOPED_TRACE(volume);
            // The expected factor: 0.5 stays 0.5, while 2.5 lies over the limit of 2.0 and counts
            // as 1.0.
            const double gain = volume <= 2.0f ? volume : 1.0;
            mixer.setVideoSoundtrackVolume(volume);
            CAudioRenderInfo info;
            const fs::path out = dir / "render.wav";
            info.setDestination(juce::String(out.string()));
            // Float output is needed for the 1e-6 tolerance below; a 16-bit step alone is about
            // 3e-5.
            info.setBitDepth(32, true);
            info.setStopPosition(48000);
            ASSERT_TRUE(mixer.renderAudio(info, error)) << error;
            ASSERT_TRUE(mixer.renderResult(error)) << error;
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader(
                wav.createReaderFor(juce::File(out.string()).createInputStream().release(), true));
            ASSERT_NE(reader, nullptr);
            ASSERT_EQ(reader->lengthInSamples, 48000);
            juce::AudioBuffer<float> mix(2, 48000);
            // Each mixed sample must be the music's constant plus the scaled tone. A tone sample
            // of 4096 at volume 0.5 gives 0.125 + 0.0625 = 0.1875.
            reader->read(&mix, 0, 48000, 0, true, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 48000; ++i)
                    ASSERT_NEAR(mix.getSample(c, i), 0.125 + gain * sound.samples[size_t(i) * 2 + size_t(c)] / 32768.0,
                                1e-6)
                        << "channel " << c << " frame " << i;
        }
        mixer.deleteVideoSoundtrack();
        EXPECT_FALSE(mixer.hasVideoSoundtrack());
        EXPECT_TRUE(fs::is_empty(temporary));
        // The session still has just its music track, so the soundtrack leaves no track behind in
        // it.
        EXPECT_EQ(session.tracks().size(), 1);
    }
    CVideoAudioExtraction::setExtractor(nullptr);
    CSoundEngineUtil::closeApp();
}

// The audio of a video render: the music and the video's own sound at its
// volume, joined with the picture into a movie by the registered muxing. An
// AVI source takes the sound as it is, so the movie's sound compares exactly.
TEST(VideoSoundExtractor, AVideoRenderMuxesTheMixWithThePicture)
{
    tf::test::ScopedHome home; // the engine's settings
    ScopedTempDir dir;
    const fs::path video = dir / "clip.avi";
    // Half a second longer than the music, so the movie has a stretch where only the video's own
    // sound plays.
    ASSERT_TRUE(MakeTestVideo(video.string(), Video(1.5, 48000)));
    const fs::path tone = dir / "tone.wav";
    int error = 0;
    ASSERT_TRUE(VideoSoundExtractor::ExtractAudioFromVideoFile(video.wstring(), tone.wstring(), 48000, error));
    const Wav source = ReadWav(tone);
    fs::remove(tone);
    CAudioSession session;
    ASSERT_NO_FATAL_FAILURE(MusicSession(session, dir / "music.wav"));
    const fs::path temporary = dir / "temporary";
    fs::create_directory(temporary);
    const fs::path out = dir / "movie.avi";

    CMixer mixer;
    mixer.setExportOnly();
    mixer.setTempDirectory(juce::String(temporary.string()));
    ASSERT_TRUE(mixer.setSession(&session, error));
    CAudioRenderInfo info;
    info.setRenderType(kRenderVideoAudio);
    info.setVideoSource(juce::String(video.string()));
    info.setMixAudioFromVideoFile(true);
    info.setAudioFromVideoVolume(0.5f);
    info.setStopPosition(48000);
    info.setDestination(juce::String(out.string()));

    // Without the muxing, or without the video, nothing starts.
    CVideoRenderMux::setMuxer(nullptr);
    EXPECT_FALSE(mixer.renderAudio(info, error));
    EXPECT_EQ(error, CVideoRenderMux::kNoMuxer);
    // The only registration this test makes; the render below needs the video's sound as well as
    // the muxing. Both hooks are cleared at the end.
    CVideoExport::RegisterWithEngine();
    // A copy, so that `info` keeps the valid source for the render that follows.
    CAudioRenderInfo missing = info;
    missing.setVideoSource(juce::String((dir / "none.avi").string()));
    EXPECT_FALSE(mixer.renderAudio(missing, error));
    EXPECT_EQ(error, 2);

    ASSERT_TRUE(mixer.renderAudio(info, error)) << error;
    ASSERT_TRUE(mixer.renderResult(error)) << error;
    EXPECT_EQ(mixer.renderedFiles(), juce::StringArray(juce::String(out.string())));
    EXPECT_TRUE(fs::is_empty(temporary));
    const fs::path sound = dir / "movie sound.wav";
    // The movie's sound comes back by the same route as `source`, so the two can be compared
    // sample by sample.
    ASSERT_TRUE(VideoSoundExtractor::ExtractAudioFromVideoFile(out.wstring(), sound.wstring(), 48000, error));
    const Wav movie = ReadWav(sound);
    // The video's sound goes on after the music (the last packet may be cut
    // at the picture's end).
    ASSERT_GE(movie.frames(), 70000u);
    // The counter rises only for a sample that is off by more than two 16-bit steps, which leaves
    // room for rounding. The first three are printed and the total is checked after the loop, so
    // one shift does not flood the log with thousands of messages.
    int wrong = 0;
    for (size_t i = 0; i < 70000; ++i)
        for (size_t c = 0; c < 2; ++c) {
            // Up to frame 48000 the music adds its 0.125; from there on only the tone at half
            // volume is expected.
            const double expected = (i < 48000 ? 0.125 : 0.0) + 0.5 * source.samples[i * 2 + c] / 32768.0;
            if (std::abs(movie.samples[i * 2 + c] / 32768.0 - expected) > 2.0 / 32768.0 && ++wrong < 4)
                ADD_FAILURE() << "frame " << i << " channel " << c << ": " << movie.samples[i * 2 + c] / 32768.0
                              << " instead of " << expected;
        }
    EXPECT_EQ(wrong, 0);

    // A movie that cannot be made (no container for the name): error 7, no
    // file, no temporary left.
    info.setDestination(juce::String((dir / "movie.unknown").string()));
    // Unlike a missing source, this failure does not stop renderAudio: the render starts and the
    // error comes from renderResult.
    ASSERT_TRUE(mixer.renderAudio(info, error)) << error;
    EXPECT_FALSE(mixer.renderResult(error));
    EXPECT_EQ(error, 7);
    EXPECT_FALSE(fs::exists(dir / "movie.unknown"));
    EXPECT_TRUE(fs::is_empty(temporary));
    CVideoRenderMux::setMuxer(nullptr);
    CVideoAudioExtraction::setExtractor(nullptr);
}

} // namespace
