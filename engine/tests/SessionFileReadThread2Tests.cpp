// The second reader design on its own: the sessions read into the four mixer
// audio buffers in turn, handed over with their flags as the mixer thread
// takes them.
#include "CAudioSignal.h"
#include "CSessionFileReadThread2.h"
#include "MixerTestRig.h"

#include <gtest/gtest.h>

#include <array>

using namespace tf::test;

namespace {

constexpr int kBlock = 4096;

// Takes the blocks as the mixer thread does, until one carries the end;
// returns the frames taken per channel and checks the flags on the way.
std::vector<std::vector<float>> takeBlocks(std::array<CMixerAudioBuffer, 4>& buffers, juce::WaitableEvent& event,
                                           CAudioSignal& dataReady, int channels, size_t total)
{
    std::vector<std::vector<float>> taken(static_cast<size_t>(channels));
    for (int index = 0, guard = 0; guard < 64; ++guard, index = (index + 1) % 4) {
        CMixerAudioBuffer& buffer = buffers[size_t(index)];
        while (!buffer.readReady())
            if (!dataReady.wait(5000)) {
                ADD_FAILURE() << "no block in buffer " << index;
                return taken;
            }
        EXPECT_FALSE(buffer.writeReady());
        const int frames = buffer.validFrames();
        EXPECT_GT(frames, 0);
        EXPECT_LE(frames, kBlock);
        for (int c = 0; c < channels; ++c)
            taken[size_t(c)].insert(taken[size_t(c)].end(), buffer.getReadPointer(c),
                                    buffer.getReadPointer(c) + frames);
        const bool end = buffer.eos();
        EXPECT_EQ(end, taken[0].size() == total) << "only the last block carries the end";
        buffer.setReadReady(false);
        buffer.setWriteReady(true);
        event.signal();
        if (end)
            break;
    }
    return taken;
}

TEST(SessionFileReadThread2Test, BlocksFillTheBuffersInTurnAndASeekStartsAfreshWhereItPoints)
{
    ThreeTracks s;
    const int channels = int(s.session.numChannels());
    ASSERT_EQ(channels, 5);
    const auto reference = readSession(s.session, kBlock);
    std::array<CMixerAudioBuffer, 4> buffers;
    for (auto& buffer : buffers)
        buffer.setSize(channels, kBlock);
    std::vector<CAudioSession*> sessions{&s.session};
    juce::WaitableEvent event;
    CAudioSignal dataReady;
    CSessionFileReadThread2 reader("SessionFileReadThread", sessions, event, dataReady, buffers.data());
    ASSERT_TRUE(reader.AllocateBuffers(channels, kBlock));
    EXPECT_EQ(s.session.blockSize(), unsigned(kBlock));

    reader.setCurrentSamplePosition(0, true);
    auto taken = takeBlocks(buffers, event, dataReady, channels, ThreeTracks::kFrames);
    ASSERT_EQ(taken[0].size(), ThreeTracks::kFrames);
    for (int c = 0; c < channels; ++c)
        EXPECT_EQ(taken[size_t(c)], reference[size_t(c)]) << "channel " << c;

    // A seek empties every buffer and reads on from the new position.
    constexpr std::uint64_t kSeek = 12345;
    reader.setCurrentSamplePosition(kSeek, true);
    taken = takeBlocks(buffers, event, dataReady, channels, ThreeTracks::kFrames - kSeek);
    ASSERT_EQ(taken[0].size(), ThreeTracks::kFrames - kSeek);
    for (int c = 0; c < channels; ++c)
        EXPECT_TRUE(std::equal(taken[size_t(c)].begin(), taken[size_t(c)].end(),
                               reference[size_t(c)].begin() + std::ptrdiff_t(kSeek)))
            << "channel " << c;
    reader.stop();
}

} // namespace
