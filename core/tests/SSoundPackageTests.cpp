/*
 * Checks sound descriptions and sound packages on small made-up samples: how packages share and
 * limit their samples, and what fading, mixing, measuring and converting give. Most package tests
 * build their input with MakePackage, call one operation and compare either single frames or the
 * whole content read back through Samples. Ranges come from Frames, which relies on the 1000
 * frames a second that MakePackage sets unless told otherwise. Many tests run a table of cases,
 * with a fresh package per case where the operation changes samples.
 */
#include "SRangeTime.h"
#include "SSoundPackage.h"
#include "SString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// A package of interleaved samples at 1000 frames a second, so that a range of
// milliseconds is a range of frames.
SSoundPackage MakePackage(int channels, const std::vector<short>& samples, long rate = 1000)
{
    SSoundPackage package;
    package.SetNumChannels(short(channels));
    package.SetSampleRate(rate);
    // The sample count should be a multiple of the channel count, since the division drops a
    // remainder that the loop below would still write. Eight stereo samples make 4 frames. EXPECT
    // is used because an ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(package.SetNumFrames(long(samples.size()) / channels));
    for (size_t i = 0; i < samples.size(); ++i)
        package.GetBuffer()[long(i)] = samples[i];
    return package;
}

// Reads only as far as the frame count reaches, so samples left in the buffer after a package is
// shortened do not show here.
std::vector<short> Samples(const SSoundPackage& package)
{
    std::vector<short> out;
    for (long i = 0; i < package.NumFrames() * package.GetNumChannels(); ++i)
        out.push_back(package.GetBuffer()[i]);
    return out;
}

// The end is excluded: Frames(0, 2) runs from 0 to 0.002 s and covers frames 0 and 1. With a
// package of another rate the same arguments would mean other frames.
SRangeTime Frames(long first, long end)
{
    return SRangeTime(STime(first / 1000.0), STime(end / 1000.0));
}

TEST(SSoundDesc, NewDescriptionAndEquality)
{
    SSoundDesc a, b;
    ASSERT_TRUE(a.New());
    ASSERT_TRUE(b.New());
    EXPECT_EQ(36, a.Size());
    EXPECT_EQ(36, a.GetPtr()->descSize);
    EXPECT_EQ(1, a.GetPtr()->dataRefIndex);
    EXPECT_EQ(SSoundDesc::kSowtFormat, a.GetDataFormat());
    EXPECT_TRUE(a.Is_Stereo());
    EXPECT_TRUE(a.Is_16Bit());
    // The rate is 16.16 fixed point: the upper half 0xAC44 is 44100 and the lower half, the
    // fraction, is 0.
    EXPECT_EQ(0xAC440000u, a.GetSampleRateFixed());
    EXPECT_TRUE(a == b);

    b.SetSampleRateFixed(0xAC448000u); // 44100.5 Hz: the fraction is not compared
    EXPECT_TRUE(a == b);
    struct Change {
        const char* what;
        void (*apply)(SSoundDesc&);
    };
    const Change changes[] = {
        {"channels", [](SSoundDesc& d) { d.SetNumChannels(1); }},
        {"sample size", [](SSoundDesc& d) { d.SetSampleSize(8); }},
        {"rate", [](SSoundDesc& d) { d.SetSampleRate(48000); }},
        {"format", [](SSoundDesc& d) { d.SetDataFormat(MakeFourCharCode("twos")); }},
    };
    // Each case starts from a new description equal to a, so the one changed field alone must make
    // them differ.
    for (const auto& change : changes) {
        SSoundDesc c;
        c.New();
        change.apply(c);
        EXPECT_FALSE(a == c) << change.what;
    }
}

TEST(SSoundDesc, DisplayTextNamesFormatRateAndChannels)
{
    SSoundDesc d;
    d.New();
    EXPECT_EQ(" 16-bit Little Endian 44k 2 channels", d.Get_String().ToUTF8());
    d.SetDataFormat(MakeFourCharCode("abcd"));
    d.SetSampleRate(22050);
    d.SetNumChannels(1);
    // A format without a known name appears as its four characters and without a sample size. The
    // rate is given in whole thousands, 22050 as 22k, and the word "channels" stays plural for
    // one.
    EXPECT_EQ(" abcd 22k 1 channels", d.Get_String().ToUTF8());
}

