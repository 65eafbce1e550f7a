/*
 * Checks the path by which sound gets from a file into memory: a time range is cut into segments,
 * a loader reads each segment, and a package holds its samples for the left and right channel. The
 * first two tests take the range and the package alone; the others write a file into a temporary
 * directory and read it through the JUCE or the FFmpeg loader. In the segment loops the segment
 * length is set first, then NextSegment feeds LoadSegment until IsLastSegment is true. One package
 * serves several loads, so what it holds is checked or copied before the next load replaces it.
 */
#include "AudioTestFiles.h"
#include "SSegmentedRange.h"
#include "SSoundDataLoaderFFmpeg.h"
#include "SSoundDataLoaderJuce.h"
#include "SSoundPackageFloat.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

SFileSpec LoaderSpec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

// The second argument is the end time, not a duration: LoaderRange(1.5, 2.75) spans 1.25 s.
SRangeTime LoaderRange(double start, double end)
{
    return SRangeTime(STime(start), STime(end));
}

} // namespace

TEST(SegmentedRangeTest, WalksInSegmentsCutToTheEnd)
{
    SSegmentedRange range(LoaderRange(0.0, 25.0));
    EXPECT_EQ(range.GetSegmentCount(), 0); // no segment length yet
    range.SetSegmentLength(STime(10.0));
    // Only whole segments are counted: 25 s holds two of 10 s, yet the walk below takes three
    // steps because of the 5 s rest. A loop must therefore end on IsLastSegment, not on this
    // count.
    EXPECT_EQ(range.GetSegmentCount(), 2);
    std::vector<std::pair<double, double>> walked;
    do {
        const SRangeTime& s = range.NextSegment();
        walked.emplace_back(s.GetStart().GetDoubleValue(), s.GetEnd().GetDoubleValue());
    } while (!range.IsLastSegment());
    const std::vector<std::pair<double, double>> expected{{0, 10}, {10, 20}, {20, 25}};
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(range.GetSegmentIndex(), 3);

    SSegmentedRange shortRange(LoaderRange(2.0, 5.0));
    shortRange.SetSegmentLength(STime(10.0)); // beyond the end: cut to it
    EXPECT_DOUBLE_EQ(shortRange.GetSegment().GetEnd().GetDoubleValue(), 5.0);
    // The first NextSegment call gives the first segment and does not step past it, which is why
    // the loops call it before they use a segment.
    EXPECT_DOUBLE_EQ(shortRange.NextSegment().GetStart().GetDoubleValue(), 2.0);
    EXPECT_TRUE(shortRange.IsLastSegment());

    // One second in 32-bit tenths is just short of ten whole segments.
    SSegmentedRange tenths(LoaderRange(0.0, 1.0));
    tenths.SetSegmentLength(STime(0.1f));
    // 0.1f is about 0.1000000015, so 1.0 divided by it is about 9.99999985, and the whole part is
    // 9.
    EXPECT_EQ(tenths.GetSegmentCount(), 9);
}

TEST(SoundPackageFloatTest, PeaksAndZeroCrossings)
{
    SSoundPackageFloat package;
    package.Reserve(4);
    const float positive[] = {0.2f, 0.7f, 0.1f, 0.5f};
    std::copy(positive, positive + 4, package.GetLeft());
    std::fill(package.GetRight(), package.GetRight() + 4, 0.0f);
    package.SetFrameCount(4);
    // Both start at -1, a value no check below expects, so the expected 0 has to be written by
    // GetPeaks itself.
    float hi = -1, lo = -1;
    EXPECT_EQ(package.GetPeaks(&hi, &lo, 0, nullptr), 1u);
    EXPECT_FLOAT_EQ(hi, 0.7f);
    EXPECT_FLOAT_EQ(lo, 0.0f); // all positive: the minimum stays 0
    EXPECT_EQ(package.GetPeaks(&hi, &lo, 1, nullptr), 0u);
    EXPECT_FLOAT_EQ(hi, 0.0f);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_EQ(package.FindBestUpZero(nullptr), -1); // no upward crossing anywhere

    // Two steps go upwards: from index 1 to 2 by 0.01 and from index 3 to 4 by 0.6. The smaller
    // one is expected, named by the frame before the crossing.
    const float left[] = {0.3f, -0.005f, 0.005f, -0.2f, 0.4f};
    package.Reserve(5);
    std::copy(left, left + 5, package.GetLeft());
    std::copy(left, left + 5, package.GetRight());
    package.SetFrameCount(5);
    EXPECT_EQ(package.FindBestUpZero(nullptr), 1); // the cleanest crossing wins
    const std::vector<float> interleaved = package.GetInterleaved();
    ASSERT_EQ(interleaved.size(), 10u);
    // Left and right alternate, so frame 3 lies at 2 * 3 = 6 for the left and 7 for the right.
    EXPECT_FLOAT_EQ(interleaved[6], -0.2f);
    EXPECT_FLOAT_EQ(interleaved[7], -0.2f);
}

