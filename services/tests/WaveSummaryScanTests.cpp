// The summary's fast scan against a plain walk of the same audio: frames,
// peaks and their times, zero crossings and silences must be the same to the
// bit whichever way a segment is read.
#include "AudioTestFiles.h"
#include "SHugePageAllocator.h"
#include "SSegmentedRange.h"
#include "SSoundDataLoaderJuce.h"
#include "SSoundPackageFloat.h"
#include "SWaveDataSummary.h"
#include "SWaveFramePeaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

using namespace tf::test;

namespace {

using Frame = SWaveDataSummary::Frame;

SFileSpec ScanSpec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

// The JUCE loader made to read every segment whole, as a loader that cannot
// tell a segment's frames before reading does.
class WholeSegmentLoader : public SSoundDataLoaderJuce {
public:
    using SSoundDataLoaderJuce::SSoundDataLoaderJuce;

protected:
    // Returning false tells the caller that the count is unknown; the two outputs are left unset.
    bool SegmentFrames(const SRangeTime&, int64_t&, uint32_t&) const override { return false; }
};

// Index 0 is left and 1 is right. A frame holds its highest and its lowest value, and a peak is
// the larger magnitude of the two.
struct Walked {
    std::vector<Frame> left, right;
    float peak[2] = {0.0f, 0.0f};
    double peakTime[2] = {0.0, 0.0};
    std::vector<double> zeros;
    std::vector<std::pair<double, double>> silences;
};

// The summary by its definition: each 10 s segment read whole and cut into
// equal steps; each step's samples scanned one by one.
Walked Walk(const std::filesystem::path& file, SRangeTime range, long framesPerSecond, int mode, bool zero,
            bool silence)
{
    Walked out;
    SSoundDataLoaderJuce loader(ScanSpec(file), 0);
    const STime length = loader.GetLength();
    // An empty range stands for the whole file, and an end past the file is pulled back to its
    // length.
    if (!(range.GetLength().GetDoubleValue() > 0.0))
        range.SetRange(STime(0.0), length);
    else if (range.GetEnd().GetDoubleValue() > length.GetDoubleValue())
        range.SetEnd(length);
    // Goes through STime and back, so the frame size carries the same rounding as the times it
    // divides.
    const double frameSize = STime(1.0 / double(framesPerSecond)).GetDoubleValue();
    // A negative start means that no silence is open. It lives outside both loops, so a silence
    // can run on over steps and segments.
    STime silenceStart(-1.0);
    SSoundPackageFloat package;
    SSegmentedRange segments(range);
    segments.SetSegmentLength(loader.GetReadPackageSize());
    for (;;) {
        const STime read = loader.LoadSegment(package, segments.NextSegment());
        if (!(read.GetDoubleValue() > 0.0))
            break;
        // Shrinks the segment to what was really read, so the steps below, and the position of the
        // next segment, follow the true length.
        segments.SetSegmentLength(read);
        const SRangeTime& segment = segments.GetSegment();
        const double start = segment.GetStart().GetDoubleValue();
        const double segmentLength = segment.GetLength().GetDoubleValue();
        // The small addition keeps a quotient just under a whole number from losing a step: 10 s
        // at 441 frames per second must give 4410 steps, not 4409.
        const auto n = long(std::floor(segmentLength / frameSize + 1e-10));
        const double rate = package.GetSampleRate();
        SSegmentedRange steps(SRangeTime(STime(0.0), STime(segmentLength)));
        // Stretches the steps to fill the segment evenly. A last segment of 5.3 s at 441 frames
        // per second gives 2337.3, so 2337 steps, each slightly longer than 1/441 s. A segment too
        // short for two steps is one step.
        steps.SetSegmentLength(STime(n > 1 ? segmentLength / double(n) : segmentLength));
        for (;;) {
            const SRangeTime& sub = steps.NextSegment();
            uint32_t first = 0, end = 0;
            package.FrameRange(&sub, first, end);
            for (int c = 0; c < 2; ++c) {
                // The mode is a bit mask: 1 takes the left channel, 2 the right, 3 both.
                if (!(mode & (c + 1)))
                    continue;
                const float* s = c ? package.GetRight() : package.GetLeft();
                // Starting from 0 means that a step of positive samples only has a lowest value of
                // 0. The strict comparisons keep the first of equal samples.
                float hi = 0.0f, lo = 0.0f;
                // Shared by both extremes, so it ends at the last sample that set a new high or a
                // new low, not necessarily at the larger of them.
                uint32_t at = 0;
                for (uint32_t i = first; i < end; ++i) {
                    if (s[i] > hi) {
                        hi = s[i];
                        at = i;
                    }
                    if (s[i] < lo) {
                        lo = s[i];
                        at = i;
                    }
                }
                (c ? out.right : out.left).emplace_back(hi, lo);
                // Segment start, step start and offset within the step add up: 10 s, 0.5 s and 441
                // samples at 44100 Hz give 10.51 s. The time is used only if the step beats the
                // peak so far.
                const double time = start + sub.GetStart().GetDoubleValue() + double(at - first) / rate;
                if (hi > out.peak[c]) {
                    out.peak[c] = hi;
                    out.peakTime[c] = time;
                }
                if (-lo > out.peak[c]) {
                    out.peak[c] = -lo;
                    out.peakTime[c] = time;
                }
            }
            if (zero) {
                // A negative result means that no crossing was found. The position counts from the
                // start of the segment, so the step's start is not added.
                const int64_t z = package.FindBestUpZero(&sub);
                if (z >= 0)
                    out.zeros.push_back(start + double(z) / rate);
            }
            for (uint32_t i = first; silence && i < end; ++i) {
                const STime t = segment.GetStart() + STime(double(i) / rate);
                // Both channels must be quiet at once. The limit is about 16 steps of a 16-bit
                // sample.
                if (std::fabs(package.GetLeft()[i]) < 0.0005f && std::fabs(package.GetRight()[i]) < 0.0005f) {
                    if (silenceStart.GetDoubleValue() < 0.0)
                        silenceStart = t;
                } else if (silenceStart.GetDoubleValue() >= 0.0) {
                    // Shorter silences are dropped, but the start is cleared either way so that
                    // the next one begins afresh.
                    if (t - silenceStart >= STime(0.05))
                        out.silences.emplace_back(silenceStart.GetDoubleValue(), t.GetDoubleValue());
                    silenceStart = STime(-1.0);
                }
            }
            if (steps.IsLastSegment())
                break;
        }
        if (segments.IsLastSegment())
            break;
    }
    // A silence still open when the audio ends has no louder sample to close it, so the file's
    // length serves as its end.
    if (silence && silenceStart.GetDoubleValue() >= 0.0 && length - silenceStart >= STime(0.05))
        out.silences.emplace_back(silenceStart.GetDoubleValue(), length.GetDoubleValue());
    return out;
}

// One file and the settings for its summary. `detections` switches zero crossings and silences
// together.
struct ScanCase {
    const char* name;
    int channels;
    int rate;
    double seconds;
    double from, to; // the range; to 0: the whole file
    long framesPerSecond;
    int mode;
    bool detections;
};

class WaveSummaryScanTest : public ::testing::Test {
protected:
    ScopedTempDir m_Dir;
};

TEST_F(WaveSummaryScanTest, PiecesAndWholeSegmentsGiveThePlainWalksSummary)
{
    const ScanCase cases[] = {
        {"stereo 48 kHz", 2, 48000, 25.3, 0, 0, 441, 3, false},
        {"range inside segments", 2, 44100, 21.0, 3.3, 17.9, 441, 3, false},
        {"left only", 2, 44100, 12.0, 0, 0, 441, 1, false},
        {"right only", 2, 48000, 12.0, 0, 0, 441, 2, false},
        {"mono on both channels", 1, 22050, 11.0, 0, 0, 441, 3, false},
        {"comparison frames", 2, 44100, 10.5, 0, 0, 882, 3, false},
        {"frames longer than a read", 2, 48000, 12.0, 0, 0, 2, 3, false},
        {"detections across pieces and segments", 2, 44100, 21.0, 0, 0, 441, 3, true},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = std::uint64_t(std::llround(c.seconds * c.rate));
        AudioData data = makeNoise(c.channels, frames, c.rate, 16, 23);
        // Peaks late in the file, and silence over a segment's end.
        data.channels[0][frames - frames / 7] = 32767;
        data.channels.back()[frames / 3 * 2] = -32768;
        // Values from -2 to 2 are far below the silence limit, and 9.9 to 10.2 s spans the end of
        // the first 10 s segment. The second bound protects files that end earlier.
        for (std::uint64_t i = std::uint64_t(9.9 * c.rate); i < std::uint64_t(10.2 * c.rate) && i < frames; ++i)
            for (auto& channel : data.channels)
                channel[i] = int(i % 5) - 2;
        const auto file = m_Dir / (std::string(c.name) + ".wav");
        writeAudioFile(file, data, "wav");

        const SRangeTime range = c.to > 0 ? SRangeTime(STime(c.from), STime(c.to)) : SRangeTime();
        const Walked expected = Walk(file, range, c.framesPerSecond, c.mode, c.detections, c.detections);
        // Guards against a comparison of empty lists, which would pass without testing anything;
        // the detections get the same guard below.
        ASSERT_GT(expected.left.size() + expected.right.size(), 0u);
        if (c.detections) {
            ASSERT_FALSE(expected.zeros.empty());
            ASSERT_FALSE(expected.silences.empty());
        }

        SSoundDataLoaderJuce pieces(ScanSpec(file), 0);
        WholeSegmentLoader whole(ScanSpec(file), 0);
        for (SSoundDataLoader* loader :
             {static_cast<SSoundDataLoader*>(&pieces), static_cast<SSoundDataLoader*>(&whole)}) {
            SCOPED_TRACE(loader == &pieces ? "in pieces" : "whole segments");
            SWaveDataSummary summary(c.framesPerSecond);
            summary.BuildWaveSummarySettings(c.mode);
            summary.EnableZCrossDetect(c.detections);
            summary.EnableSilenceDetect(c.detections);
            // Stays true throughout, so the load is never told to stop.
            const std::atomic<bool> keepRunning{true};
            ASSERT_TRUE(summary.LoadDataSummary(loader, range, keepRunning));
            // The form with both ends also compares the lengths, so a missing or extra frame
            // fails.
            EXPECT_TRUE(std::equal(summary.GetLeftFrames().begin(), summary.GetLeftFrames().end(),
                                   expected.left.begin(), expected.left.end()));
            EXPECT_TRUE(std::equal(summary.GetRightFrames().begin(), summary.GetRightFrames().end(),
                                   expected.right.begin(), expected.right.end()));
            EXPECT_EQ(summary.GetLeftPeak(), expected.peak[0]);
            EXPECT_EQ(summary.GetRightPeak(), expected.peak[1]);
            // The right channel's time is expected when the peaks are equal; the left has to be
            // strictly louder.
            EXPECT_EQ(summary.GetPeakTime(),
                      summary.GetLeftPeak() > summary.GetRightPeak() ? expected.peakTime[0] : expected.peakTime[1]);
            EXPECT_EQ(summary.GetZCrossTimes(), expected.zeros);
            EXPECT_EQ(summary.GetSilenceStartTimes(), expected.silences);
        }
    }
}

// Frames of every length up to a few vectors, at every offset from the
// buffer's start, with NaNs, negative zeros and one-signed stretches.
TEST(WaveFramePeaksTest, EveryFrameLengthMatchesTheSampleBySampleScan)
{
    // The fixed seed repeats the same samples on each run, so a failure can be reproduced.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> left(4096), right(4096);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = value(random);
        right[i] = i % 97 < 40 ? std::fabs(value(random)) : value(random); // stretches without a negative sample
    }
    for (size_t i = 0; i < left.size(); i += 37)
        left[i] = std::numeric_limits<float>::quiet_NaN();
    for (size_t i = 5; i < right.size(); i += 29)
        right[i] = -0.0f;
    std::fill(left.begin() + 3000, left.begin() + 3030, std::numeric_limits<float>::quiet_NaN());

