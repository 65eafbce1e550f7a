/*
 * Compares the sound a session gives with a reference worked out frame by frame. Most tests
 * describe the tracks once as RefTrack values over files made by the fixture: the fixture's build
 * turns that description into real tracks, readSession reads the session out in blocks, and
 * trackSample and refCurve give the value expected at each frame. The cross-fade test loads its
 * session from XML instead and sets the outcome against a RefTrack written by hand. Two plain
 * tests cover an empty session, deletion by key and the accepted rates.
 */
#include "SessionReference.h"

#include <gtest/gtest.h>

using namespace tf::test;

namespace {

// Eight regions on one track, up to six sounding at once: a short region
// nested in a long one, regions that start inside it, one after it, and the
// last-listed region ending before the long one does.
RefTrack crowdedTrack(SessionFixture& f, const std::string& format)
{
    const auto a = f.add("a.wav", makeNoise(2, 20000, 48000, 16, 1), "wav");
    const auto b = f.add("b." + format, makeNoise(2, 12000, 48000, 16, 2), format);
    const auto c = f.add("c.kds", makeNoise(2, 9000, 48000, 16, 3), "kds");
    const auto d = f.add("d.wav", makeNoise(1, 8000, 48000, 16, 4), "wav");
    RefTrack t;
    // Each entry gives file, track start, file start and length, and optionally fade-in and
    // fade-out. The second one thus sounds on track frames 1000 to 1299 from file frames 500 to
    // 799. The longest region ends at 15000 while the last-listed one ends at 9500, so a session
    // length taken from the last entry would be wrong.
    t.regions = {
        {a, 0, 0, 15000},                         // long
        {b, 1000, 500, 300},                      // nested inside it
        {c, 1100, 0, 5000},                       // starts inside the nested one
        {a, 1200, 7000, 800},                     //
        {b, 1250, 100, 400},                      //
        {d, 1300, 10, 600},                       // mono, on both channels
        {c, 2000, 3000, 1000}, {a, 9000, 0, 500}, // listed last, ends before the long region
    };
    return t;
}

class SessionBlockTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(SessionBlockTest, RegionsWithoutGainSumToTheReferenceExactly)
{
    // Declared before the session, so it is destroyed after it and outlives the tracks built from
    // its files.
    SessionFixture f;
    const RefTrack ref = crowdedTrack(f, "aiff");
    CAudioSession session;
    int error = 0;
    session.setSampleRate(48000, error);
    f.build(*session.createTrack(nullptr), ref);
    ASSERT_EQ(session.numSamples(), 15000u);

