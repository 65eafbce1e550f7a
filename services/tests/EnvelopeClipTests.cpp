/*
 * Checks envelope gains and clip timing with plain value objects, so no sound file, project or
 * audio device is involved. An envelope gives a linear gain for a time, and a clip passes that
 * gain through an equal-power curve to get its volume. The tests follow this path from the curve
 * to the fades, then cut sub-envelopes for parts of a longer envelope, and last extend, slide,
 * merge and compare clips. Expected values are worked out by hand from ranges of a few seconds.
 */
#include "SEnvelope.h"
#include "SSoundClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Sets only the range and the fades, so the start, sustain and end gains stay at their defaults of
// 0, 1, 1 and 0, which the expected values below rely on.
SEnvelope MakeEnvelope(double start, double end, double fadeIn, double fadeOut)
{
    SEnvelope envelope;
    envelope.SetRange(STime(start), STime(end));
    envelope.SetFadeIn(STime(fadeIn));
    envelope.SetFadeOut(STime(fadeOut));
    return envelope;
}

TEST(SoundClip, EqualPowerScaling)
{
    // Within 0 to 1 the curve is sin(x * pi / 2), so 0.5 gives about 0.7071. Above 1 the value
    // passes through unchanged: the sine would fall again there and turn a boost of 1.5 into a
    // cut.
    const std::vector<std::pair<float, float>> rows{{0.5f, static_cast<float>(std::sin(std::numbers::pi / 4))},
                                                    {0.0f, 0.0f},
                                                    {1.0f, 1.0f},
                                                    {1.5f, 1.5f},
                                                    {0.25f, static_cast<float>(std::sin(std::numbers::pi / 8))}};
    for (const auto& [x, y] : rows)
        EXPECT_FLOAT_EQ(SSoundClip::ScaleLinearToEqualPowerMultiplier(x), y) << x;
}

TEST(Envelope, GainsAlongTheFades)
{
    // 0..10 s, fade-in 2 s, fade-out 4 s, gains 0, 1, 1, 0.
    const SEnvelope envelope = MakeEnvelope(0, 10, 2, 4);
    EXPECT_TRUE(envelope.IsActive());
    // The fade-out runs from 6 s to 10 s, so 8 s gives (10 - 8) / 4 = 0.5. Times outside the
    // range, such as -3 and 12, are silent.
    const std::vector<std::pair<double, float>> rows{{1, 0.5f}, {5, 1.0f},  {8, 0.5f},  {-3, 0.0f},
                                                     {0, 0.0f}, {10, 0.0f}, {12, 0.0f}, {2, 1.0f}};
    for (const auto& [t, gain] : rows)
        EXPECT_FLOAT_EQ(envelope.GetLinearGainAtTime(STime(t)), gain) << t;

    SSoundClip clip;
    clip.GetEnvelope() = envelope;
    EXPECT_NEAR(clip.GetVolumeAtTime(STime(1.0)), 0.7071, 1e-4);
    EXPECT_NEAR(clip.GetVolumeAtTime(STime(8.0)), 0.7071, 1e-4);

    // An inactive envelope has unity gain at each time tried, even outside its range and in spite
    // of the sustain gain of 0.2.
    SEnvelope inactive;
    inactive.SetRange(STime(0.0), STime(10.0));
    inactive.SetSustainGain(0.2f);
    for (double t : {-1.0, 0.0, 5.0, 11.0})
        EXPECT_EQ(inactive.GetLinearGainAtTime(STime(t)), 1.0f) << t;

    // Where the fades overlap the fade-out wins; between differing sustain
    // gains the gain moves linearly.
    SEnvelope overlap = MakeEnvelope(0, 4, 3, 3);
    EXPECT_FLOAT_EQ(overlap.GetLinearGainAtTime(STime(2.0)), 2.0f / 3.0f);
    SEnvelope sloped = MakeEnvelope(0, 10, 0, 0);
    sloped.SetActive(true);
    sloped.SetSustainStartGain(1.0f);
    sloped.SetSustainEndGain(0.0f);
    // With no fades the sustain part spans all 10 s: 1 - 2.5 / 10 = 0.75.
    EXPECT_FLOAT_EQ(sloped.GetLinearGainAtTime(STime(2.5)), 0.75f);
    // The fades meet at 2 s and leave a sustain part of zero length, where interpolating between
    // the gains 0.5 and 1 could divide by zero.
    SEnvelope meeting = MakeEnvelope(0, 4, 2, 2);
    meeting.SetSustainStartGain(0.5f);
    EXPECT_TRUE(std::isfinite(meeting.GetLinearGainAtTime(STime(2.0))));
}