    // Any comparison with NaN is false, so NaNs are skipped here, and -0 never replaces the
    // starting 0 because it is not greater. Scan has to match both effects.
    const auto plain = [](const float* s, uint32_t first, uint32_t end) {
        Frame f(0.0f, 0.0f);
        for (uint32_t i = first; i < end; ++i) {
            if (s[i] > f.first)
                f.first = s[i];
            if (s[i] < f.second)
                f.second = s[i];
        }
        return f;
    };
    // The scan is given pointers 3 samples into the buffers, while the frame bounds still count
    // from the buffers' start; `base` tells it the difference.
    const uint32_t base = 3;
    std::vector<uint32_t> firsts, ends;
    // Lays frames of 0 to 40 samples end to end: 3 to 3, 3 to 4, 4 to 6, and finally 783 to 823.
    // Their starts thus fall at varied alignments, and the empty frame must give zeros.
    for (uint32_t length = 0, at = base; length <= 40; at += length, ++length) {
        firsts.push_back(at);
        ends.push_back(at + length);
    }
    firsts.push_back(3000); // all NaN
    ends.push_back(3030);
    firsts.push_back(3020); // NaNs then numbers
    ends.push_back(3060);
    const size_t n = firsts.size();
    std::vector<Frame> outLeft(n), outRight(n), single(n);
    SWaveFramePeaks::Scan(left.data() + base, right.data() + base, base, firsts.data(), ends.data(), n, outLeft.data(),
                          outRight.data());
    // The one-channel form scans the right buffer, so it has to agree with the right half of the
    // two-channel result.
    SWaveFramePeaks::Scan(right.data() + base, base, firsts.data(), ends.data(), n, single.data());
    for (size_t k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        const Frame l = plain(left.data(), firsts[k], ends[k]);
        const Frame r = plain(right.data(), firsts[k], ends[k]);
        EXPECT_EQ(outLeft[k], l);
        EXPECT_EQ(outRight[k], r);
        EXPECT_EQ(single[k], r);
        // Needed besides the equality above, because -0 and 0 compare equal.
        EXPECT_FALSE(std::signbit(outRight[k].first)); // never -0 from a frame of -0 and positives
    }
    // The last frame but one is the stretch of NaNs only, which must come out as zeros and not as
    // NaN.
    EXPECT_EQ(outLeft[n - 2], Frame(0.0f, 0.0f));
}

