/*
 * Checks how a sound file is boiled down to pairs of maximum and minimum per short frame, and what
 * is built on those pairs. Most tests write a generated audio file into a temporary folder, load
 * it through the JUCE loader and compare the result with peaks, silences or times worked out from
 * the same samples. The cache tests instead assemble the binary file by hand, so that reading and
 * saving are measured against the format and not against each other. The display tests start from
 * that same small cache, because its frames have known values. The comparison tests read their
 * findings from the shared log, which has to be emptied between comparisons.
 */
#include "AudioTestFiles.h"
#include "SLog.h"
#include "SSoundDataLoaderJuce.h"
#include "SSoundFile.h"
#include "SWaveDataSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>

using namespace tf::test;

namespace {

// At this rate a summary frame of 1/441 s is exactly 100 samples, so 10 s give 4410 frames and the
// expected values can be worked out by hand.
constexpr int kSummaryRate = 44100;

SFileSpec SummarySpec(const std::filesystem::path& path)
{
    return SFileSpec(SString::FromUTF8(path.string()));
}

// Records the progress reported before each segment.
class ProgressSummary : public SWaveDataSummary {
public:
    std::vector<float> progress;

protected:
    void NotifyLoadProgress(float p) override { progress.push_back(p); }
};

// The default range stands for the whole file. The keep-running flag stays true throughout, so a
// load made through this helper is not abandoned by its caller.
bool Load(SWaveDataSummary& summary, const std::filesystem::path& file, const SRangeTime& range = SRangeTime())
{
    SSoundDataLoaderJuce loader(SummarySpec(file), 0);
    const std::atomic<bool> keepRunning{true};
    return summary.LoadDataSummary(&loader, range, keepRunning);
}

// Stereo samples of at least a tenth of full scale, alternating in sign, so
// that no sample of the noise counts as silence.
AudioData LoudNoise(double seconds, std::uint32_t seed)
{
    // The magnitude becomes 3277 plus a remainder below 8000, so it lies between 3277 and 11276,
    // and 3277 / 32768 is just over 0.1. A sample of -9000 at an odd index becomes -(3277 + 1000)
    // = -4277.
    AudioData data = makeNoise(2, std::uint64_t(std::llround(seconds * kSummaryRate)), kSummaryRate, 16, seed);
    for (auto& channel : data.channels)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = (i % 2 ? -1 : 1) * (3277 + std::abs(channel[i]) % 8000);
    return data;
}

// Appends frames of data (all channels); n frames of silence when from is null.
void Append(AudioData& to, const AudioData* from, std::uint64_t n)
{
    // Each channel grows by the same n samples, which keeps the channels equally long. The source
    // must have at least n frames and as many channels as the target.
    for (size_t c = 0; c < to.channels.size(); ++c)
        for (std::uint64_t i = 0; i < n; ++i)
            to.channels[c].push_back(from ? from->channels[c][i] : 0);
}

// (maximum, minimum) of samples [first, end) of one channel, both starting at 0.
SWaveDataSummary::Frame Peaks(const AudioData& data, int channel, std::uint64_t first, std::uint64_t end)
{
    // Starting at 0 means the maximum is at least 0 and the minimum at most 0: samples 0.2 and 0.5
    // give (0.5, 0), and an empty span gives (0, 0).
    double hi = 0.0, lo = 0.0;
    for (std::uint64_t i = first; i < end; ++i) {
        hi = std::max(hi, data.sample(channel, i));
        lo = std::min(lo, data.sample(channel, i));
    }
    return {float(hi), float(lo)};
}

class WaveDataSummaryTest : public ::testing::Test {
protected:
    ScopedTempDir m_Dir;
};

TEST_F(WaveDataSummaryTest, SummarisesEachSegmentInEqualFrames)
{
    // 13.2567 s: a segment of 10 s and a final one of 3.2567 s.
    const AudioData data = makeNoise(2, 584620, kSummaryRate, 16, 7);
    const auto file = m_Dir / "noise.wav";
    writeAudioFile(file, data, "wav");

    ProgressSummary summary;
    ASSERT_TRUE(Load(summary, file));
    EXPECT_EQ(summary.GetLoadState(), SWaveDataSummary::kLoaded);
    // The final segment holds 584620 - 441000 = 143620 samples, which is 1436.2 frames of 100; the
    // count is cut to 1436 and the frames are stretched a little to fill the segment.
    ASSERT_EQ(summary.GetNumSummaryFrames(), 4410 + 1436);
    ASSERT_TRUE(summary.IsRChannelDataLoaded());
    ASSERT_EQ(summary.GetRightFrames().size(), summary.GetLeftFrames().size());

    // The first segment: frames of exactly 100 samples.
    for (int k = 0; k < 4410; k += 7)
        for (int channel = 0; channel < 2; ++channel) {
            const auto& frames = channel == 0 ? summary.GetLeftFrames() : summary.GetRightFrames();
            // Both sides come from the same samples, so exact equality is asked for, not a
            // tolerance. Every seventh frame is enough to notice a shift.
            ASSERT_EQ(frames[size_t(k)], Peaks(data, channel, 100u * k, 100u * k + 100)) << k;
        }
    // The final segment: 1436 frames of equal length (143620 / 1436 samples).
    const double step = 143620.0 / 1436.0;
    for (int j = 0; j < 1436; j += 5) {
        const auto first = 441000 + std::uint64_t(std::floor(j * step + 0.5));
        // The end uses the same formula as the start of the next frame, so frames neither overlap
        // nor leave gaps. The last border is 143620, the end of the segment.
        const auto end = 441000 + std::uint64_t(std::floor((j + 1) * step + 0.5));
        ASSERT_EQ(summary.GetLeftFrames()[size_t(4410 + j)], Peaks(data, 0, first, end)) << j;
    }

    // The peaks are the largest absolute samples of each channel.
    for (int channel = 0; channel < 2; ++channel) {
        const auto whole = Peaks(data, channel, 0, data.frames());
        // The minimum is never above 0, so its negative is the size of the largest downward
        // sample.
        const float peak = std::max(whole.first, -whole.second);
        EXPECT_FLOAT_EQ(channel == 0 ? summary.GetLeftPeak() : summary.GetRightPeak(), peak);
    }

    // Progress is the share of the file already done: 0 before the first segment, 10 / 13.2567 or
    // about 0.754 before the second, and -1 as the closing report.
    const std::vector<float> expected{0.0f, float(10.0 / 13.2567), -1.0f};
    ASSERT_EQ(summary.progress.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(summary.progress[i], expected[i], 1e-4) << i;
}

TEST_F(WaveDataSummaryTest, TenSecondsGive4410FramesAndRangesAreCut)
{
    const auto file = m_Dir / "ten.wav";
    // The length is exactly one segment, so there is no shorter final segment whose frames would
    // be stretched.
    writeAudioFile(file, makeNoise(2, 10 * kSummaryRate, kSummaryRate, 16, 3), "wav");

    SWaveDataSummary whole;
    ASSERT_TRUE(Load(whole, file));
    EXPECT_EQ(whole.GetNumSummaryFrames(), 4410);
    EXPECT_DOUBLE_EQ(whole.GetSummaryFrameSize().GetDoubleValue(), 1.0 / 441.0);

    // A reversed range (0 to -1) is the whole file.
    SWaveDataSummary reversed;
    ASSERT_TRUE(Load(reversed, file, SRangeTime(STime(0.0), STime(-1.0))));
    EXPECT_EQ(reversed.GetLeftFrames(), whole.GetLeftFrames());

    // An end beyond the file is cut to it: 7 s from 3 s on.
    SWaveDataSummary tail;
    ASSERT_TRUE(Load(tail, file, SRangeTime(STime(3.0), STime(100.0))));
    ASSERT_EQ(tail.GetNumSummaryFrames(), 7 * 441);
    // 3 s is 132300 samples and falls on a frame border, so the first frame of the cut range
    // covers the same samples as frame 1323 of the whole file.
    EXPECT_EQ(tail.GetLeftFrames().front(), whole.GetLeftFrames()[3 * 441]);

    // One channel only.
    SWaveDataSummary left;
    // The number of channels has to be set before loading. The file is still stereo; only its
    // first channel is summarised.
    left.BuildWaveSummarySettings(1);
    ASSERT_TRUE(Load(left, file));
    EXPECT_EQ(left.GetNumSummaryFrames(), 4410);
    EXPECT_FALSE(left.IsRChannelDataLoaded());
}

TEST_F(WaveDataSummaryTest, FailedStoppedAndAbandonedLoads)
{
    const auto file = m_Dir / "short.wav";
    writeAudioFile(file, makeNoise(2, kSummaryRate, kSummaryRate, 16, 5), "wav");
    const auto empty = m_Dir / "empty.wav";
    // This is a file that exists but holds no frames. It must end in the same state as a missing
    // one.
    writeAudioFile(empty, makeNoise(2, 0, kSummaryRate, 16, 5), "wav");

    // No audio: failed.
    for (const auto& path : {empty, m_Dir / "missing.wav"}) {
        SWaveDataSummary summary;
        EXPECT_FALSE(Load(summary, path)) << path;
        EXPECT_EQ(summary.GetLoadState(), SWaveDataSummary::kLoadFailed);
    }

    // The user's cancel: stopped, nothing to draw.
    SWaveDataSummary cancelled;
    // The cancel is set before the load begins and must still take effect, so loading may not
    // clear it at the start.
    cancelled.SetUserCancelLoad(true);
    EXPECT_FALSE(Load(cancelled, file));
    EXPECT_EQ(cancelled.GetLoadState(), SWaveDataSummary::kLoadStopped);

    // The caller's keep-running flag: abandoned at once, the state stays 1.
    SWaveDataSummary abandoned;
    // The Load helper passes a flag that is true, so the loader is built here and called with one
    // that is already false.
    SSoundDataLoaderJuce loader(SummarySpec(file), 0);
    const std::atomic<bool> stop{false};
    EXPECT_FALSE(abandoned.LoadDataSummary(&loader, SRangeTime(), stop));
    // The state tells the endings apart: no audio gives kLoadFailed, the user's cancel
    // kLoadStopped, and a caller that gives up leaves kLoading standing.
    EXPECT_EQ(abandoned.GetLoadState(), SWaveDataSummary::kLoading);
    EXPECT_EQ(abandoned.GetNumSummaryFrames(), 0);
}

TEST_F(WaveDataSummaryTest, SilenceDetection)
{
    // Noise, 0.04 s of silence (too short), noise, 0.05 s (recorded), noise,
    // then silence to the end.
    const AudioData noise = LoudNoise(0.5, 11);
    AudioData data;
    data.rate = kSummaryRate;
    data.channels.resize(2);
    std::vector<std::pair<double, double>> expected;
    // The noise has no quiet samples, not even at its ends, so each silence begins and ends on a
    // known sample.
    Append(data, &noise, noise.frames());
    // 1764 samples are 0.04 s, below the minimum of 0.05 s. Nothing is added to the expected list
    // for them.
    Append(data, nullptr, 1764);
    Append(data, &noise, noise.frames());
    // Times are the frames written so far divided by the rate: 22050 + 1764 + 22050 = 45864
    // frames, or 1.04 s.
    const double recorded = double(data.frames()) / kSummaryRate;
    // 2205 samples are exactly 0.05 s, so this also fixes that a silence of just the minimum
    // length counts.
    Append(data, nullptr, 2205);
    expected.emplace_back(recorded, double(data.frames()) / kSummaryRate);
    Append(data, &noise, noise.frames());
    const double tail = double(data.frames()) / kSummaryRate;
    Append(data, nullptr, kSummaryRate);
    const double length = double(data.frames()) / kSummaryRate;
    // The last silence runs from 1.59 s to the file's end at 2.59 s. No loud sample closes it, so
    // the end of the file must.
    expected.emplace_back(tail, length);
    const auto file = m_Dir / "gaps.wav";
    writeAudioFile(file, data, "wav");

    SWaveDataSummary summary;
    // Detection has to be switched on before the load, because the silences are found while the
    // samples are read.
    summary.EnableSilenceDetect(true);
    ASSERT_TRUE(summary.IsSilencedDetect());
    ASSERT_TRUE(Load(summary, file));
    const auto& silences = summary.GetSilenceStartTimes();
    // The count is asserted first, since the loop indexes both lists. It would be 3 if the short
    // gap had been recorded.
    ASSERT_EQ(silences.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // One sample lasts about 0.0000227 s, so a tolerance of 1e-9 s means the borders must be
        // right to the sample.
        EXPECT_NEAR(silences[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(silences[i].second, expected[i].second, 1e-9) << i;
    }

    // A file of silence: frames of (0, 0), no peak, one silence over the whole file.
    const auto quiet = m_Dir / "quiet.wav";
    writeAudioFile(quiet, makeConstant(2, 3 * kSummaryRate, kSummaryRate, 16, 0.0), "wav");
    SWaveDataSummary silent;
    silent.EnableSilenceDetect(true);
    ASSERT_TRUE(Load(silent, quiet));
    EXPECT_EQ(silent.GetNumSummaryFrames(), 3 * 441);
    for (const auto& frame : silent.GetLeftFrames())
        ASSERT_EQ(frame, SWaveDataSummary::Frame(0.0f, 0.0f));
    EXPECT_EQ(silent.GetLeftPeak(), 0.0f);
    EXPECT_EQ(silent.GetRightPeak(), 0.0f);
    // The silence is open from the first sample to the last, and it must come out as one entry
    // although nothing loud starts or ends it.
    ASSERT_EQ(silent.GetSilenceStartTimes().size(), 1u);
    EXPECT_DOUBLE_EQ(silent.GetSilenceStartTimes()[0].first, 0.0);
    EXPECT_DOUBLE_EQ(silent.GetSilenceStartTimes()[0].second, 3.0);
}

TEST_F(WaveDataSummaryTest, ZeroCrossingsLieOnTheUpwardCrossings)
{
    const auto file = m_Dir / "sine.wav";
    // A tone of 100 Hz has 441 samples per period at this rate and crosses zero upwards 100 times
    // in a second.
    writeAudioFile(file, makeSine(kSummaryRate, kSummaryRate, 100.0, 0.5), "wav");
    SWaveDataSummary summary;
    summary.EnableZCrossDetect(true);
    ASSERT_TRUE(Load(summary, file));
    const auto& crossings = summary.GetZCrossTimes();
    // One upward crossing every 10 ms after the start.
    ASSERT_GE(crossings.size(), 95u);
    ASSERT_LE(crossings.size(), 100u);
    for (double t : crossings) {
        const double periods = t * 100.0;
        // The tolerance is two samples expressed in periods, about 0.0045. A downward crossing
        // lies half a period away and would fail.
        EXPECT_NEAR(periods, std::round(periods), 2.0 * 100.0 / kSummaryRate) << t;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The cache file, written here byte by byte after its format.

struct CacheBytes {
    std::string bytes;
    void U32(std::uint32_t v)
    {
        // The lowest byte goes first whatever the machine's own order is, so 20 is written as 14
        // 00 00 00 in hexadecimal.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char(v >> (8 * i)));
    }
    void F32(float v)
    {
        std::uint32_t b;
        // Copying the bytes gives the bit pattern of the float without reading it through a
        // pointer of another type, which C++ does not allow.
        std::memcpy(&b, &v, 4);
        U32(b);
    }
    void F64(double v)
    {
        std::uint64_t b;
        std::memcpy(&b, &v, 8);
        // The low half goes first, so the eight bytes together are again in order from lowest to
        // highest.
        U32(std::uint32_t(b));
        U32(std::uint32_t(b >> 32));
    }
};

// Left frame k: ((k + 1) / 10, -(k + 1) / 20); right frame k: ((k + 1) / 5, -(k + 1) / 40).
SWaveDataSummary::Frame LeftFrame(int k)
{
    // Each frame has its own values and the two channels differ, so a frame that is shifted or
    // swapped between channels shows. Frame 3 is (0.4, -0.2) on the left and (0.8, -0.1) on the
    // right.
    return {float(k + 1) / 10.0f, -float(k + 1) / 20.0f};
}
SWaveDataSummary::Frame RightFrame(int k)
{
    return {float(k + 1) / 5.0f, -float(k + 1) / 40.0f};
}

// A summary of 10 left and 10 right frames and one silence, with a correct
// header and directory.
std::string TenFrameCache(double frameSize = 1.0 / 441.0)
{
    CacheBytes c;
    // The last two numbers are offsets: the settings start at byte 20, right after these five
    // numbers, and take 56 bytes, so the directory starts at 20 + 56 = 76.
    for (std::uint32_t v : {1u, 0u, 0u, 20u, 76u})
        c.U32(v);
    c.F32(0.5f);      // left peak
    c.F32(0.25f);     // right peak
    c.F64(1.25);      // left peak time
    c.F64(2.5);       // right peak time
    c.F64(frameSize); // summary frame size
    c.F64(-1.0);      // silence start
    c.F64(0.05);      // minimum silence
    c.F32(0.0005f);   // threshold
    c.U32(0);         // in silence
    // Four counts are followed by four offsets. The directory is 32 bytes, so the left frames
    // start at 108; ten frames of 8 bytes put the right ones at 188 and the silence at 268. The
    // third list is empty, so its count and offset are both 0.
    for (std::uint32_t v : {10u, 10u, 0u, 1u, 108u, 188u, 0u, 268u})
        c.U32(v);
    for (int k = 0; k < 10; ++k) {
        c.F32(LeftFrame(k).first);
        c.F32(LeftFrame(k).second);
    }
    for (int k = 0; k < 10; ++k) {
        c.F32(RightFrame(k).first);
        c.F32(RightFrame(k).second);
    }
    // A silence is stored as its start and end in seconds, 16 bytes that bring the file to 284.
    c.F64(0.5);
    c.F64(0.75);
    return c.bytes;
}

TEST_F(WaveDataSummaryTest, CacheFileRoundTripsByteForByte)
{
    const std::string bytes = TenFrameCache();
    // 20 for the header, 56 settings, 32 directory, 80 for each channel's frames and 16 for the
    // silence. A change to the layout above shows here first.
    ASSERT_EQ(bytes.size(), 284u);
    const auto in = m_Dir / "in.ovw";
    WriteFileBytes(in, bytes);

    SWaveDataSummary summary;
    ASSERT_TRUE(summary.LoadFromFile(SummarySpec(in)));
    EXPECT_EQ(summary.GetLoadState(), SWaveDataSummary::kLoaded);
    ASSERT_EQ(summary.GetNumSummaryFrames(), 10);
    EXPECT_EQ(summary.GetLeftFrames()[3], LeftFrame(3));
    EXPECT_EQ(summary.GetRightFrames()[9], RightFrame(9));
    EXPECT_EQ(summary.GetLeftPeak(), 0.5f);
    EXPECT_DOUBLE_EQ(summary.GetPeakTime(), 1.25);
    // A freshly loaded summary displays one summary frame per display frame until another length
    // is set.
    EXPECT_EQ(summary.GetDisplayFrameLength().GetDoubleValue(), summary.GetSummaryFrameSize().GetDoubleValue());
    ASSERT_EQ(summary.GetSilenceStartTimes().size(), 1u);
    EXPECT_EQ(summary.GetSilenceStartTimes()[0], SWaveDataSummary::Silence(0.5, 0.75));

    const auto out = m_Dir / "out.ovw";
    ASSERT_TRUE(summary.SaveToFile(SummarySpec(out)));
    // Every field has to survive the round trip, including those that have no check of their own
    // above, such as the right peak's time and the threshold.
    EXPECT_EQ(ReadFileBytes(out), bytes);

    // A damaged header does not matter: the blocks are read in order.
    std::string damaged = bytes;
    // Only the 20 header bytes are overwritten, both offsets among them. The counts in the
    // directory stay intact, and reading does depend on those.
    std::fill(damaged.begin(), damaged.begin() + 20, '\xEE');
    WriteFileBytes(in, damaged);
    SWaveDataSummary again;
    EXPECT_TRUE(again.LoadFromFile(SummarySpec(in)));
    // The right frames lie behind the left ones, so they only match if the position was kept
    // correctly through the blocks before them.
    EXPECT_EQ(again.GetRightFrames(), summary.GetRightFrames());

    // Saving needs a valid path in an existing folder.
    EXPECT_FALSE(summary.SaveToFile(SFileSpec()));
    EXPECT_FALSE(summary.SaveToFile(SummarySpec(m_Dir / "no" / "such.ovw")));
    EXPECT_FALSE(std::filesystem::exists(m_Dir / "no"));
}

TEST_F(WaveDataSummaryTest, DamagedCacheFilesAreRefused)
{
    const std::string good = TenFrameCache();
    // This replaces one four-byte count in a copy of the correct file and leaves the length as it
    // was. The left count is at byte 76 and the silence count, fourth in the directory, at 76 + 12
    // = 88.
    const auto withCount = [&](size_t offset, std::uint32_t value) {
        std::string b = good;
        for (int i = 0; i < 4; ++i)
            b[offset + size_t(i)] = char(value >> (8 * i));
        return b;
    };
    // The directory covers bytes 76 to 107, so a cut at 100 falls inside it. The huge counts times
    // 8 bytes or more per entry do not fit in 32 bits, so a size worked out in that width would
    // wrap. Not-a-number needs its own case because every ordered comparison with it is false.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the directory", good.substr(0, 100)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"left count beyond the file", withCount(76, 11)},
        {"huge left count", withCount(76, 0xFFFFFFFFu)},
        {"huge silence count", withCount(88, 0xFFFFFFFFu)},
        {"no frame size", TenFrameCache(0.0)},
        {"frame size not a number", TenFrameCache(std::numeric_limits<double>::quiet_NaN())},
    };
    for (const auto& c : cases) {
        const auto path = m_Dir / "bad.ovw";
        WriteFileBytes(path, c.bytes);
        SWaveDataSummary summary;
        EXPECT_FALSE(summary.LoadFromFile(SummarySpec(path))) << c.what;
        // A load that broke off halfway must not look like a finished one, so the state is checked
        // as well as the result.
        EXPECT_EQ(summary.GetLoadState(), SWaveDataSummary::kLoadFailed) << c.what;
    }
    SWaveDataSummary missing;
    EXPECT_FALSE(missing.LoadFromFile(SummarySpec(m_Dir / "missing.ovw")));
    EXPECT_EQ(missing.GetLoadState(), SWaveDataSummary::kLoadFailed);
}

TEST_F(WaveDataSummaryTest, SoundFileCacheSitsBesideTheFileAndGoesWhenDamaged)
{
    SSoundFile sound;
    // The sound file itself is not created; the cache's path follows from its name alone, with the
    // extension replaced.
    sound.SetFile(SummarySpec(m_Dir / "cue.wav"));
    const auto cache = m_Dir / "cue.ovw";
    EXPECT_EQ(SWaveDataSummary::GetCacheFile(sound).GetPath().ToUTF8(), cache.string());

    SWaveDataSummary summary;
    EXPECT_FALSE(summary.LoadFromFile(sound)); // no cache yet
    WriteFileBytes(cache, TenFrameCache());
    ASSERT_TRUE(summary.LoadFromFile(sound));
    ASSERT_TRUE(summary.SaveToFile(sound));
    EXPECT_EQ(ReadFileBytes(cache), TenFrameCache());

    // 200 bytes hold the directory and all left frames but end inside the second right frame,
    // which runs from 196 to 204. The damage therefore shows only after much has been read well.
    WriteFileBytes(cache, TenFrameCache().substr(0, 200));
    EXPECT_FALSE(summary.LoadFromFile(sound));
    EXPECT_FALSE(std::filesystem::exists(cache)); // an unreadable cache is deleted

    WriteFileBytes(cache, TenFrameCache());
    // Deleting reports success when there was a cache to remove.
    EXPECT_TRUE(SWaveDataSummary::DeleteCacheFile(sound));
    EXPECT_FALSE(std::filesystem::exists(cache));

    // A sound file that is itself named ".ovw" has no cache.
    SSoundFile odd;
    // Its cache path would be the sound file's own path, so saving would overwrite the audio. The
    // bytes are read back to show they were left alone.
    odd.SetFile(SummarySpec(m_Dir / "odd.ovw"));
    WriteFileBytes(m_Dir / "odd.ovw", "audio");
    EXPECT_FALSE(summary.SaveToFile(odd));
    EXPECT_EQ(ReadFileBytes(m_Dir / "odd.ovw"), "audio");
}

// ---------------------------------------------------------------------------------------------------------
// Display frames

TEST_F(WaveDataSummaryTest, DisplayFramesAverageTheSummaryFrames)
{
    const auto path = m_Dir / "ten.ovw";
    WriteFileBytes(path, TenFrameCache());
    SWaveDataSummary summary;
    ASSERT_TRUE(summary.LoadFromFile(SummarySpec(path)));
    const double frameSize = summary.GetSummaryFrameSize().GetDoubleValue();

    // The average of summary frames [first, end) of the chosen channels.
    const auto average = [](int first, int end, long channels) {
        // The channels are bits: 1 for left, 2 for right, 3 for both. For frames 0 to 2 the left
        // maximum is (0.1 + 0.2 + 0.3) / 3 = 0.2; with both channels it is (0.6 + 1.2) / 6 = 0.3.
        double hi = 0, lo = 0;
        for (int k = first; k < end; ++k) {
            if (channels & 1) {
                hi += LeftFrame(k).first;
                lo += LeftFrame(k).second;
            }
            if (channels & 2) {
                hi += RightFrame(k).first;
                lo += RightFrame(k).second;
            }
        }
        const double n = (end - first) * (channels == 3 ? 2.0 : 1.0);
        return SWaveDataSummary::Frame(float(hi / n), float(lo / n));
    };

    // Lengths and offsets are given in summary frames to keep the cases readable. With 2.5 frames,
    // index 1 starts at 2.5, which is cut to 2, and the length counts as 3, so frames 2, 3 and 4
    // are averaged. Index 3 starts at 7 and takes only 7 and 8, since the last frame is left out.
    const struct {
        double displayFrames; // display frame length in summary frames
        double offsetFrames;  // first frame offset in summary frames; NaN for none
        long index;
        long channels;
        int first, end; // frames averaged; end <= first: none
    } cases[] = {
        {2.5, NAN, 0, 1, 0, 3},                          // 2.5 frames: 3 are averaged
        {2.5, NAN, 0, 3, 0, 3},                          // both channels: divided by twice the count
        {2.5, NAN, 1, 2, 2, 5},  {2.5, NAN, 3, 3, 7, 9}, // cut before the last frame
        {2.5, NAN, 4, 1, 0, 0},                          // starts at the last frame: nothing
        {1.0, NAN, 12, 1, 0, 0},                         // beyond the end
        {1.0, NAN, -3, 1, 0, 0},                         // before the start
        {2.0, -2.0, 0, 1, 0, 0}, // offset of 2 frames before the start: the span starts at frame 0 and holds none
        {2.0, -1.0, 0, 1, 0, 1}, // reaches frame 0
        {2.0, -5.0, 0, 1, 0, 0}, // wholly before the start
        {2.0, 3.5, 1, 3, 5, 7},  // offset of 3.5 frames: 3 whole ones
        {0.0, NAN, 2, 3, 0, 0},  // no display frame length
    };
    for (const auto& c : cases) {
        // Each case works on its own copy, so a display length or offset set for one does not
        // carry over to the next.
        SWaveDataSummary s = summary;
        s.SetDisplayFrameLength(STime(c.displayFrames * frameSize));
        // Not-a-number marks a case without an offset. It is unequal even to itself, so it has to
        // be asked for with isnan.
        if (!std::isnan(c.offsetFrames))
            s.SetFirstFrameOffset(STime(c.offsetFrames * frameSize));
        // The output starts with values no case expects, which shows that a failed call still
        // writes (0, 0).
        SWaveDataSummary::Frame out(9.0f, 9.0f);
        const bool ok = s.RetrieveDisplayFrame(c.index, out, c.channels);
        const std::string what = std::to_string(c.displayFrames) + "/" + std::to_string(c.index);
        if (c.end > c.first) {
            ASSERT_TRUE(ok) << what;
            EXPECT_FLOAT_EQ(out.first, average(c.first, c.end, c.channels).first) << what;
            EXPECT_FLOAT_EQ(out.second, average(c.first, c.end, c.channels).second) << what;
        } else {
            EXPECT_FALSE(ok) << what;
            EXPECT_EQ(out, SWaveDataSummary::Frame(0.0f, 0.0f)) << what; // never NaN
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Comparison of two files

class WaveCompareTest : public WaveDataSummaryTest {
protected:
    void SetUp() override
    {
        // The comparison settings and the log are shared by the whole process, so both are brought
        // to a known state. The history limit is raised because the tests read the report from the
        // kept messages.
        SWaveDataSummary::SetCompareValuesToDefault();
        SLog::Get()->SetMaxNumHistoryLogs(10000);
        SLog::Get()->Clear();
    }
    void TearDown() override
    {
        SLog::Get()->Clear();
        SLog::Get()->SetMaxNumHistoryLogs(0);
        SWaveDataSummary::SetCompareValuesToDefault();
    }
    // Reading also empties the log, so each call returns what was written since the last one. A
    // test that makes two comparisons without a call between them gets both reports together.
    static std::vector<std::string> Lines()
    {
        std::list<SLogMessage> logs;
        SLog::Get()->GetLogs(logs);
        std::vector<std::string> lines;
        for (const SLogMessage& m : logs) {
            EXPECT_EQ(m.GetType(), kLogError);
            lines.push_back(m.GetMessage().ToUTF8());
        }
        SLog::Get()->Clear();
        return lines;
    }
    static size_t Count(const std::vector<std::string>& lines, const std::string& start)
    {
        // Finding the text at position 0 is a test for a prefix, so a line may go on with details
        // the test does not name.
        return size_t(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
    }
    std::filesystem::path Write(const std::string& name, const AudioData& data)
    {
        const auto path = m_Dir / name;
        writeAudioFile(path, data, "wav");
        return path;
    }
    // True means that problems were found or a file did not load; false is the good result.
    bool Compare(const std::filesystem::path& a, const std::filesystem::path& b)
    {
        return SWaveDataSummary::Compare(SummarySpec(a), SummarySpec(b), SWaveDataSummary::kLoaderJuce);
    }
    // Samples [from, to) seconds of every channel through f.
    template <class F> static AudioData Changed(AudioData data, double from, double to, F f)
    {
        // The data comes in by value, so the shared noise stays unchanged and calls can be nested
        // to alter several stretches. The end must not lie beyond the samples.
        for (auto& channel : data.channels)
            for (auto i = std::uint64_t(from * kSummaryRate); i < std::uint64_t(to * kSummaryRate); ++i)
                channel[i] = f(channel[i]);
        return data;
    }

    // The fixed seed gives the same four seconds in each test, so differences come only from what
    // a test alters.
    const AudioData m_Noise = makeNoise(2, 4 * kSummaryRate, kSummaryRate, 16, 21);
};

TEST_F(WaveCompareTest, IdenticalFilesPass)
{
    const auto a = Write("a.wav", m_Noise);
    EXPECT_FALSE(Compare(a, a));
    const std::vector<std::string> lines = Lines();
    // The whole report is pinned here, blank lines included. The other tests only look for single
    // lines in it.
    const std::vector<std::string> expected{
        " ",
        " ",
        "Comparing file \"a.wav\" with file \"a.wav\".",
        " ",
        "== SWaveDataSummary::Compare ==",
        "Length:  First File = 4.0000 seconds, Second file = 4.0000 seconds, difference = 0.0000 seconds",
        "--------------------------------------",
        " STATUS: Passed regular tests.",
        "--------------------------------------",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(WaveCompareTest, LengthDifferenceBeyondTolerance)
{
    const auto a = Write("a.wav", m_Noise);
    // The tolerance is 50 samples, and 50 / 44100 is the 0.00113 s in the message. 40 extra
    // samples stay below it and 60 exceed it.
    for (const auto& [extra, warned] : {std::pair{40u, false}, std::pair{60u, true}}) {
        AudioData longer = m_Noise;
        Append(longer, nullptr, extra);
        const auto b = Write("b.wav", longer);
        const bool problems = Compare(a, b);
        const std::vector<std::string> lines = Lines();
        EXPECT_EQ(Count(lines, "WARNING: file length difference exceeds tolerance of 0.00113 seconds!"),
                  warned ? 1u : 0u)
            << extra;
        if (warned) {
            EXPECT_TRUE(problems);
            // The report closes with a line of dashes, so the status is the last line but one.
            EXPECT_EQ(lines.at(lines.size() - 2), " STATUS: Problems located and detailed above.");
        }
    }
}

TEST_F(WaveCompareTest, QuieterStretchesAreReportedOnceTheyLastLongEnough)
{
    const auto a = Write("a.wav", m_Noise);
    const auto half = [](int s) { return s / 2; };

    // 0.1 s quieter: too short.
    EXPECT_FALSE(Compare(a, Write("b.wav", Changed(m_Noise, 1.3, 1.4, half))));
    EXPECT_EQ(Count(Lines(), "WARNING"), 0u);

    // 0.2 s quieter, and another 0.2 s that ends within the second already reported.
    const auto twice = Changed(Changed(m_Noise, 1.3, 1.5, half), 1.7, 1.9, half);
    EXPECT_TRUE(Compare(a, Write("c.wav", twice)));
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(Count(lines, "WARNING"), 1u);
    // The position is given in whole seconds: both stretches, 1.3 to 1.5 and 1.7 to 1.9, lie in
    // the second that starts at 1, so the second one adds no line.
    EXPECT_EQ(Count(lines, "WARNING: Decreased volume near 1 seconds."), 1u);

    // Louder for 1.2 s (in the other direction): reported with its span.
    EXPECT_TRUE(Compare(Write("d.wav", Changed(m_Noise, 2.1, 3.3, half)), a));
    // The quieter file is passed first this time, so the other one counts as louder. The stretch
    // from 2.1 to 3.3 is widened to whole seconds, 2 and 4.
    EXPECT_EQ(Count(Lines(), "WARNING: Increased volume, starting near 2 seconds, ending near 4 seconds."), 1u);
}

TEST_F(WaveCompareTest, AmplitudeDifferencesFormSpans)
{
    const auto a = Write("a.wav", m_Noise);
    // This returns a function that sets a single sample in each channel to 31000, about 0.95 of
    // full scale. Since it takes and returns the data, spikes can be chained.
    const auto spike = [](double at) {
        return [at](AudioData data) {
            for (auto& channel : data.channels)
                channel[std::uint64_t(at * kSummaryRate)] = 31000;
            return data;
        };
    };
    const auto span = "WARNING: Amplitude difference greater than 0.2750, starting near ";

    // Two spikes 2 s apart, the frames between them equal: one span.
    EXPECT_TRUE(Compare(a, Write("b.wav", spike(3.5)(spike(1.5)(m_Noise)))));
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(Count(lines, span), 1u);
    // The start 1.5 is rounded down to 1 and the end 3.5 up to 4.
    EXPECT_EQ(Count(lines, std::string(span) + "1 seconds, ending near 4 seconds."), 1u);

    // The same with the frames between them slightly different: two spans.
    const auto offset = [](int s) { return s + 40; };
    // The offset of 40 is about 0.0012 of full scale, far below the warning level, but it keeps
    // the frames in between from being equal. It is applied before the spikes, so their samples
    // stay at exactly 31000.
    EXPECT_TRUE(Compare(a, Write("c.wav", spike(3.5)(spike(1.5)(Changed(m_Noise, 1.5, 3.5, offset))))));
    lines = Lines();
    ASSERT_EQ(Count(lines, span), 2u);
    EXPECT_EQ(Count(lines, std::string(span) + "1 seconds, ending near 2 seconds."), 1u);
    EXPECT_EQ(Count(lines, std::string(span) + "3 seconds, ending near 4 seconds."), 1u);
}

TEST_F(WaveCompareTest, FilesThatDoNotLoadAndSettings)
{
    const auto a = Write("a.wav", m_Noise);
    EXPECT_TRUE(Compare(a, m_Dir / "missing.wav"));
    const auto notAudio = m_Dir / "text.wav";
    WriteFileBytes(notAudio, "no audio here");
    EXPECT_TRUE(Compare(notAudio, a));
    // The log still holds both comparisons. In the first one the left file did load, so exactly
    // one such line is expected, from the second.
    EXPECT_EQ(Count(Lines(), "Error: Left file did not load correctly."), 1u);

    // Each setting is first moved away from its default, so the checks below can only pass if the
    // reset covers all four.
    SWaveDataSummary::SetAmplitudeDifferenceWarning(0.1);
    SWaveDataSummary::SetAmplitudeDifferenceDuration(STime(3.0));
    SWaveDataSummary::SetVolumeDurationCheck(STime(1.0));
    SWaveDataSummary::SetFileLengthDifferenceWarning(7);
    SWaveDataSummary::SetCompareValuesToDefault();
    EXPECT_DOUBLE_EQ(SWaveDataSummary::GetAmplitudeDifferenceWarning(), 0.275);
    EXPECT_DOUBLE_EQ(SWaveDataSummary::GetAmplitudeDifferenceDuration().GetDoubleValue(), 1.5);
    EXPECT_DOUBLE_EQ(SWaveDataSummary::GetVolumeDurationCheck().GetDoubleValue(), 0.125);
    // This one is counted in samples, not seconds, and is the limit that the 40 and 60 extra
    // samples above lie on either side of.
    EXPECT_EQ(SWaveDataSummary::GetFileLengthDifferenceWarning(), 50u);
}

} // namespace