// GoogleTest makes a new fixture object for each test, so each test has a directory object of its
// own.
class SoundDataLoaderTest : public ::testing::Test {
protected:
    ScopedTempDir m_Dir;
};

TEST_F(SoundDataLoaderTest, ReadsTwentyFiveSecondsInTenTenAndFive)
{
    const AudioData data = makeNoise(2, 44100 * 25, 44100, 16, 11);
    const auto path = m_Dir / "long.wav";
    writeAudioFile(path, data, "wav");
    // A rate of 0 keeps the file's own rate; RatesAndMonoFiles passes 48000 to have it converted.
    SSoundDataLoaderJuce loader(LoaderSpec(path), 0);
    EXPECT_DOUBLE_EQ(loader.GetLength().GetDoubleValue(), 25.0);
    EXPECT_EQ(loader.GetSampleRate(), 44100);

    SSoundPackageFloat package;
    SSegmentedRange range(LoaderRange(0.0, 25.0));
    range.SetSegmentLength(loader.GetReadPackageSize());
    std::vector<double> lengths;
    std::vector<uint32_t> reallocations;
    do {
        const SRangeTime& segment = range.NextSegment();
        const STime read = loader.LoadSegment(package, segment);
        lengths.push_back(read.GetDoubleValue());
        reallocations.push_back(package.GetReallocations());
        // Samples land where the file has them, in both channels.
        const uint64_t first = uint64_t(segment.GetStart().GetDoubleValue() * 44100);
        // The last index is unsigned, so the package must not be empty here. For the last segment
        // it is 220499, and 882000 + 220499 = 1102499 is the file's final frame.
        for (uint32_t i : {0u, 1u, package.GetFrameCount() - 1}) {
            EXPECT_FLOAT_EQ(package.GetLeft()[i], float(data.sample(0, first + i)));
            EXPECT_FLOAT_EQ(package.GetRight()[i], float(data.sample(1, first + i)));
        }
    } while (!range.IsLastSegment());
    EXPECT_EQ(lengths, (std::vector<double>{10.0, 10.0, 5.0}));
    EXPECT_EQ(reallocations, (std::vector<uint32_t>{0, 0, 1})); // only the short last segment
    // 5 s at 44100 is 220500 frames: the capacity follows the short segment down instead of
    // staying at the 441000 frames that the 10 s segments need.
    EXPECT_EQ(package.GetCapacity(), 220500u);
    EXPECT_DOUBLE_EQ(loader.LoadSegment(package, LoaderRange(25.0, 30.0)).GetDoubleValue(), 0.0);
}

