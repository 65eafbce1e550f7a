// The object the audio device calls for every buffer. It plays the mixer's
// four device rings in turn, wakes the mixer thread whenever it has emptied
// one, measures the output level, counts the frames the device asked for (the
// basis of the play position) and notes when the position has passed the end.
//
// It runs on the driver's thread and never allocates, locks, waits or touches
// a file: the rings are lock-free, the mixer is woken through a semaphore, and
// passing the end is raised as a flag that the mixer thread turns into a
// change message.
#pragma once

#include "CAudioSignal.h"
#include "RingBuffer.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>

class CMixer;

class CAudioDeviceCallback : public juce::AudioIODeviceCallback, public juce::ChangeBroadcaster {
public:
    static constexpr int kNumRings = 4;

    CAudioDeviceCallback(CAudioSignal& deviceEvent, CMixer* mixer);
    ~CAudioDeviceCallback() override;

    // rings: an array of four rings, or nullptr. Waits until a callback that
    // is under way has finished, so that rings are never swapped mid-call.
    void setSourceOutputBuffers(RingBuffer<float>* const* rings, int bufferOffset);

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numFrames,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    // The frames played since the rings were set or the position reset, less
    // the output latency.
    std::int64_t getSamplePosition() const;
    // Every frame the device asked for since the rings were set or the
    // position reset (before the output latency is taken off).
    std::int64_t framesCounted() const { return m_FrameCounter.load(std::memory_order_acquire); }
    // Restarts the frame count (stop and seek), with the device stopped.
    void resetPosition();
    void getMeters(float levels[2], float peaks[2]) const;
    int getBufferOffset() const { return m_BufferOffset.load(); }
    int peakHoldMs() const { return m_PeakHoldMs.load(); }
    void setPeakHoldMs(int ms) { m_PeakHoldMs.store(ms); }

    // Callbacks that could not fill the whole buffer before the end of the
    // material (underruns), since the rings were set.
    int underrunCount() const { return m_Underruns.load(); }
    // Whether the play position has passed the end position; cleared by
    // resetPosition().
    bool passedEnd() const { return m_PassedEnd.load(std::memory_order_acquire); }

private:
    int advanceRing(int current);

    CAudioSignal& m_DeviceEvent;
    CMixer* m_Mixer;
    std::atomic<RingBuffer<float>* const*> m_Rings{nullptr};
    std::atomic<int> m_InCallback{0};
    std::atomic<int> m_CurrentRing{0};
    std::atomic<int> m_BufferOffset{0};
    std::atomic<int> m_OutputLatency{0};
    std::atomic<std::int64_t> m_FrameCounter{0};
    std::atomic<float> m_Levels[2] = {0.0f, 0.0f};
    std::atomic<float> m_Peaks[2] = {0.0f, 0.0f};
    std::atomic<int> m_PeakHoldMs{1000};
    std::atomic<std::int64_t> m_SamplesSinceHoldStart{0};
    std::atomic<int> m_DeviceRate{0};
    std::atomic<int> m_DeviceBufferSize{0};
    std::atomic<int> m_Underruns{0};
    std::atomic<bool> m_PassedEnd{false};
};
