#include "AudioTestFiles.h"
#include "CAudioRegion.h"
#include "CAudioSession.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tf::test;

namespace {

// Reads [from, from + total) in blocks of `block` frames, as a track would.
std::vector<std::vector<float>> readBlocks(CAudioRegion& region, int channels, std::uint64_t from, std::uint64_t total,
                                           int block, std::uint64_t* produced = nullptr)
{
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(total, 0.0f));
    std::uint64_t got = 0;
    for (std::uint64_t done = 0; done < total;) {
        const auto n = std::min<std::uint64_t>(block, total - done);
        std::vector<float*> ptrs;
        for (auto& ch : out)
            ptrs.push_back(ch.data() + done);
        std::uint64_t advance = 0;
        int error = 0;
        got += region.readSamples(from + done, ptrs.data(), channels, (unsigned long)n, advance, error);
        done += n;
    }
    if (produced)
        *produced = got;
    return out;
}

struct RegionFormatCase {
    const char* name;
    const char* format;
    int bits;
    int channels;
};

class RegionFormatTest : public ::testing::TestWithParam<RegionFormatCase> {};

TEST_P(RegionFormatTest, ReadsItsStretchOfTheFileSampleForSample)
{
    const auto& p = GetParam();
    ScopedTempDir dir;
    const auto data = makeNoise(p.channels, 5000, 48000, p.bits, 11);
    const auto path = dir / (std::string("cue.") + p.format);
    writeAudioFile(path, data, p.format);

    CAudioSession session;
    CAudioRegion region(&session);
    int error = 0;
    ASSERT_TRUE(region.setSampleRate(48000, error));
    region.setBlockSize(333);
    ASSERT_TRUE(region.setFilepath(jpath(path), error));
    EXPECT_EQ(region.bitDepth(), unsigned(p.bits));
    region.setFileStart(100, error);
    region.setTrackStart(1000, error);
    ASSERT_TRUE(region.setLen(2000, error));
    EXPECT_EQ(region.len(), 2000u);

    std::uint64_t produced = 0;
    // Two output channels: a mono file plays on both.
    const auto out = readBlocks(region, 2, 1000, 2500, 333, &produced);
    EXPECT_EQ(produced, 2000u);
    for (int c = 0; c < 2; ++c)
        for (std::uint64_t i = 0; i < 2000; ++i)
            ASSERT_EQ(out[size_t(c)][i], float(data.sample(c, 100 + i))) << "channel " << c << " frame " << i;
    // Nothing past the region's end.
    for (std::uint64_t i = 2000; i < 2500; ++i)
        ASSERT_EQ(out[0][i], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Formats, RegionFormatTest,
                         ::testing::Values(RegionFormatCase{"Wav16Mono", "wav", 16, 1},
                                           RegionFormatCase{"Wav24Stereo", "wav", 24, 2},
                                           RegionFormatCase{"Aiff16Stereo", "aiff", 16, 2},
                                           RegionFormatCase{"Aiff24Mono", "aiff", 24, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CAudioRegionTest, FadesRampFromTheGainOfTheFirstFrameReadWhereverAReadStarts)
{
    ScopedTempDir dir;
    const auto data = makeNoise(2, 4000, 44100, 16, 5);
    writeAudioFile(dir / "cue.wav", data, "wav");
    CAudioSession session;
    CAudioRegion region(&session);
    int error = 0;
    ASSERT_TRUE(region.setSampleRate(44100, error));
    ASSERT_TRUE(region.setFilepath(jpath(dir / "cue.wav"), error));
    region.setFileStart(50, error);
    region.setTrackStart(500, error);
    region.setLen(3000, error);
    region.setFadeInLen(700, error);
    region.setFadeOutLen(900, error);

    for (int block : {37, 1000, 3000}) {
        const auto out = readBlocks(region, 2, 500, 3000, block);
        for (int c = 0; c < 2; ++c)
            for (std::uint64_t i = 0; i < 3000; ++i) {
                double gain = 1.0;
                if (i < 700)
                    gain *= double(i) / 700.0;
                if (i >= 3000 - 900)
                    gain *= double(3000 - i) / 900.0;
                ASSERT_NEAR(out[size_t(c)][i], data.sample(c, 50 + i) * gain, 1e-6)
                    << "block " << block << " channel " << c << " frame " << i;
            }
    }
}

// A fade-out longer than its region (read from XML as it stands, or left by
// a shorter length) is the end of the full fade: it starts where that fade
// would be at the region's first frame and reaches 0 at its end, without a
// jump.
TEST(CAudioRegionTest, AFadeOutLongerThanTheRegionStillEndsAtSilence)
{
    ScopedTempDir dir;
    writeAudioFile(dir / "dc.wav", makeConstant(1, 4000, 44100, 16, 0.5), "wav");
    const struct {
        std::uint64_t length, fadeOut;
    } cases[] = {{3000, 900}, {1000, 3000}, {1000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "length " << c.length << ", fade-out " << c.fadeOut);
        CAudioSession session;
        CAudioRegion region(&session);
        int error = 0;
        ASSERT_TRUE(region.setSampleRate(44100, error));
        ASSERT_TRUE(region.setFilepath(jpath(dir / "dc.wav"), error));
        ASSERT_TRUE(region.setLen(3000, error));
        region.setFadeOutLen(c.fadeOut, error);
        ASSERT_TRUE(region.setLen(c.length, error));
        ASSERT_EQ(region.fadeOutLen(), c.fadeOut);
        for (int block : {64, 1000}) {
            const auto out = readBlocks(region, 1, 0, c.length, block);
            for (std::uint64_t i = 0; i < c.length; ++i) {
                const double gain = std::min(1.0, double(c.length - i) / double(c.fadeOut));
                ASSERT_NEAR(out[0][i], 0.5 * gain, 1e-4) << "block " << block << " frame " << i;
            }
            // The last frame is one step above silence.
            EXPECT_LE(out[0][c.length - 1], 0.5 / double(c.fadeOut) + 1e-4);
        }
    }
}

// A file start far past the end of the file (more frames than an int holds)
// reads silence, on the direct and on the converted road, and nothing is read
// outside the buffers.
TEST(CAudioRegionTest, FramesFarPastTheEndOfTheFileAreSilence)
{
    ScopedTempDir dir;
    writeAudioFile(dir / "dc.wav", makeConstant(2, 4000, 44100, 16, 0.5), "wav");
    for (int playRate : {44100, 48000}) {
        SCOPED_TRACE(playRate);
        CAudioSession session;
        CAudioRegion region(&session);
        int error = 0;
        ASSERT_TRUE(region.setSampleRate(playRate, error));
        region.setBlockSize(512);
        ASSERT_TRUE(region.setFilepath(jpath(dir / "dc.wav"), error));
        ASSERT_TRUE(region.setLen(3000, error));
        region.setTrackStart((std::uint64_t(1) << 32) + 7, error);
        for (const std::uint64_t fileStart :
             {std::uint64_t(3990), (std::uint64_t(1) << 31) + 4100, (std::uint64_t(1) << 33) + 11}) {
            region.setFileStart(fileStart, error);
            std::uint64_t produced = 0;
            const auto out = readBlocks(region, 2, region.trackStart(), region.len(), 512, &produced);
            EXPECT_EQ(produced, region.len()) << fileStart;
            // Only the first frames of the first case lie in the file.
            const std::uint64_t inFile = fileStart < 4000 ? 4000 - fileStart : 0;
            for (int c = 0; c < 2; ++c)
                for (std::uint64_t i = playRate == 44100 ? inFile : inFile + 256; i < out[0].size(); ++i)
                    ASSERT_EQ(out[size_t(c)][i], 0.0f) << "file start " << fileStart << " frame " << i;
            if (playRate == 44100 && inFile > 0) {
                EXPECT_NEAR(out[0][0], 0.5, 1e-4);
            }
        }
    }
}

TEST(CAudioRegionTest, LengthsAndFadesAreLimitedByTheFile)
{
    ScopedTempDir dir;
    writeAudioFile(dir / "cue.wav", makeNoise(1, 3000, 44100, 16, 5), "wav");
    CAudioSession session;
    CAudioRegion region(&session);
    int error = 0;
    EXPECT_FALSE(region.setSampleRate(22050, error));
    EXPECT_EQ(error, 4);
    ASSERT_TRUE(region.setFilepath(jpath(dir / "cue.wav"), error));
    EXPECT_EQ(region.playRate(), 44100); // taken from the file
    EXPECT_TRUE(region.setLen(2000, error));
    EXPECT_FALSE(region.setLen(3001, error));
    EXPECT_EQ(region.storedLength(), 3000u);
    region.setFadeOutLen(900, error);
    region.setFadeInLen(5000, error);
    EXPECT_EQ(region.fadeInLen(), 2100u);
}

struct RateCase {
    const char* name;
    int fileRate;
    int playRate;
    int block;
    int seconds;
};

class ResampledRegionTest : public ::testing::TestWithParam<RateCase> {};

// Seconds of sine at the file's rate come out as exactly as many seconds at
// the play rate, continuous across every block: a dropped or repeated input
// sample would shift the phase of everything after it. (libresample leaves
// part of a 4096-frame input block only after some 150 blocks.)
TEST_P(ResampledRegionTest, SecondsOfSineGiveAsManySecondsAtThePlayRateWithoutABreak)
{
    const auto& p = GetParam();
    ScopedTempDir dir;
    const double frequency = 441.0;
    const auto fileFrames = std::uint64_t(p.fileRate) * std::uint64_t(p.seconds);
    const auto playFrames = std::uint64_t(p.playRate) * std::uint64_t(p.seconds);
    writeAudioFile(dir / "sine.wav", makeSine(fileFrames, p.fileRate, frequency, 0.5), "wav");
    CAudioSession session;
    CAudioRegion region(&session);
    int error = 0;
    ASSERT_TRUE(region.setSampleRate(p.playRate, error));
    region.setBlockSize(unsigned(p.block));
    ASSERT_TRUE(region.setFilepath(jpath(dir / "sine.wav"), error));
    ASSERT_EQ(region.len(), playFrames);

    std::uint64_t produced = 0;
    const auto out = readBlocks(region, 1, 0, playFrames + 1000, p.block, &produced);
    EXPECT_EQ(produced, playFrames);
    std::uint64_t advance = 0;
    float* none[1] = {nullptr};
    EXPECT_EQ(region.readSamples(playFrames, none, 1, 100, advance, error), 0u);

    const double pi = std::acos(-1.0);
    double worst = 0;
    // The converter's filter starts from silence and sees the file end:
    // leave its width at both ends.
    for (int i = 100; i < int(playFrames) - 100; ++i)
        worst = std::max(worst, std::abs(out[0][size_t(i)] - 0.5 * std::sin(2 * pi * frequency * i / p.playRate)));
    EXPECT_LT(worst, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResampledRegionTest,
                         ::testing::Values(RateCase{"Down48To44k1Block512", 48000, 44100, 512, 1},
                                           RateCase{"Down48To44k1Block1000", 48000, 44100, 1000, 1},
                                           RateCase{"Down48To44k1Block4096", 48000, 44100, 4096, 16},
                                           RateCase{"Up44k1To48Block4096", 44100, 48000, 4096, 16},
                                           RateCase{"Up32To96Block777", 32000, 96000, 777, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The device's read thread and an offline render read a region in blocks of
// different sizes; both must get the same samples, to the bit, or a project
// would not play what it exports.
TEST(CAudioRegionTest, AResampledRegionReadsTheSameSamplesWhateverTheReadersBlock)
{
    ScopedTempDir dir;
    const std::uint64_t fileFrames = 44100 * 3;
    writeAudioFile(dir / "noise.wav", makeNoise(2, fileFrames, 44100, 16, 5), "wav");
    const std::uint64_t playFrames = 48000 * 3;
    struct Case {
        unsigned blockSize; // what the reader announces
        int block;          // what it reads at a time
    };
    std::vector<std::vector<float>> reference;
    for (const Case c : {Case{16384, 16384}, Case{1024, 1024}, Case{256, 256}, Case{1024, 777}, Case{0, 48000}}) {
        SCOPED_TRACE(c.block);
        CAudioSession session;
        CAudioRegion region(&session);
        int error = 0;
        ASSERT_TRUE(region.setSampleRate(48000, error));
        region.setBlockSize(c.blockSize);
        ASSERT_TRUE(region.setFilepath(jpath(dir / "noise.wav"), error));
        const auto out = readBlocks(region, 2, 0, playFrames, c.block);
        if (reference.empty()) {
            reference = out;
            continue;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (std::uint64_t i = 0; i < playFrames; ++i)
                ASSERT_EQ(out[size_t(ch)][i], reference[size_t(ch)][i]) << "channel " << ch << " frame " << i;
    }
}

TEST(CAudioRegionTest, AResampledReadThatSeeksStartsAtTheMatchingFileSample)
{
    ScopedTempDir dir;
    const double frequency = 300.0;
    writeAudioFile(dir / "sine.wav", makeSine(96000, 48000, frequency, 0.5), "wav");
    CAudioSession session;
    CAudioRegion region(&session);
    int error = 0;
    region.setSampleRate(44100, error);
    region.setBlockSize(512);
    ASSERT_TRUE(region.setFilepath(jpath(dir / "sine.wav"), error));
    region.setFileStart(4800, error); // 0.1 s into the file
    region.setTrackStart(1000, error);

    const double pi = std::acos(-1.0);
    // Positions whose file sample is whole (147 play frames = 160 file frames).
    for (std::uint64_t at : {std::uint64_t(30400), std::uint64_t(4969), std::uint64_t(59800)}) {
        const auto out = readBlocks(region, 1, at, 4096, 512);
        for (int i = 200; i < 4096; ++i) {
            const double seconds = 0.1 + double(at + std::uint64_t(i) - 1000) / 44100.0;
            ASSERT_NEAR(out[0][size_t(i)], 0.5 * std::sin(2 * pi * frequency * seconds), 2e-3)
                << "seek to " << at << " frame " << i;
        }
    }
}

} // namespace