    const auto out = readSession(session, GetParam());
    ASSERT_EQ(out.size(), 2u);
    // No fade or curve is set here, so no tolerance is allowed: the reference is only narrowed to
    // float before the comparison.
    for (int c = 0; c < 2; ++c)
        for (std::uint64_t x = 0; x < 15000; ++x)
            ASSERT_EQ(out[size_t(c)][x], float(f.trackSample(ref, c, x))) << "channel " << c << " frame " << x;
}

TEST_P(SessionBlockTest, FadesCurvesAndTheMasterCurveMatchTheReference)
{
    SessionFixture f;
    RefTrack first = crowdedTrack(f, "wav");
    // The long region's fades cover frames 0 to 2500 and 12000 to 15000, so the shorter regions
    // from 1000 on start while it still fades in. The fade-out of 599 is one frame less than its
    // region's length of 600.
    first.regions[0].fadeIn = 2500;
    first.regions[0].fadeOut = 3000;
    first.regions[2].fadeIn = 100;
    first.regions[5].fadeOut = 599;
    // Two points share position 4000, so the gain steps from 2.0 to 0.25 there; their order in the
    // list decides which side of the step each one holds.
    first.volume = {{1000, 0.5}, {4000, 2.0}, {4000, 0.25}, {9000, 1.5}};

    RefTrack second;
    second.channels = 1;
    const auto e = f.add("e.aiff", makeNoise(1, 16000, 48000, 24, 9), "aiff");
    second.regions = {{e, 3000, 200, 12000, 500, 500}};
    // These points lie on the region's own fade edges: it runs from 3000 to 15000 with fades of
    // 500, which gives 3500 and 14500.
    second.fade = {{3000, 0.0}, {3500, 1.0}, {14500, 1.0}, {15000, 0.0}};
    second.volume = {{0, 0.8}};
    const std::vector<RefPoint> master = {{6000, 0.25}, {12000, 1.75}};

    CAudioSession session;
    int error = 0;
    session.setSampleRate(48000, error);
    f.build(*session.createTrack(nullptr), first);
    f.build(*session.createTrack(nullptr), second);
    for (const auto& p : master)
        session.masterCurve().add(new CVolumePoint(p.position, float(p.volume)));
    // Tracks take output channels in the order they were created: the stereo track has 0 and 1,
    // the mono track has 2.
    ASSERT_EQ(session.numChannels(), 3u);

    const auto out = readSession(session, GetParam());
    for (std::uint64_t x = 0; x < session.numSamples(); ++x) {
        const double m = refCurve(master, x);
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(out[size_t(c)][x], f.trackSample(first, c, x) * m, 1e-6) << "channel " << c << " frame " << x;
        ASSERT_NEAR(out[2][x], f.trackSample(second, 0, x) * m, 1e-6) << "mono track, frame " << x;
    }
}

// The sizes put region edges at different places in a block. The 300-frame region at 1000 spans
// several blocks of 64, starts exactly on a block of 1000 and lies wholly within one of 4096. The
// 15000 frames fill the blocks of 1000 evenly but leave a short last block with the other two
// sizes.
INSTANTIATE_TEST_SUITE_P(BlockSizes, SessionBlockTest, ::testing::Values(64u, 1000u, 4096u));

// The three lists run in parallel, one entry for each of the three layers. What should be heard is
// written out by hand, so the test does not repeat the rule it checks.
struct SoloCase {
    const char* name;
    std::vector<bool> mute;
    std::vector<bool> solo;
    std::vector<bool> audible;
};

class GroupSoloTest : public ::testing::TestWithParam<SoloCase> {};

TEST_P(GroupSoloTest, PlaysTheSubTracksThatSoloAndMuteLeave)
{
    const auto& p = GetParam();
    SessionFixture f;
    std::vector<RefTrack> layers(3);
    for (int i = 0; i < 3; ++i) {
        const auto file = f.add("layer" + std::to_string(i) + ".wav", makeNoise(2, 3000, 44100, 16, 20 + i), "wav");
        // The layers start at 0, 200 and 400 and end at 2500, 2700 and 2900, so mixing up two
        // layers also shows as a shift in time.
        layers[size_t(i)].regions = {{file, std::uint64_t(i) * 200, 0, 2500}};
        layers[size_t(i)].mute = p.mute[size_t(i)];
        layers[size_t(i)].solo = p.solo[size_t(i)];
    }
    const std::vector<RefPoint> groupCurve = {{1000, 0.5}, {2000, 1.5}};
    // The only point lies at 2900, just past the last frame read, 2899, so the whole session plays
    // before it.
    const std::vector<RefPoint> master = {{2900, 0.5}};

    CAudioSession session;
    int error = 0;
    session.setSampleRate(44100, error);
    auto* group = session.createGroupTrack(nullptr);
    for (const auto& layer : layers)
        f.build(*group->createTrack(nullptr), layer);
    // Called after the sub-tracks are built, since it takes no count and the group's channels
    // depend on what it holds.
    group->setNumChannels();
    for (const auto& pt : groupCurve)
        group->volumeCurve().add(new CVolumePoint(pt.position, float(pt.volume)));
    for (const auto& pt : master)
        session.masterCurve().add(new CVolumePoint(pt.position, float(pt.volume)));
    // The length counts silent layers too: when only the first layer is heard, its sound ends at
    // 2500 but the session still ends at 2900.
    ASSERT_EQ(session.numSamples(), 2900u);

    // Mixed: the group's two channels hold the audible layers.
    const auto mixed = readSession(session, 512);
    ASSERT_EQ(mixed.size(), 2u);
    for (std::uint64_t x = 0; x < 2900; ++x)
        for (int c = 0; c < 2; ++c) {
            // The layers are summed first, then the group curve and the master curve are each
            // applied once to the sum.
            double sum = 0.0;
            for (int i = 0; i < 3; ++i)
                if (p.audible[size_t(i)])
                    sum += f.trackSample(layers[size_t(i)], c, x);
            ASSERT_NEAR(mixed[size_t(c)][x], sum * refCurve(groupCurve, x) * refCurve(master, x), 1e-6)
                << "frame " << x;
        }

    // Individually: each layer on channels of its own, silent ones silent,
    // the group and master curves on every channel.
    const auto split = readSession(session, 700, true);
    // Three layers of two channels each. A silent layer keeps its channels, so the places of the
    // others do not depend on mute or solo.
    ASSERT_EQ(split.size(), 6u);
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 2; ++c)
            for (std::uint64_t x = 0; x < 2900; ++x) {
                const double want = p.audible[size_t(i)] ? f.trackSample(layers[size_t(i)], c, x) *
                                                               refCurve(groupCurve, x) * refCurve(master, x)
                                                         : 0.0;
                // Layer i has channels 2i and 2i + 1, so the second channel of the last layer is
                // 5.
                ASSERT_NEAR(split[size_t(2 * i + c)][x], want, 1e-6) << "layer " << i << " frame " << x;
            }
}

