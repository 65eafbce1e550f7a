// Reading a prepared session allocates nothing, so that the next layer can
// read it on a real-time thread. Every malloc of the process is counted while
// a read runs.
#include "SessionReference.h"

#include <gtest/gtest.h>

#include "AllocationHooks.h"

using namespace tf::test;

namespace {

TEST(ReadAllocationTest, APreparedSessionReadsWithoutAllocating)
{
#ifndef TF_COUNT_ALLOCATIONS
    GTEST_SKIP() << "the sanitizers own malloc";
#else
    SessionFixture f;
    const auto a = f.add("a.wav", makeNoise(2, 30000, 48000, 16, 1), "wav");
    const auto b = f.add("b.kds", makeNoise(1, 30000, 48000, 16, 2), "kds");
    const auto c = f.add("c.aiff", makeNoise(2, 30000, 44100, 24, 3), "aiff");
    RefTrack plain;
    plain.regions = {{a, 0, 0, 20000, 100, 100}, {b, 500, 0, 3000}, {a, 600, 10, 700}};
    plain.volume = {{1000, 0.5}, {9000, 1.5}};
    RefTrack layer;
    layer.regions = {{b, 1000, 100, 25000}};

    CAudioSession session;
    int error = 0;
    session.setSampleRate(48000, error);
    f.build(*session.createTrack(nullptr), plain);
    auto* group = session.createGroupTrack(nullptr);
    f.build(*group->createTrack(nullptr), layer);
    f.build(*group->createTrack(nullptr), layer);
    group->setNumChannels();
    // A region at another rate: its converter is made where it starts to play,
    // here at the play position (the stop or seek before a read readies it).
    auto* converted = session.createTrack(nullptr);
    auto* region = new CAudioRegion(&session);
    region->setSampleRate(48000, error);
    ASSERT_TRUE(region->setFilepath(jpath(f.dir / c), error));
    converted->regions().add(region);
    converted->setNumChannels();
    session.masterCurve().add(new CVolumePoint(4000, 0.5f));

    const unsigned block = 1024;
    session.setBlockSize(block);
    session.resetPlayback(0);
    for (bool individual : {false, true}) {
        juce::AudioBuffer<float> buffer(int(individual ? session.numChannelsIndividualTracks() : session.numChannels()),
                                        int(block));
        std::uint64_t position = 0;
        long allocations = 0;
        for (;;) {
            buffer.clear();
            std::uint64_t advance = 0;
            tf::test::hooks::allocations = 0;
            tf::test::hooks::countAllAllocations = true;
            const auto got =
                session.readSamples(position, buffer.getArrayOfWritePointers(), block, advance, error, individual);
            tf::test::hooks::countAllAllocations = false;
            allocations += tf::test::hooks::allocations;
            if (got == 0)
                break;
            position += advance;
        }
        EXPECT_EQ(position, session.numSamples());
        EXPECT_EQ(allocations, 0) << (individual ? "individual tracks" : "mixed groups");
        // A stop: the next read starts at 0 again, which resetPlayback
        // prepares for.
        session.resetPlayback(0);
    }
#endif
}

// A converted region makes its converter when it starts to play (the read
// that reaches it, or a play position set inside it) and gives it back once
// it was read to its end: a session of many regions holds converters only for
// the ones being read (each holds libresample's filter tables), and building
// it makes none. Only the read that enters a region allocates.
TEST(ReadAllocationTest, ConvertedRegionsHoldConvertersOnlyWhileTheyAreRead)
{
    SessionFixture f;
    const auto c = f.add("c.aiff", makeNoise(2, 4410, 44100, 24, 3), "aiff");
    CAudioSession session;
    int error = 0;
    session.setSampleRate(48000, error);
    RefTrack t;
    constexpr int kRegions = 60;
    for (std::uint64_t i = 0; i < kRegions; ++i)
        t.regions.push_back({c, i * 4800, 0, 4410});
    auto* track = session.createTrack(nullptr);
    f.build(*track, t);
    const unsigned block = 1024;
    session.setBlockSize(block);
    const auto holding = [&] {
        int n = 0;
        for (const auto* region : track->regions())
            n += region->holdsConverter() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(holding(), 0);
    // Readied at a position inside the third region: that one alone.
    session.resetPlayback(2 * 4800 + 100);
    EXPECT_EQ(holding(), 1);
    EXPECT_TRUE(track->regions()[2]->holdsConverter());

    session.resetPlayback(0);
    juce::AudioBuffer<float> buffer(int(session.numChannels()), int(block));
    std::uint64_t position = 0;
    int most = 0;
#ifdef TF_COUNT_ALLOCATIONS
    long quietReads = 0, quietAllocations = 0;
#endif
    for (;;) {
        std::uint64_t advance = 0;
#ifdef TF_COUNT_ALLOCATIONS
        const std::uint64_t regionBefore = position / 4800;
        tf::test::hooks::allocations = 0;
        tf::test::hooks::countAllAllocations = true;
#endif
        const auto got = session.readSamples(position, buffer.getArrayOfWritePointers(), block, advance, error, false);
#ifdef TF_COUNT_ALLOCATIONS
        tf::test::hooks::countAllAllocations = false;
        // A read inside the region it began in, after its start, starts no converter.
        if (position % 4800 != 0 && (position + advance - 1) / 4800 == regionBefore) {
            ++quietReads;
            quietAllocations += tf::test::hooks::allocations;
        }
#endif
        if (got == 0)
            break;
        most = std::max(most, holding());
        position += advance;
    }
    EXPECT_EQ(position, std::uint64_t(kRegions) * 4800);
    EXPECT_LE(most, 2);
    EXPECT_EQ(holding(), 0);
#ifdef TF_COUNT_ALLOCATIONS
    EXPECT_GT(quietReads, 0);
    EXPECT_EQ(quietAllocations, 0);
#endif
}

} // namespace
