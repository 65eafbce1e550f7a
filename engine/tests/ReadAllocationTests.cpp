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
    // A region at another rate: its converter is made when the block size is set.
    auto* converted = session.createTrack(nullptr);
    auto* region = new CAudioRegion(&session);
    region->setSampleRate(48000, error);
    ASSERT_TRUE(region->setFilepath(jpath(f.dir / c), error));
    converted->regions().add(region);
    converted->setNumChannels();
    session.masterCurve().add(new CVolumePoint(4000, 0.5f));

    const unsigned block = 1024;
    session.setBlockSize(block);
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

} // namespace