TEST_F(SoundDataLoaderTest, ReadsAnyStretchOfFramesAsItsSegmentsHoldThem)
{
    // The 17 extra frames give a length of 132317 frames, which is no whole number of seconds.
    const AudioData data = makeNoise(2, 44100 * 3 + 17, 44100, 16, 13);
    const auto path = m_Dir / "frames.wav";
    writeAudioFile(path, data, "wav");
    SSoundDataLoaderJuce loader(LoaderSpec(path), 0);

    // The frames a segment holds, told before reading: the ones LoadSegment reads.
    int64_t first = -1;
    uint32_t count = 0;
    ASSERT_TRUE(loader.GetSegmentFrames(LoaderRange(1.5, 2.75), first, count));
    // 1.5 * 44100 = 66150 is the first frame, and 1.25 * 44100 = 55125 is the count.
    EXPECT_EQ(first, 66150);
    EXPECT_EQ(count, 55125u);
    SSoundPackageFloat package;
    loader.LoadSegment(package, LoaderRange(1.5, 2.75));
    ASSERT_EQ(package.GetFrameCount(), count);

    // Read in two stretches of frames, in the caller's buffers: the same samples.
    std::vector<float> left(count), right(count);
    EXPECT_EQ(loader.ReadFrames(first, 1000, left.data(), right.data()), 1000u);
    // Positions count from the start of the file, not of the segment, so the second stretch moves
    // both the file position and the buffers on by 1000.
    EXPECT_EQ(loader.ReadFrames(first + 1000, count - 1000, left.data() + 1000, right.data() + 1000), count - 1000);
    EXPECT_EQ(left, std::vector<float>(package.GetLeft(), package.GetLeft() + count));
    EXPECT_EQ(right, std::vector<float>(package.GetRight(), package.GetRight() + count));

    // The end cuts a segment; beyond it nothing is left.
    ASSERT_TRUE(loader.GetSegmentFrames(LoaderRange(2.9, 4.0), first, count));
    // 2.9 s is frame 127890, which leaves 4427 frames of the 48510 that 1.1 s would hold.
    EXPECT_EQ(count, uint32_t(44100 * 3 + 17 - 127890));
    // A range past the end still succeeds, with a count of 0; false is kept for a file that cannot
    // be read, as below.
    ASSERT_TRUE(loader.GetSegmentFrames(LoaderRange(3.5, 4.0), first, count));
    EXPECT_EQ(count, 0u);

    // Without a file nothing is told or read.
    SSoundDataLoaderJuce missing(LoaderSpec(m_Dir / "missing.wav"), 0);
    EXPECT_FALSE(missing.GetSegmentFrames(LoaderRange(0.0, 1.0), first, count));
    // The buffers keep the 55125 entries they were made with, although count has changed since, so
    // ten frames would fit.
    EXPECT_EQ(missing.ReadFrames(0, 10, left.data(), right.data()), 0u);
}

TEST_F(SoundDataLoaderTest, RatesAndMonoFiles)
{
    const AudioData mono = makeSine(44100 * 2, 44100, 441.0, 0.5);
    const auto path = m_Dir / "mono.wav";
    writeAudioFile(path, mono, "wav");
    SSoundPackageFloat package;

    SSoundDataLoaderJuce own(LoaderSpec(path), 0);
    EXPECT_DOUBLE_EQ(own.LoadSegment(package, LoaderRange(0.5, 1.5)).GetDoubleValue(), 1.0);
    EXPECT_EQ(own.GetSampleRate(), 44100);
    EXPECT_EQ(package.GetSampleRate(), 44100);
    EXPECT_EQ(package.GetFrameCount(), 44100u);
    EXPECT_FLOAT_EQ(package.GetRight()[100], package.GetLeft()[100]); // mono on both channels
    // The segment starts at 0.5 s, which is frame 22050 of the file.
    EXPECT_FLOAT_EQ(package.GetLeft()[100], float(mono.sample(0, 22050 + 100)));

    SSoundDataLoaderJuce converted(LoaderSpec(path), 48000);
    EXPECT_NEAR(converted.GetLength().GetDoubleValue(), 2.0, 1e-3);
    EXPECT_DOUBLE_EQ(converted.LoadSegment(package, LoaderRange(0.5, 1.5)).GetDoubleValue(), 1.0);
    // The segment's second is now 48000 frames, so the package must take on both the new count and
    // the new rate after holding 44100.
    EXPECT_EQ(package.GetFrameCount(), 48000u);
    EXPECT_EQ(package.GetSampleRate(), 48000);
}

