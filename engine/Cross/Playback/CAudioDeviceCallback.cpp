#include "CAudioDeviceCallback.h"

#include "CMixer.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {
constexpr int kMaxChannels = 64;
}

CAudioDeviceCallback::CAudioDeviceCallback(CAudioSignal& deviceEvent, CMixer* mixer)
    : m_DeviceEvent(deviceEvent), m_Mixer(mixer)
{
}

CAudioDeviceCallback::~CAudioDeviceCallback()
{
    setSourceOutputBuffers(nullptr, 0);
}

void CAudioDeviceCallback::setSourceOutputBuffers(RingBuffer<float>* const* rings, int bufferOffset)
{
    m_Rings.store(nullptr);
    while (m_InCallback.load() != 0)
        std::this_thread::yield();
    m_BufferOffset.store(bufferOffset);
    m_CurrentRing.store(0);
    m_Underruns.store(0);
    resetPosition();
    m_Rings.store(rings);
}

void CAudioDeviceCallback::resetPosition()
{
    m_FrameCounter.store(0);
    m_PassedEnd.store(false);
}

void CAudioDeviceCallback::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    // The frame count goes on across a pause; only a stop or a seek restarts it.
    m_SamplesSinceHoldStart.store(0);
    if (device != nullptr) {
        m_OutputLatency.store(device->getOutputLatencyInSamples());
        m_DeviceBufferSize.store(device->getCurrentBufferSizeSamples());
        m_DeviceRate.store(int(device->getCurrentSampleRate()));
    } else {
        m_OutputLatency.store(0);
    }
}

void CAudioDeviceCallback::audioDeviceStopped()
{
    m_Levels[0].store(0.0f);
    m_Levels[1].store(0.0f);
}

int CAudioDeviceCallback::advanceRing(int current)
{
    const int next = (current + 1) % kNumRings;
    m_CurrentRing.store(next, std::memory_order_relaxed);
    m_DeviceEvent.signal();
    return next;
}

void CAudioDeviceCallback::audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs,
                                                            int numOutputs, int n,
                                                            const juce::AudioIODeviceCallbackContext&)
{
    m_InCallback.store(1);
    RingBuffer<float>* const* rings = m_Rings.load();
    if (rings == nullptr) {
        m_InCallback.store(0);
        return;
    }

    const int channels = std::min(numOutputs, kMaxChannels);
    float* scratch[kMaxChannels];
    std::copy(outputs, outputs + channels, scratch);
    for (int c = channels; c < kMaxChannels; ++c)
        scratch[c] = nullptr;

    int got = 0;
    bool endOfData = false;
    if (m_FrameCounter.load(std::memory_order_relaxed) >= m_BufferOffset.load(std::memory_order_relaxed)) {
        int current = m_CurrentRing.load(std::memory_order_relaxed);
        // Plays the current ring, and the following ones as far as they hold
        // what the device asks for; an emptied ring wakes the mixer thread.
        for (int tries = 0; tries < kNumRings && got < n; ++tries) {
            RingBuffer<float>& ring = *rings[current];
            // The mixer thread refills a ring as soon as it is empty: whether
            // this read drains it, and its end flag, are known only before.
            const std::uint32_t ready = ring.getNumReady();
            const bool end = ring.endOfData();
            if (ready == 0) {
                endOfData = end;
                break;
            }
            const std::uint32_t read = ring.read(scratch, std::uint32_t(n - got));
            got += int(read);
            for (int c = 0; c < channels; ++c)
                scratch[c] = outputs[c] + got;
            if (read == ready) {
                endOfData = end;
                current = advanceRing(current);
                if (endOfData)
                    break;
            }
        }
    }

    for (int c = 0; c < 2; ++c) {
        float level = 0.0f;
        if (c < channels)
            for (int i = 0; i < got; ++i)
                level = std::max(level, std::abs(outputs[c][i]));
        m_Levels[c].store(level, std::memory_order_relaxed);
        if (level > m_Peaks[c].load(std::memory_order_relaxed)) {
            m_Peaks[c].store(level, std::memory_order_relaxed);
            m_SamplesSinceHoldStart.store(0, std::memory_order_relaxed);
        }
    }
    const int rate = m_DeviceRate.load(std::memory_order_relaxed);
    const auto held = m_SamplesSinceHoldStart.fetch_add(n, std::memory_order_relaxed) + n;
    if (rate >= 1000 && held / (rate / 1000) > m_PeakHoldMs.load(std::memory_order_relaxed)) {
        m_Peaks[0].store(0.0f, std::memory_order_relaxed);
        m_Peaks[1].store(0.0f, std::memory_order_relaxed);
        m_SamplesSinceHoldStart.store(0, std::memory_order_relaxed);
    }

    if (got < n) {
        for (int c = 0; c < numOutputs; ++c)
            std::fill(outputs[c] + got, outputs[c] + n, 0.0f);
        if (!endOfData && m_FrameCounter.load(std::memory_order_relaxed) >= m_BufferOffset.load())
            m_Underruns.fetch_add(1, std::memory_order_relaxed);
    }
    for (int c = channels; c < numOutputs; ++c)
        std::fill(outputs[c], outputs[c] + n, 0.0f);

    m_FrameCounter.fetch_add(n, std::memory_order_release);

    const std::int64_t end = m_Mixer != nullptr ? m_Mixer->getEndPosition() : 0;
    if (end > 0 && m_Mixer->getPosition() > end && !m_PassedEnd.load(std::memory_order_relaxed)) {
        m_PassedEnd.store(true, std::memory_order_release);
        m_DeviceEvent.signal();
    }
    m_InCallback.store(0);
}

std::int64_t CAudioDeviceCallback::getSamplePosition() const
{
    const std::int64_t frames = m_FrameCounter.load(std::memory_order_acquire);
    const int latency = m_OutputLatency.load(std::memory_order_relaxed);
    return frames > latency ? frames - latency : 0;
}

void CAudioDeviceCallback::getMeters(float levels[2], float peaks[2]) const
{
    for (int c = 0; c < 2; ++c) {
        levels[c] = m_Levels[c].load();
        peaks[c] = m_Peaks[c].load();
    }
}
