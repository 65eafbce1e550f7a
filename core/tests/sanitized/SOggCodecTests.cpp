/*
 * Runs the Ogg Vorbis codec on generated tones and compares what comes back: format, length and
 * level, the exact samples of a rate conversion, error codes and the files left in the folder.
 * Encode and Decode make a fresh codec for each call and return 0 or an error code. As the
 * compression is lossy, a round trip is judged by its level, while conversions are compared sample
 * by sample with a plain decode of the same Ogg file. Failure tests put old contents at the
 * destination first, because a failed or cancelled run must keep them and leave no temporary file.
 */
#include "SFileSpec.h"
#include "SOggCodec.h"
#include "SProgressBoxBase.h"
#include "SString.h"

#include "FileSpecSupport.h"
#include "OggTestAudio.h"
#include "RecordingProgress.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <vorbis/codec.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

using tf::test::PcmAudio;
namespace fs = std::filesystem;

using tf::test::FileSpecOf;

short Encode(const fs::path& wav, const fs::path& ogg, SProgressBoxBase* progress = nullptr)
{
    SOggCodec codec;
    return codec.EncodeFile(SOggCodec::kOutputQualitySource, FileSpecOf(wav), FileSpecOf(ogg), progress);
}

// The quality is a plain int so that the parameter tables can list numbers; it is cast to the
// codec's enum here.
short Decode(const fs::path& ogg, const fs::path& wav, int quality = SOggCodec::kOutputQualitySource,
             SProgressBoxBase* progress = nullptr)
{
    SOggCodec codec;
    return codec.DecodeFile(SOggCodec::eOutputQuality(quality), FileSpecOf(ogg), FileSpecOf(wav), progress);
}

// The files in a folder, by name.
std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// For amplitudes, hence the factor 20: equal levels give 0 and half the level about -6. The
// tolerance of 1.0 used by the tests allows a deviation of roughly 11 percent.
double Decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

struct RoundTripCase {
    int rate;
    int channels;
};

class OggRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(OggRoundTrip, KeepsChannelsRateLengthAndLevel)
{
    const auto [rate, channels] = GetParam();
    tf::test::ScopedTempDir dir;
    const size_t frames = size_t(rate) + 333; // about one second, not a whole number of blocks
    const PcmAudio source = tf::test::MakeTone(rate, channels, frames);
    tf::test::WriteWav(dir / "in.wav", source);

    ASSERT_EQ(0, Encode(dir / "in.wav", dir / "music.ogg"));
    ASSERT_EQ(0, Decode(dir / "music.ogg", dir / "out.wav"));