TEST(Envelope, SubEnvelopesOfAClip)
{
    // Expected sub-envelope for a clip. A clip from 1 s starts halfway up the fade-in, hence start
    // gain 0.5 and 1 s of fade left. A clip of 7..9 s lies in the fall from 6 s to 10 s: (10 - 7)
    // / 4 = 0.75 down to 0.25. Where a fade length is 0, the start or end gain beside it is not
    // heard.
    struct Row {
        double clipStart, clipEnd;
        float startGain, sustainStart, sustainEnd, endGain;
        double fadeIn, fadeOut;
    };
    // Of 0..10 s with fade-in 2 s and fade-out 4 s.
    const std::vector<Row> rows{
        {1, 5, 0.5f, 1.0f, 1.0f, 0.0f, 1, 0},
        {3, 5, 0.0f, 1.0f, 1.0f, 0.0f, 0, 0},
        {7, 9, 0.0f, 0.75f, 0.25f, 0.0f, 0, 0}, // inside the fall: a slope between the sustain gains
        {0, 10, 0.0f, 1.0f, 1.0f, 0.0f, 2, 4},
    };
    const SEnvelope whole = MakeEnvelope(0, 10, 2, 4);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clipStart);
        SEnvelope out;
        // The output's range is also the input: it tells GetSubEnvelope which part to cut, so it
        // must be set before the call.
        out.SetRange(STime(row.clipStart), STime(row.clipEnd));
        whole.GetSubEnvelope(out);
        EXPECT_TRUE(out.IsActive());
        EXPECT_FALSE(out.IsCrossfade());
        EXPECT_FLOAT_EQ(out.GetStartGain(), row.startGain);
        EXPECT_FLOAT_EQ(out.GetSustainStartGain(), row.sustainStart);
        EXPECT_FLOAT_EQ(out.GetSustainEndGain(), row.sustainEnd);
        EXPECT_FLOAT_EQ(out.GetEndGain(), row.endGain);
        EXPECT_NEAR(out.GetFadeInLength().GetDoubleValue(), row.fadeIn, 1e-9);
        EXPECT_NEAR(out.GetFadeOutLength().GetDoubleValue(), row.fadeOut, 1e-9);
        EXPECT_EQ(out.GetRange(), SRangeTime(STime(row.clipStart), STime(row.clipEnd)));
        // The clip's envelope reads as the element's over the clip.
        for (double t = row.clipStart; t <= row.clipEnd; t += 0.5)
            EXPECT_NEAR(out.GetLinearGainAtTime(STime(t)), whole.GetLinearGainAtTime(STime(t)), 1e-5) << t;
    }

    // A clip reaching outside the envelope leaves the output untouched.
    SEnvelope out = MakeEnvelope(8, 12, 1, 0);
    // A gain that is not the default, so that an overwrite would show; the range 8..12 s runs past
    // the envelope's end at 10 s.
    out.SetStartGain(0.3f);
    whole.GetSubEnvelope(out);
    EXPECT_FLOAT_EQ(out.GetStartGain(), 0.3f);
    EXPECT_EQ(out.GetFadeInLength(), STime(1.0));

    // An inactive envelope gives an inactive sub-envelope.
    SEnvelope flat;
    flat.SetRange(STime(0.0), STime(10.0));
    // Begins with a fade-in, to show that this case clears the output, unlike the clip reaching
    // outside.
    SEnvelope part = MakeEnvelope(2, 3, 0.5, 0);
    flat.GetSubEnvelope(part);
    EXPECT_FALSE(part.IsActive());
    EXPECT_EQ(part.GetFadeInLength(), STime(0.0));
}