TEST(HugePageAllocatorTest, LargeBuffersStartOnABlockAndHoldTheirValues)
{
    using Vector = std::vector<std::uint64_t, SHugePageAllocator<std::uint64_t>>;
    // The values take 8 bytes, so these counts lie below the threshold, exactly on it, and a
    // little over three times it.
    for (const size_t count : {size_t(1000), SHugePages::kThreshold / 8, SHugePages::kThreshold / 8 * 3 + 11}) {
        SCOPED_TRACE(count);
        Vector v(count);
        for (size_t i = 0; i < count; ++i)
            v[i] = i * 3 + 1;
        // The alignment is promised only from the threshold upwards; the small vector is checked
        // for its contents alone.
        if (count * 8 >= SHugePages::kThreshold) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % SHugePages::kThreshold, 0u);
        }
        Vector copy = v; // and a copy grows and frees through the same allocator
        // The added value makes a full vector move to a new buffer, so old contents must survive
        // the move and the old buffer must be freed.
        copy.push_back(7);
        EXPECT_EQ(copy.size(), count + 1);
        // Samples about every 32 KB of the copy; for the vector of 1000 that is the first value
        // only.
        for (size_t i = 0; i < count; i += 4093)
            ASSERT_EQ(copy[i], i * 3 + 1);
        EXPECT_EQ(copy.back(), 7u);
    }
}

} // namespace