// Solo wins over mute: in the last case the first layer is both and plays, while the third is
// silent without being muted, because another layer is soloed. The lambda makes the name part of
// the test's name, so it has to be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupSoloTest,
    ::testing::Values(SoloCase{"AllPlay", {false, false, false}, {false, false, false}, {true, true, true}},
                      SoloCase{"OneMuted", {false, true, false}, {false, false, false}, {true, false, true}},
                      SoloCase{"OneSoloed", {false, false, false}, {false, false, true}, {false, false, true}},
                      SoloCase{"MutedAndSoloedPlays", {true, true, false}, {true, false, false}, {true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CAudioSessionTest, AnEmptySessionReadsNothingAndTracksAreDeletedByOwner)
{
    CAudioSession session;
    // The only output pointer is null, so the read must return before it writes a sample.
    float* none[1] = {nullptr};
    // A start value other than 0 shows that the call leaves advance untouched, not merely that it
    // sets it to 0.
    std::uint64_t advance = 7;
    int error = 0;
    EXPECT_EQ(session.readSamples(0, none, 512, advance, error), 0u);
    EXPECT_EQ(advance, 7u);

    // Only the addresses matter: each one is the key by which its track is found and deleted.
    int keyA = 0, keyB = 0;
    session.createTrack(&keyA);
    session.createGroupTrack(&keyB);
    // Two channels for the plain track and two for the group, though neither holds any region yet.
    EXPECT_EQ(session.numChannels(), 4u);
    EXPECT_EQ(session.numSamples(), 0u);
    EXPECT_TRUE(session.deleteTrack(&keyA));
    EXPECT_FALSE(session.deleteTrack(&keyA));
    ASSERT_EQ(session.tracks().size(), 1);
    EXPECT_EQ(session.tracks()[0]->tnrTrack(), &keyB);
}

TEST(CAudioSessionTest, TrackRatesAreTheSixSessionRates)
{
    CAudioSession session;
    auto* track = session.createTrack(nullptr);
    // The highest rate comes last, and the final check relies on it: the refused session rate must
    // leave the track at 192000.
    for (int rate : {32000, 44100, 48000, 88200, 96000, 192000}) {
        int error = 0;
        EXPECT_TRUE(track->setSampleRate(rate, error)) << rate;
    }
    int error = 0;
    EXPECT_FALSE(session.setSampleRate(22050, error));
    EXPECT_EQ(error, 4);
    EXPECT_EQ(track->sampleRate(), 192000);
}

} // namespace

namespace {

struct JoinCase {
    const char* name;
    int fileRate;
    // Both regions get this length; the second also starts at this position in the file.
    std::uint64_t firstLength; // file samples
    std::uint64_t crossFade;   // session samples for 10 ms at 44.1 kHz: 44 whole samples a millisecond
    double tolerance;
};

class DefaultCrossFadeTest : public ::testing::TestWithParam<JoinCase> {};

// Two regions that abut are joined by a cross-fade of the session's default
// length (10 ms): both grow by it, and the later one starts that much earlier
// in the track and in its file. At another file rate the lengths and file
// positions move by the same time, so no gap opens.
TEST_P(DefaultCrossFadeTest, AbuttingRegionsAreJoinedWithoutAGap)
{
    const auto& p = GetParam();
    SessionFixture f;
    // With every sample equal, a wrong file position cannot be heard, so the sound checks only
    // levels and fades; the position is checked on the region itself.
    const auto dc = f.add("dc.wav", makeConstant(2, 40000, p.fileRate, 16, 0.5), "wav");
    // File start and length are in file samples, the track start in session samples. At 48 kHz the
    // second region has file start 4800 but track start 4410.
    auto region = [&](std::uint64_t fileStart, std::uint64_t trackStart) {
        return "<AudioRegion><File>" + dc + "</File><FileStart>" + std::to_string(fileStart) +
               "</FileStart><TrackStart>" + std::to_string(trackStart) + "</TrackStart><Length>" +
               std::to_string(p.firstLength) + "</Length></AudioRegion>";
    };
    // Multiplied before dividing, as whole numbers: 4800 * 44100 / 48000 is 4410, while dividing
    // first would give 0.
    const std::uint64_t firstLen = p.firstLength * 44100 / std::uint64_t(p.fileRate);
    const std::string text = "<AudioSession><SampleRate>44100</SampleRate><AssetDirectory>" + f.dir.path().string() +
                             "</AssetDirectory><AudioTrack>" + region(0, 0) + region(p.firstLength, firstLen) +
                             "</AudioTrack></AudioSession>";
    CAudioSession session; // default cross-fade 10 ms
    int error = 0;
    juce::StringArray missing;
    ASSERT_TRUE(session.loadXml(juce::String::fromUTF8(text.c_str()), error, missing)) << error;
    auto& regions = session.tracks()[0]->regions();
    ASSERT_EQ(regions.size(), 2);
    const auto* q = regions[0];
    const auto* r = regions[1];
    const std::uint64_t x = p.crossFade;
    EXPECT_EQ(q->trackStart(), 0u);
    EXPECT_EQ(q->len(), firstLen + x);
    EXPECT_EQ(q->fadeInLen(), x);
    // The outer ends get the default fade as well, though no region abuts there.
    EXPECT_EQ(q->fadeOutLen(), x);
    EXPECT_TRUE(q->xFadeOut());
    EXPECT_EQ(r->trackStart(), firstLen - x);
    // The step back is converted by the region itself: 440 session samples are about 479 samples
    // of a 48 kHz file, and the result depends on its rounding.
    EXPECT_EQ(r->fileStart(), p.firstLength - q->toFileSamples(x));
    EXPECT_EQ(r->len(), firstLen + x);
    EXPECT_EQ(r->fadeInLen(), x);
    EXPECT_EQ(r->fadeOutLen(), x);
    EXPECT_TRUE(r->xFadeIn());
    // The growth stays inside the old span: at the same rate the later region runs from 4560 for
    // 5440 frames and ends at 10000.
    ASSERT_EQ(session.numSamples(), 2 * firstLen);

    // The fades sit side by side: the later region fades in before the old
    // join, the earlier one fades out after it.
    RefTrack joined;
    // At the same rate the fade-in covers 4560 to 5000 and the fade-out 5000 to 5440. The file
    // start is given in session samples even for the 48 kHz file, which works only because the
    // file is constant.
    joined.regions = {{dc, 0, 0, firstLen + x, x, x}, {dc, firstLen - x, firstLen - x, firstLen + x, x, x}};
    const auto out = readSession(session, 500);
    for (std::uint64_t i = 0; i < 2 * firstLen; ++i)
        ASSERT_NEAR(out[0][i], f.trackSample(joined, 0, i), p.tolerance) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Rates, DefaultCrossFadeTest,
                         ::testing::Values(JoinCase{"SameRate", 44100, 5000, 440, 1e-6},
                                           // The converter's filter rings where the later
                                           // region starts from silence, under its fade-in.
                                           JoinCase{"FileAt48k", 48000, 4800, 440, 2e-2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
