// The lock-free rings between the engine's threads, and the device callback
// that drains them.
#include "CAudioDeviceCallback.h"
#include "RingBuffer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

std::vector<float> ramp(int frames, float first)
{
    std::vector<float> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[size_t(i)] = first + float(i);
    return v;
}

TEST(RingBufferTest, CapacityIsThePowerOfTwoNotBelowTheWantedFrames)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 2}, {1, 2},       {2, 2},
                                                             {3, 4}, {2048, 2048}, {2049, 4096}};
    for (const auto& [wanted, capacity] : cases)
        EXPECT_EQ(RingBuffer<float>(2, wanted).capacity(), capacity) << wanted;
}

TEST(RingBufferTest, FillsUpReadsAcrossTheEndInOrderAndSkipsNullChannels)
{
    RingBuffer<float> ring(2, 8);
    auto a = ramp(8, 0), b = ramp(8, 100);
    const float* src[] = {a.data(), b.data()};
    EXPECT_EQ(ring.write(src, 8), 8u);
    EXPECT_EQ(ring.getNumReady(), 8u);
    EXPECT_EQ(ring.getFreeSpace(), 0u);
    EXPECT_EQ(ring.write(src, 1), 0u);

    std::vector<float> l(8), r(8);
    float* dst[] = {l.data(), r.data()};
    EXPECT_EQ(ring.read(dst, 5), 5u);
    auto c = ramp(5, 8), d = ramp(5, 108);
    const float* more[] = {c.data(), d.data()};
    EXPECT_EQ(ring.write(more, 10), 5u); // wraps
    EXPECT_EQ(ring.read(dst, 8), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(l[size_t(i)], float(5 + i));
        EXPECT_EQ(r[size_t(i)], float(105 + i));
    }
    float* leftOnly[] = {l.data(), nullptr};
    EXPECT_EQ(ring.write(src, 3), 3u);
    EXPECT_EQ(ring.read(leftOnly, 3), 3u);
    EXPECT_EQ(ring.getNumReady(), 0u);

    ring.setEndOfData(true);
    ring.setFilled(true);
    ring.write(src, 2);
    ring.clear();
    EXPECT_EQ(ring.getNumReady(), 0u);
    EXPECT_FALSE(ring.endOfData());
    EXPECT_FALSE(ring.filled());
}

TEST(RingBufferTest, OneWriterAndOneReaderOnTwoThreadsPassEveryFrameInOrder)
{
    RingBuffer<float> ring(1, 64);
    const int total = 200000;
    std::thread writer([&] {
        int next = 0;
        while (next < total) {
            float block[37];
            const int n = std::min(37, total - next);
            for (int i = 0; i < n; ++i)
                block[i] = float(next + i);
            const float* src[] = {block};
            next += int(ring.write(src, std::uint32_t(n)));
            std::this_thread::yield();
        }
    });
    int expected = 0;
    bool inOrder = true;
    while (expected < total) {
        float block[29];
        float* dst[] = {block};
        const int got = int(ring.read(dst, 29));
        for (int i = 0; i < got; ++i)
            inOrder = inOrder && block[i] == float(expected + i);
        expected += got;
        if (got == 0)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(inOrder);
}

// Four rings of the device callback, filled with known frames.
struct CallbackRig {
    CAudioSignal event;
    CAudioDeviceCallback callback{event, nullptr};
    std::vector<std::unique_ptr<RingBuffer<float>>> rings;
    RingBuffer<float>* pointers[4];
    CallbackRig()
    {
        for (int i = 0; i < 4; ++i) {
            rings.push_back(std::make_unique<RingBuffer<float>>(2, 2048));
            pointers[i] = rings.back().get();
        }
        callback.setSourceOutputBuffers(pointers, 0);
    }
    void put(int ring, int frames, float first)
    {
        auto v = ramp(frames, first);
        const float* src[] = {v.data(), v.data()};
        rings[size_t(ring)]->write(src, std::uint32_t(frames));
    }
    std::vector<float> call(int frames)
    {
        std::vector<float> l(size_t(frames), -1.0f), r(size_t(frames), -1.0f);
        float* out[] = {l.data(), r.data()};
        callback.audioDeviceIOCallbackWithContext(nullptr, 0, out, 2, frames, {});
        return l;
    }
};

TEST(AudioDeviceCallbackTest, ContinuesIntoTheNextRingAndWakesTheMixerOnce)
{
    CallbackRig rig;
    rig.put(0, 300, 0);
    rig.put(1, 2048, 300);
    const auto out = rig.call(512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(out[size_t(i)], float(i)) << i;
    EXPECT_TRUE(rig.event.wait(0));
    EXPECT_FALSE(rig.event.wait(0));
    EXPECT_EQ(rig.rings[1]->getNumReady(), 2048u - 212u);
    EXPECT_EQ(rig.callback.getSamplePosition(), 512);
    EXPECT_EQ(rig.callback.underrunCount(), 0);
}

TEST(AudioDeviceCallbackTest, AShortfallPlaysSilenceCountsAnUnderrunAndKeepsThePace)
{
    CallbackRig rig;
    rig.put(0, 300, 1);
    rig.put(1, 100, 301);
    const auto out = rig.call(512);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(out[size_t(i)], float(i + 1)) << i;
    for (int i = 400; i < 512; ++i)
        ASSERT_EQ(out[size_t(i)], 0.0f) << i;
    EXPECT_EQ(rig.callback.getSamplePosition(), 512);
    EXPECT_EQ(rig.callback.underrunCount(), 1);

    // The end of the material is no underrun.
    rig.rings[2]->setEndOfData(true);
    rig.put(2, 10, 0);
    rig.call(512);
    EXPECT_EQ(rig.callback.underrunCount(), 1);
    EXPECT_EQ(rig.callback.getSamplePosition(), 1024);
}

TEST(AudioDeviceCallbackTest, WithoutRingsACallChangesNothing)
{
    CAudioSignal event;
    CAudioDeviceCallback callback(event, nullptr);
    std::vector<float> l(64, 0.5f);
    float* out[] = {l.data()};
    callback.audioDeviceIOCallbackWithContext(nullptr, 0, out, 1, 64, {});
    EXPECT_EQ(l[0], 0.5f);
    EXPECT_EQ(callback.getSamplePosition(), 0);
    EXPECT_FALSE(event.wait(0));
}

} // namespace