    const PcmAudio result = tf::test::ReadDecodedWav(dir / "out.wav");
    ASSERT_EQ(rate, result.rate);
    ASSERT_EQ(channels, result.channels);
    // The length may differ by up to 64 frames here, about 1.5 ms at 44100 Hz.
    EXPECT_NEAR(double(frames), double(result.Frames()), 64.0);
    for (int c = 0; c < channels; ++c) {
        // Away from the edges, where the codec's windows ramp in and out.
        const size_t margin = size_t(rate) / 10;
        const double expected = source.Rms(c, margin, frames - margin);
        EXPECT_NEAR(0.0, Decibels(result.Rms(c, margin, frames - margin) / expected), 1.0) << "channel " << c;
    }
    // The exact listing also shows that neither direction leaves a temporary file behind.
    EXPECT_EQ((std::vector<std::string>{"in.wav", "music.ogg", "out.wav"}), Listing(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(RatesAndChannels, OggRoundTrip,
                         ::testing::Values(RoundTripCase{22050, 1}, RoundTripCase{22050, 2}, RoundTripCase{44100, 1},
                                           RoundTripCase{44100, 2}, RoundTripCase{48000, 1}, RoundTripCase{48000, 2}),
                         [](const auto& info) {
                             // Gives names such as "44100Hz_2ch". They must be unique within the
                             // suite and consist of letters, digits and underscores.
                             return std::to_string(info.param.rate) + "Hz_" + std::to_string(info.param.channels) +
                                    "ch";
                         });

// The decoded file at the source rate is the reference for the converted ones.
struct RateCase {
    int sourceRate;
    int quality;
    int expectedRate;
};

class OggRateConversion : public ::testing::TestWithParam<RateCase> {};

TEST_P(OggRateConversion, HalvesAndDoublesEveryFrame)
{
    const auto [sourceRate, quality, expectedRate] = GetParam();
    for (int channels : {1, 2}) {
        tf::test::ScopedTempDir dir;
        // An odd frame count: the last frame of a halving has no partner.
        tf::test::WriteWav(dir / "in.wav", tf::test::MakeTone(sourceRate, channels, size_t(sourceRate / 2) + 77));
        ASSERT_EQ(0, Encode(dir / "in.wav", dir / "music.ogg"));
        ASSERT_EQ(0, Decode(dir / "music.ogg", dir / "full.wav"));
        // Both WAV files come from the same Ogg file, so the loss of the compression is the same
        // in each and the conversion can be checked exactly.
        ASSERT_EQ(0, Decode(dir / "music.ogg", dir / "converted.wav", quality));
        const PcmAudio full = tf::test::ReadDecodedWav(dir / "full.wav");
        const PcmAudio converted = tf::test::ReadDecodedWav(dir / "converted.wav");
        ASSERT_EQ(expectedRate, converted.rate);
        ASSERT_EQ(channels, converted.channels);

        if (expectedRate * 2 == sourceRate) {
            // Rounded up, so that an unpaired last frame still yields one: 22127 decoded frames
            // would give 11064.
            ASSERT_EQ((full.Frames() + 1) / 2, converted.Frames());
            for (size_t i = 0; i < converted.Frames(); ++i)
                for (int c = 0; c < channels; ++c) {
                    const int a = full.At(2 * i, c);
                    // Without a partner the last frame is averaged with itself and so comes out
                    // unchanged.
                    const int b = 2 * i + 1 < full.Frames() ? full.At(2 * i + 1, c) : a;
                    // Integer division rounds toward zero, and the codec has to match that: -3 and
                    // 0 give -1, not -2.
                    ASSERT_EQ((a + b) / 2, converted.At(i, c)) << "frame " << i << " channel " << c;
                }
        } else if (expectedRate == sourceRate * 2) {
            ASSERT_EQ(full.Frames() * 2, converted.Frames());
            for (size_t i = 0; i < full.Frames(); ++i)
                for (int c = 0; c < channels; ++c) {
                    // Doubling repeats each frame and does not interpolate: frame 5 appears as
                    // frames 10 and 11.
                    ASSERT_EQ(full.At(i, c), converted.At(2 * i, c));
                    ASSERT_EQ(full.At(i, c), converted.At(2 * i + 1, c));
                }
        } else {
            EXPECT_EQ(full.samples, converted.samples);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Qualities, OggRateConversion,
                         ::testing::Values(RateCase{44100, 1, 22050}, RateCase{22050, 2, 44100},
                                           RateCase{44100, 2, 44100}, RateCase{22050, 1, 22050},
                                           RateCase{48000, 1, 48000}, RateCase{48000, 2, 48000},
                                           RateCase{44100, 3, 44100}),
                         [](const auto& info) {
                             return std::to_string(info.param.sourceRate) + "Hz_quality" +
                                    std::to_string(info.param.quality);
                         });

class OggCodecFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        tf::test::WriteWav(dir / "in.wav", tf::test::MakeTone(44100, 2, kFrames));
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on
        // music.ogg being there.
        ASSERT_EQ(0, Encode(dir / "in.wav", dir / "music.ogg"));
        ogg = tf::test::ReadFileBytes(dir / "music.ogg");
    }

    // Decoding `bytes` must fail with `expected` and leave the destination's old
    // contents and no other file behind.
    void ExpectCleanDecodeFailure(const std::string& what, const std::string& bytes, short expected)
    {
        SCOPED_TRACE(what);
        tf::test::WriteFileBytes(dir / "bad.ogg", bytes);
        // Known old contents: if the decoder wrote straight into the destination, or deleted it on
        // failure, the comparison below would show it.
        tf::test::WriteFileBytes(dir / "out.wav", "previous");
        EXPECT_EQ(expected, Decode(dir / "bad.ogg", dir / "out.wav"));
        EXPECT_EQ("previous", tf::test::ReadFileBytes(dir / "out.wav"));
        EXPECT_EQ((std::vector<std::string>{"bad.ogg", "in.wav", "music.ogg", "out.wav"}), Listing(dir.path()));
    }

    // 132300 frames, which at two channels of 16 bits make 529200 bytes of audio.
    static constexpr long kFrames = 3 * 44100; // several pages of audio
    tf::test::ScopedTempDir dir;
    std::string ogg;
};

TEST_F(OggCodecFiles, DamagedOggFailsAndLeavesNoOutput)
{
    ExpectCleanDecodeFailure("garbage", "not an ogg file at all", kBadCompressionErr);
    // 200 bytes end before the Vorbis headers are complete. Failures up to this point give
    // kBadCompressionErr, while those in the audio after good headers give kBadSoundFileErr.
    ExpectCleanDecodeFailure("headers cut", ogg.substr(0, 200), kBadCompressionErr);

    // A page of audio overwritten with noise: its checksum fails, the stream has a hole.
    std::string damaged = ogg;
    // "OggS" starts each Ogg page. Searching from the middle of the file finds a page well behind
    // the headers.
    const size_t audio = damaged.find("OggS", damaged.size() / 2);
    ASSERT_NE(std::string::npos, audio);
    // The first 30 bytes stay intact, which covers the fixed 27-byte page header, so the page is
    // still recognized and fails on its checksum.
    for (size_t i = audio + 30; i < audio + 600 && i < damaged.size(); ++i)
        damaged[i] = char(i * 37);
    ExpectCleanDecodeFailure("noise in a page", damaged, kBadSoundFileErr);

    // Cut off inside a page, and after a whole page that does not end the stream.
    ExpectCleanDecodeFailure("cut inside a page", ogg.substr(0, ogg.size() * 2 / 3), kBadSoundFileErr);
    // Dropping the last page leaves only whole, valid pages, so no checksum fails; what is missing
    // is the page marked as the end of the stream.
    const size_t lastPage = ogg.rfind("OggS");
    ExpectCleanDecodeFailure("cut after a page", ogg.substr(0, lastPage), kBadSoundFileErr);

    // Two chained streams: only the first is decoded, and that is a failure.
    ExpectCleanDecodeFailure("chained", ogg + ogg, kBadSoundFileErr);
}

TEST_F(OggCodecFiles, MissingFilesFailWithFileNotFound)
{
    EXPECT_EQ(kFileNotFoundErr, Decode(dir / "absent.ogg", dir / "out.wav"));
    // A destination folder that does not exist gives the same code as a missing source, and the
    // listing below shows that the folder is not created.
    EXPECT_EQ(kFileNotFoundErr, Decode(dir / "music.ogg", dir / "no-folder" / "out.wav"));
    EXPECT_EQ(kFileNotFoundErr, Encode(dir / "absent.wav", dir / "out.ogg"));
    EXPECT_EQ(kFileNotFoundErr, Encode(dir / "in.wav", dir / "no-folder" / "out.ogg"));
    EXPECT_EQ((std::vector<std::string>{"in.wav", "music.ogg"}), Listing(dir.path()));
}

TEST_F(OggCodecFiles, AFailedWriteIsReportedAndLeavesNoOutput)
{
    tf::test::WriteFileBytes(dir / "out.wav", "previous");
    // A child process whose files cannot grow past a few kilobytes: every output
    // write beyond that fails as on a full disk.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Otherwise the first write past the limit would kill the child with this signal instead
        // of returning an error to the codec.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{6 * 1024, 6 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(90);
        // A failed EXPECT in the child would not reach the parent's results, so each step reports
        // through its own exit code. _exit also skips the exit handlers and buffered output copied
        // from the parent.
        if (Decode(dir / "music.ogg", dir / "out.wav") != kWriteErr)
            _exit(91);
        // At half the rate the audio is still some 264600 bytes, far over the limit of 6144.
        if (Decode(dir / "music.ogg", dir / "half.wav", SOggCodec::kOutputQuality22k) != kWriteErr)
            _exit(92);
        if (Encode(dir / "in.wav", dir / "out.ogg") != kWriteErr)
            _exit(93);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "90 limit refused, 91-93 the failing call";
    EXPECT_EQ("previous", tf::test::ReadFileBytes(dir / "out.wav"));
    // half.wav and out.ogg did not exist before, so their absence shows that the failed calls
    // removed what they had begun.
    EXPECT_EQ((std::vector<std::string>{"in.wav", "music.ogg", "out.wav"}), Listing(dir.path()));
}

TEST_F(OggCodecFiles, DecodedHeaderCountsTheData)
{
    ASSERT_EQ(0, Decode(dir / "music.ogg", dir / "out.wav"));
    const std::string wav = tf::test::ReadFileBytes(dir / "out.wav");
    ASSERT_GE(wav.size(), 44u);
    // The RIFF size at offset 4 leaves out its own 8 bytes, and the data size at offset 40 leaves
    // out the whole 44-byte header. Offset 28 holds the bytes per second: 44100 frames of 4 bytes,
    // 176400.
    EXPECT_EQ(wav.size() - 8, tf::test::GetLE(wav, 4, 4));
    EXPECT_EQ(wav.size() - 44, tf::test::GetLE(wav, 40, 4));
    EXPECT_EQ(44100u * 4, tf::test::GetLE(wav, 28, 4));
}

TEST_F(OggCodecFiles, EncodedFileCarriesTheSoftwareComment)
{
    OggVorbis_File vf;
    std::FILE* f = std::fopen((dir / "music.ogg").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    // On success vorbisfile takes over the open file, and ov_clear closes it; a separate fclose
    // would close it twice.
    ASSERT_EQ(0, ov_open(f, &vf, nullptr, 0));
    const char* value = vorbis_comment_query(ov_comment(&vf, 0), "SOFTWARE", 0);
    EXPECT_STREQ("Orvalon Inc.", value);
    // The stream itself records the exact length of the source, with none of the tolerance that
    // the round trip allows.
    EXPECT_EQ(kFrames, ov_pcm_total(&vf, 0));
    ov_clear(&vf);
}

TEST_F(OggCodecFiles, ProgressRisesAndCancelDeletesTheOutput)
{
    RecordingProgress progress;
    ASSERT_EQ(0, Decode(dir / "music.ogg", dir / "out.wav", 3, &progress));
    EXPECT_EQ(100, progress.maximum);
    ASSERT_FALSE(progress.values.empty());
    EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end()));
    EXPECT_EQ(100, progress.values.back());

    // The cancelled decode has an old file to preserve, while the cancelled encode starts without
    // one and must leave no out.ogg.
    tf::test::WriteFileBytes(dir / "out.wav", "previous");
    RecordingProgress cancelDecode(10);
    EXPECT_EQ(kUserCanceledErr, Decode(dir / "music.ogg", dir / "out.wav", 3, &cancelDecode));
    RecordingProgress cancelEncode(1);
    EXPECT_EQ(kUserCanceledErr, Encode(dir / "in.wav", dir / "out.ogg", &cancelEncode));
    EXPECT_EQ("previous", tf::test::ReadFileBytes(dir / "out.wav"));
    EXPECT_EQ((std::vector<std::string>{"in.wav", "music.ogg", "out.wav"}), Listing(dir.path()));
}

TEST_F(OggCodecFiles, HelpersPrepareAndFinishTheProgressBox)
{
    RecordingProgress passed;
    ASSERT_EQ(0, SOggCodec::OGG_Decompress_Helper(SOggCodec::kOutputQuality22k, FileSpecOf(dir / "music.ogg"),
                                                  FileSpecOf(dir / "out.wav"), &passed));
    // Checked before the indexing below: the three opening calls and the final "Finish" have to be
    // there. The decoding helper names its output file in the third call.
    ASSERT_GE(passed.calls.size(), 4u);
    EXPECT_EQ("Begin", passed.calls[0]);
    EXPECT_EQ("SetCanCancel", passed.calls[1]);
    EXPECT_TRUE(passed.calls[2].starts_with("SetTaskMessage ") && passed.calls[2].ends_with("out.wav"))
        << passed.calls[2];
    EXPECT_EQ("Finish", passed.calls.back());
    EXPECT_EQ(22050, tf::test::ReadDecodedWav(dir / "out.wav").rate);

    // Without a box the default one serves; encoding titles it with the application's name.
    RecordingProgress fallback;
    // The default box is shared by all codecs, and here it points to a local object.
    SOggCodec::SetProgressBox(&fallback);
    const short result = SOggCodec::OGG_Compress_Helper(SOggCodec::kOutputQualitySource, FileSpecOf(dir / "in.wav"),
                                                        FileSpecOf(dir / "again.ogg"), nullptr);
    // Cleared before the first ASSERT, since a failed one leaves the test and the codec would keep
    // a pointer to a box that no longer exists.
    SOggCodec::SetProgressBox(nullptr);
    ASSERT_EQ(0, result);
    ASSERT_GE(fallback.calls.size(), 4u);
    EXPECT_TRUE(fallback.calls[2].starts_with("SetTitle ")) << fallback.calls[2];
    EXPECT_EQ("Finish", fallback.calls.back());
    ASSERT_FALSE(fallback.transferred.empty());
    // The last amount reported is the size of the source audio in bytes: 132300 frames of 4 bytes,
    // 529200.
    EXPECT_EQ(double(kFrames * 4), fallback.transferred.back());
}

TEST_F(OggCodecFiles, NonSeekableSourceDecodesWithoutProgress)
{
    ASSERT_EQ(0, ::mkfifo((dir / "pipe.ogg").c_str(), 0600));
    // Opening a pipe blocks until the other end is opened too, so the writer needs its own thread.
    // The temporary stream closes at the end of the statement, which gives the decoder its end of
    // file.
    std::thread writer([&] { std::ofstream(dir / "pipe.ogg", std::ios::binary) << ogg; });
    RecordingProgress progress(0);
    const short result = Decode(dir / "pipe.ogg", dir / "out.wav", 3, &progress);
    // Joined before the ASSERT: leaving the test with a thread still joinable would end the whole
    // program.
    writer.join();
    ASSERT_EQ(0, result);
    // A pipe cannot be sought, so its total length is not known in advance and there is nothing to
    // take a percentage of.
    EXPECT_TRUE(progress.values.empty());
    EXPECT_EQ(size_t(kFrames), tf::test::ReadDecodedWav(dir / "out.wav").Frames());
}

TEST(OggEncoder, RefusesUnusableWavFiles)
{
    tf::test::ScopedTempDir dir;
    const std::string good = tf::test::WavBytes(tf::test::MakeTone(22050, 1, 1000));
    // A WAV file made here has 12 bytes of RIFF header, 24 of the "fmt " chunk and then the data
    // chunk. The pieces are put back with the data first, so the format is not yet known when the
    // samples come.
    std::string fmtAfterData = good.substr(0, 12) + good.substr(36) + good.substr(12, 24);
    std::string badLabel = good;
    badLabel[12] = '{'; // one above "z"
    PcmAudio floatAudio = tf::test::MakeTone(22050, 1, 1000);
    // Format tag 3 stands for floating-point samples in a WAV file.
    const std::string floating = tf::test::WavBytes(floatAudio, 3);
    PcmAudio wide = floatAudio;
    wide.bits = 24;
    // The cut at 30 bytes falls inside the "fmt " chunk, which runs from 12 to 36. The last case
    // has a header and no chunks; its length is given because the string would otherwise end at
    // the first NUL, after "RIFF".
    for (const std::string& bytes : {fmtAfterData, badLabel, floating, tf::test::WavBytes(wide), good.substr(0, 30),
                                     std::string("RIFF\0\0\0\0WAVE", 12)}) {
        tf::test::WriteFileBytes(dir / "in.wav", bytes);
        // Unusable contents give the same code as a missing file, and no output may be created.
        EXPECT_EQ(kFileNotFoundErr, Encode(dir / "in.wav", dir / "out.ogg"));
        EXPECT_FALSE(fs::exists(dir / "out.ogg"));
    }
}

TEST(OggEncoder, EncodesEightBitSourcesAtTheirLevel)
{
    tf::test::ScopedTempDir dir;
    PcmAudio source = tf::test::MakeTone(22050, 1, 22050);
    source.bits = 8;
    tf::test::WriteWav(dir / "in.wav", source);
    ASSERT_EQ(0, Encode(dir / "in.wav", dir / "music.ogg"));
    ASSERT_EQ(0, Decode(dir / "music.ogg", dir / "out.wav"));
    const PcmAudio result = tf::test::ReadDecodedWav(dir / "out.wav");
    ASSERT_EQ(1, result.channels);
    // A sample scaled wrongly by a factor of two would be about 6 dB off, well outside the 1 dB
    // allowed. The edges are left out, as in the round trip.
    EXPECT_NEAR(0.0, Decibels(result.Rms(0, 2000, 20000) / source.Rms(0, 2000, 20000)), 1.0);
}

} // namespace