TEST(SoundClip, CrossfadesAndMerging)
{
    SSoundClip first;
    first.SetStart(STime(10.0));
    first.SetSourceRange(STime(0.0), STime(5.0));
    // Copied before the first clip is extended, so it still has its plain timing. A zero-length
    // crossfade marks the envelope as a crossfade but does not activate it.
    SSoundClip zero = first;
    zero.ExtendForCrossfadeOut(STime(0.0));
    EXPECT_TRUE(zero.GetEnvelope().IsCrossfade());
    EXPECT_FALSE(zero.GetEnvelope().IsActive());

    first.ExtendForCrossfadeOut(STime(2.0));
    // Half the crossfade goes past the old stop: 10 + 5 + 2 / 2 = 16. The fade-out is the full 2
    // s, from 14 s to 16 s.
    EXPECT_EQ(first.GetStop(), STime(16.0));
    EXPECT_EQ(first.GetEnvelope().GetFadeOutLength(), STime(2.0));
    EXPECT_EQ(first.GetEnvelope().GetRange(), SRangeTime(STime(10.0), STime(16.0)));
    EXPECT_TRUE(first.GetEnvelope().IsActive());

    SSoundClip second;
    second.SetStart(STime(15.0));
    second.SetSourceRange(STime(8.0), STime(12.0));
    second.SlideEarlierForCrossfadeIn(STime(2.0));
    // The other side of the same cut at 15 s: start and source start both move 1 s earlier, so the
    // stop stays at 19 s and the fade-in covers the same 14..16 s.
    EXPECT_EQ(second.GetStart(), STime(14.0));
    EXPECT_EQ(second.GetSourceRange(), SRangeTime(STime(7.0), STime(12.0)));
    EXPECT_EQ(second.GetStop(), STime(19.0));
    EXPECT_EQ(second.GetEnvelope().GetFadeInLength(), STime(2.0));
    EXPECT_TRUE(second.GetEnvelope().IsCrossfade());

    // Merging: the same file, on from where the source stops, at the stop.
    SSoundClip a, b;
    a.SetStart(STime(1.0));
    a.SetSourceRange(STime(2.0), STime(4.0));
    b.SetStart(STime(3.0));
    b.SetSourceRange(STime(4.0), STime(9.0));
    SSoundClip shifted = b;
    // Source ranges still join at 4 s; only the gap on the timeline, 3 s to 3.5 s, prevents the
    // merge, and the refusal must leave the clip as it was.
    shifted.SetStart(STime(3.5));
    EXPECT_FALSE(a.CanMergeClipTimings(shifted));
    EXPECT_FALSE(a.MergeClipTimings(shifted));
    EXPECT_EQ(a.GetSourceRange().GetEnd(), STime(4.0));
    EXPECT_TRUE(a.MergeClipTimings(b));
    EXPECT_EQ(a.GetSourceRange(), SRangeTime(STime(2.0), STime(9.0)));
    // The start stays at 1 s and the source is now 7 s long, so the stop is 8 s.
    EXPECT_EQ(a.GetStop(), STime(8.0));

    // Equality ignores the envelope; order is by start.
    SSoundClip c = b;
    c.GetEnvelope().SetActive(true);
    EXPECT_TRUE(c == b);
    c.SetSourceRange(STime(4.0), STime(9.5));
    EXPECT_FALSE(c == b);
    EXPECT_TRUE(a < b);
}

} // namespace