TEST_F(SoundDataLoaderTest, UnreadableFilesReadNothing)
{
    writeBytes(m_Dir / "text.wav", "not audio");
    std::filesystem::create_directory(m_Dir / "folder.wav");
    SSoundPackageFloat package;
    // Three ways to fail: no file, a file whose bytes are not audio, and a directory with an audio
    // file's name. Each must give zero lengths from both loaders.
    for (const char* name : {"missing.wav", "text.wav", "folder.wav"}) {
        SCOPED_TRACE(name);
        SSoundDataLoaderJuce juce(LoaderSpec(m_Dir / name), 0);
        EXPECT_DOUBLE_EQ(juce.GetLength().GetDoubleValue(), 0.0);
        EXPECT_DOUBLE_EQ(juce.LoadSegment(package, LoaderRange(0, 1)).GetDoubleValue(), 0.0);
        EXPECT_FALSE(juce.IsLoaded());
        SSoundDataLoaderFFmpeg movie(LoaderSpec(m_Dir / name), 0);
        EXPECT_DOUBLE_EQ(movie.GetLength().GetDoubleValue(), 0.0);
        EXPECT_DOUBLE_EQ(movie.LoadSegment(package, LoaderRange(0, 1)).GetDoubleValue(), 0.0);
    }
}

TEST_F(SoundDataLoaderTest, FFmpegReadsTheSoundOfAMovie)
{
    const auto path = m_Dir / "clip.mp4";
    TestVideo video;
    video.seconds = 3.0;
    video.sampleRate = 48000;
    video.audioCodec = "aac";
    video.frequency = 1000.0;
    ASSERT_TRUE(MakeTestVideo(path.string(), video));

    SSoundDataLoaderJuce engine(LoaderSpec(path), 0);
    EXPECT_DOUBLE_EQ(engine.GetLength().GetDoubleValue(), 0.0); // the engine does not read movies

    SSoundDataLoaderFFmpeg loader(LoaderSpec(path), 0);
    // AAC codes sound in blocks of 1024 frames, about 21 ms at 48000, so the length need not be
    // exactly 3 s.
    EXPECT_NEAR(loader.GetLength().GetDoubleValue(), 3.0, 0.05);
    int64_t from = 0;
    uint32_t count = 0;
    EXPECT_FALSE(loader.GetSegmentFrames(LoaderRange(0.0, 1.0), from, count)); // its frames are known by decoding
    EXPECT_EQ(loader.GetSampleRate(), 48000);
    SSoundPackageFloat package;
    // The range ends at the length the loader reports, so a rest beyond 3 s is read as one more
    // short segment and counts in the total.
    SSegmentedRange range(LoaderRange(0.0, loader.GetLength().GetDoubleValue()));
    range.SetSegmentLength(STime(1.0));
    double total = 0;
    do {
        total += loader.LoadSegment(package, range.NextSegment()).GetDoubleValue();
    } while (!range.IsLastSegment());
    EXPECT_NEAR(total, 3.0, 0.05);

    // Reading back from an earlier time decodes again: the same samples.
    loader.LoadSegment(package, LoaderRange(1.0, 1.1));
    // This has to be a copy, since the next two loads reuse the package.
    const std::vector<float> first(package.GetLeft(), package.GetLeft() + package.GetFrameCount());
    loader.LoadSegment(package, LoaderRange(0.0, 0.5));
    loader.LoadSegment(package, LoaderRange(1.0, 1.1));
    // 0.1 s at 48000 is 4800 frames. The test stops here on another count, because the next line
    // reads 4800 samples through a bare pointer.
    ASSERT_EQ(package.GetFrameCount(), 4800u);
    EXPECT_EQ(std::vector<float>(package.GetLeft(), package.GetLeft() + 4800), first);
    float hi = 0, lo = 0;
    package.GetPeaks(&hi, &lo, 1, nullptr);
    EXPECT_GT(hi, 0.05f); // the tone is there, on the right too
    EXPECT_LT(lo, -0.05f);
}