TEST(SSoundPackage, NewPackageAndCopies)
{
    auto source = std::make_unique<SSoundPackage>();
    EXPECT_EQ(0, source->NumFrames());
    EXPECT_EQ(510, source->GetBuffer().Size());
    EXPECT_TRUE(source->GetBuffer().Owns());
    EXPECT_TRUE(source->Owns());
    ASSERT_TRUE(source->SetNumFrames(2));
    source->SetFrame(1, 1, 1234);

    {
        // The copy shares the samples without owning them. It is destroyed at the end of this
        // block, and the source must still read 1234 afterwards.
        SSoundPackage copy(*source);
        EXPECT_FALSE(copy.Owns());
        EXPECT_FALSE(copy.GetBuffer().Owns());
        EXPECT_EQ(1234, copy.GetFrame(1, 1));
    }
    EXPECT_EQ(1234, source->GetFrame(1, 1));
    EXPECT_TRUE(source->Is_Stereo());

    // A copy that outlives its source still reads the shared samples.
    SSoundPackage survivor(*source);
    // Destroys the owning package while the copy is alive, so the samples must last as long as any
    // package still uses them.
    source.reset();
    EXPECT_EQ(1234, survivor.GetFrame(1, 1));
    EXPECT_EQ(2, survivor.GetNumChannels());
}

TEST(SSoundPackage, FrameAccess)
{
    SSoundPackage stereo = MakePackage(2, {-3, 0, 100, -200});
    SSoundPackage mono = MakePackage(1, {7, -9});
    struct Case {
        const SSoundPackage* package;
        long frame, channel, expected;
    };
    // Channel 2 of a stereo package is the mean of both sides, cut toward zero: (-3 + 0) / 2 gives
    // -1, and (100 - 200) / 2 gives -50. Mono gives its one sample whatever the channel, and a
    // frame past the end reads as 0.
    const Case cases[] = {
        {&stereo, 0, 2, -1}, {&stereo, 0, 0, -3}, {&stereo, 1, 1, -200}, {&stereo, 1, 2, -50},
        {&mono, 1, 0, -9},   {&mono, 1, 1, -9},   {&mono, 1, 2, -9},     {&stereo, 2, 0, 0}, // beyond the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.package->GetFrame(c.frame, c.channel)) << c.frame << "/" << c.channel;

    stereo.SetFrame(0, 1, 70000); // low 16 bits
    stereo.SetFrame(1, 5, -1);    // any channel but 1 is the left
    stereo.SetFrame(2, 0, 99);    // beyond the end: ignored
    // 70000 - 65536 leaves 4464 on the right of frame 0, and channel 5 wrote -1 to the left of
    // frame 1.
    EXPECT_EQ((std::vector<short>{-3, 4464, -1, -200}), Samples(stereo));
    mono.SetFrame(0, 1, 5);
    EXPECT_EQ((std::vector<short>{5, -9}), Samples(mono));
}

TEST(SSoundPackage, FillAndMix)
{
    SSoundPackage stereo = MakePackage(2, {1, 2, 3, 4, 5, 6, 7, 8});
    // Drops the fourth frame from the count but leaves its samples in the buffer, so index 6 (3
    // frames of 2 channels) can show whether FillIt goes too far.
    ASSERT_TRUE(stereo.SetNumFrames(3));
    stereo.FillIt(0);
    EXPECT_EQ(7, stereo.GetBuffer()[6]); // the sample after the third frame stays
    EXPECT_EQ((std::vector<short>{0, 0, 0, 0, 0, 0}), Samples(stereo));

    struct Case {
        int channels;
        std::vector<short> ours, theirs, expected;
    };
    const Case cases[] = {
        {2, {32767, -32768, 10, 20}, {1, -1, 5, -25}, {-32768, 32767, 15, -5}}, // wrap-around, no clipping
        {1, {100, 200, 300}, {1, 2, 3}, {101, 202, 303}},
        {1, {100, 200, 300}, {1}, {101, 200, 300}}, // a shorter other mixes its frames only
    };
    for (const auto& c : cases) {
        SSoundPackage ours = MakePackage(c.channels, c.ours);
        ours.MixWith(MakePackage(c.channels, c.theirs));
        EXPECT_EQ(c.expected, Samples(ours));
    }
    // Packages with different channel counts do not mix, and ours stays as it was.
    SSoundPackage mono = MakePackage(1, {1, 2});
    mono.MixWith(MakePackage(2, {5, 5, 5, 5}));
    EXPECT_EQ((std::vector<short>{1, 2}), Samples(mono));
}

TEST(SSoundPackage, FadesFollowTheirShapes)
{
    // Gain (of full scale) at the first frame, half way and after the fade's
    // 100 frames, where the level stays at its end value.
    struct Case {
        uint32_t shape;
        double first, middle, after;
    };
    // Half way, a parabolic fade in is at 1 - 0.5 * 0.5 = 0.75, so it rises faster than the linear
    // one at first; the fade out mirrors it by falling slowly at first.
    const Case cases[] = {
        {SSoundPackage::kFadeInLinear, 0.0, 0.5, 1.0},
        {SSoundPackage::kFadeOutLinear, 1.0, 0.5, 0.0},
        {SSoundPackage::kFadeInParabolic, 0.0, 0.75, 1.0},
        {SSoundPackage::kFadeOutParabolic, 1.0, 0.75, 0.0},
    };
    for (const auto& c : cases) {
        // The 0.1 s fade takes 100 of the 150 frames. FadeIt with time 0 leaves no tail out, so
        // frame 140 lies past the fade but still gets its end level.
        SSoundPackage package = MakePackage(2, std::vector<short>(2 * 150, 16384));
        package.SetupFade(STime(0.1), c.shape);
        package.FadeIt(STime(0.0));
        for (int channel : {0, 1}) {
            EXPECT_NEAR(c.first, package.GetFrame(0, channel) / 16384.0, 0.02) << c.shape;
            EXPECT_NEAR(c.middle, package.GetFrame(50, channel) / 16384.0, 0.02) << c.shape;
            EXPECT_NEAR(c.after, package.GetFrame(140, channel) / 16384.0, 0.001) << c.shape;
        }
    }

    // FadeIt(t) fades the frames 0 to count - n - 1, n being the frames of t,
    // and leaves the last n frames alone. A linear fade out over 20 frames of
    // 40 frames at 1000: the gain falls by 1/20 a frame, then stays at 0.
    const long kFrames[] = {0, 10, 14, 15, 29, 30, 39};
    // The frames chosen sit on both sides of each limit. For 0.025 s, n is 25 and the last faded
    // frame is 40 - 25 - 1 = 14, at 1000 * (1 - 14 / 20) = 300, while frame 15 keeps 1000. For
    // 0.040 s, n is all 40 frames and nothing fades.
    const struct {
        double t; // seconds
        long levels[7];
    } fades[] = {
        {0.0, {1000, 500, 300, 250, 0, 0, 0}},
        {0.010, {1000, 500, 300, 250, 0, 1000, 1000}},
        {0.025, {1000, 500, 300, 1000, 1000, 1000, 1000}},
        {0.040, {1000, 1000, 1000, 1000, 1000, 1000, 1000}},
    };
    for (const auto& c : fades) {
        SSoundPackage package = MakePackage(1, std::vector<short>(40, 1000));
        package.SetupFade(STime(0.02), SSoundPackage::kFadeOutLinear);
        package.FadeIt(STime(c.t));
        for (size_t i = 0; i < std::size(kFrames); ++i)
            EXPECT_NEAR(c.levels[i], package.GetFrame(kFrames[i], 0), 2) << "t " << c.t << ", frame " << kFrames[i];
    }
}

TEST(SSoundPackage, AverageLevel)
{
    SSoundPackage package = MakePackage(2, {8192, -16384, -8192, 16384, 0, 0, 0, 0});
    const SRangeTime firstTwo = Frames(0, 2);
    const SRangeTime empty = Frames(3, 3);
    struct Case {
        long channel;
        const SRangeTime* range;
        float expected;
    };
    // The average is taken over absolute values as a part of 32768: the left side of the first two
    // frames gives 8192 / 32768 = 0.25. Without a range all four frames count, and the two silent
    // ones halve that to 0.125. An empty range gives 0 rather than a division by zero.
    const Case cases[] = {
        {0, &firstTwo, 0.25f}, {1, &firstTwo, 0.5f}, {2, &firstTwo, 0.125f}, // channel 2: |(8192-16384)/2|
        {0, nullptr, 0.125f},  {0, &empty, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.expected, package.GetAverage(c.channel, c.range)) << c.channel;
}

TEST(SSoundPackage, PeaksAndTheirFrame)
{
    SSoundPackage silence = MakePackage(2, std::vector<short>(20, 0));
    // Starting from -1 shows that the call writes both results even when the sound is silent.
    long max = -1, min = -1;
    EXPECT_EQ(0, silence.GetPeaks(&max, &min, 0, nullptr));
    EXPECT_EQ(0, max);
    EXPECT_EQ(0, min);

    // Left: a minimum at frame 1, a maximum at frame 3. Right: only a minimum at frame 4.
    SSoundPackage package = MakePackage(2, {5, 0, -700, 0, 100, 0, 900, 0, 50, -30, 0, 0});
    const SRangeTime fromTwo = Frames(2, 6);
    struct Case {
        long channel;
        const SRangeTime* range;
        long max, min, index;
    };
    // When a side has both peaks here, the returned frame is that of 900, the larger in size, and
    // not that of -700. The right side never rises above 0, so its frame is that of the minimum.
    // From frame 2 on, -700 is out of reach and frame 3 counts as 1.
    const Case cases[] = {
        {0, nullptr, 900, -700, 3},
        {2, nullptr, 900, -700, 3}, // anything but 1 reads the left
        {1, nullptr, 0, -30, 4},
        {0, &fromTwo, 900, 0, 1}, // counted from the first frame examined
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.index, package.GetPeaks(&max, &min, c.channel, c.range)) << c.channel;
        EXPECT_EQ(c.max, max);
        EXPECT_EQ(c.min, min);
    }
    // Float arguments choose the overload that gives the peaks as parts of 32768 instead of sample
    // values.
    float fmax = 0, fmin = 0;
    package.GetPeaks(&fmax, &fmin, 0, nullptr);
    EXPECT_FLOAT_EQ(900 / 32768.0f, fmax);
    EXPECT_FLOAT_EQ(-700 / 32768.0f, fmin);
}

TEST(SSoundPackage, BestUpwardZeroCrossing)
{
    struct Case {
        const char* what;
        int channels;
        std::vector<short> samples;
        bool useRange;
        long expected;
    };
    const std::vector<short> twoCrossings = {-5000, -5000, 4000, 4000, -300, -300, 250, 250, 0, 0, 0, 0};
    // The result is the frame before the sign changes, or -1 if there is no upward crossing. In
    // twoCrossings the step from -300 to 250 at frame 2 is smaller than the one from -5000 to 4000
    // at frame 0, so it wins.
    const Case cases[] = {
        {"never changes sign", 2, std::vector<short>(20, 100), false, -1},
        {"the cleaner crossing wins", 2, twoCrossings, false, 2},
        {"only the right channel crosses", 2, {10, -256, 10, 256, 10, 10, 10, 10}, false, 0},
        {"within the range only", 2, twoCrossings, true, 0},
        {"mono", 1, {-400, 300, 5, 5}, false, 0},
    };
    // Covers frames 0 to 2. The better crossing at frame 2 needs frame 3 for its positive side, so
    // only the one at frame 0 remains.
    const SRangeTime firstFrames = Frames(0, 3);
    for (const auto& c : cases) {
        SSoundPackage package = MakePackage(c.channels, c.samples);
        EXPECT_EQ(c.expected, package.FindBestUpZero(c.useRange ? &firstFrames : nullptr)) << c.what;
    }
}

TEST(SSoundPackage, FramesInFloat)
{
    SSoundPackage package = MakePackage(2, {0, 1, 2, 3, 4, 5, 6, 7, -32768, 32767});
    struct Case {
        const char* what;
        bool useRange;
        long first, end, maxCount;
        int factor;
        std::vector<float> expected;
    };
    // Samples become floats unscaled, and both the limit and the returned count are in samples,
    // not frames, so a limit of 3 ends in the middle of a stereo frame. The factor multiplies the
    // length of the range: 2 frames from frame 1 become 4 frames, or 8 values.
    const Case cases[] = {
        {"no range", false, 0, 0, 100, 1, {}},
        {"empty range", true, 2, 2, 100, 1, {}},
        {"two frames from frame 1", true, 1, 3, 100, 1, {2, 3, 4, 5}},
        {"factor two", true, 1, 3, 100, 2, {2, 3, 4, 5, 6, 7, -32768, 32767}},
        {"limited by the package", true, 3, 9, 100, 1, {6, 7, -32768, 32767}},
        {"limited by the caller", true, 0, 5, 3, 1, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        std::vector<float> out(100, -1.0f);
        const SRangeTime range = Frames(c.first, c.end);
        const long count = package.GetFramesInFloat(out.data(), c.maxCount, c.useRange ? &range : nullptr, c.factor);
        // Cuts the output to the returned count, so a count that is too large brings in the -1
        // filler and one that is too small loses values; either fails the comparison.
        out.resize(size_t(count));
        EXPECT_EQ(c.expected, out) << c.what;
    }
}

TEST(SoundBuffers, RawByteOperations)
{
    struct Case {
        void (*operation)(void*, long);
        std::vector<unsigned char> in, expected;
    };
    // Lengths are in bytes. Twos2Raw_Buffer turns signed bytes into unsigned ones by moving each
    // by 0x80, so silence at 0x00 becomes 0x80 and 0xFF becomes 0x7F.
    const Case cases[] = {
        {Silence_Buffer, {1, 2, 3}, {0, 0, 0}},
        {Byte_Swap_Buffer, {1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}}, // an odd last byte stays
        {Twos2Raw_Buffer, {0x00, 0x80, 0xFF, 0x7F}, {0x80, 0x00, 0x7F, 0xFF}},
    };
    for (const auto& c : cases) {
        // The operations change the bytes in place, so each works on a copy of the constant
        // table's input.
        std::vector<unsigned char> bytes = c.in;
        c.operation(bytes.data(), long(bytes.size()));
        EXPECT_EQ(c.expected, bytes);
    }
}

} // namespace
