/*
 * Stands between the driver and the caller's callback by registering itself as the driver's
 * callback. Each buffer is passed on, or silenced when there is no caller, and then pace decides
 * whether to hold the loop. The caller's callback is exchanged only while the driver is stopped or
 * closed, and m_Wake frees a held loop first so that stopping isn't delayed.
 */
#include "CPacedDeviceType.h"

#include <cstring>

// m_Wake is a manual-reset event: once raised, it lets every hold pass until it is reset.
CPacedDevice::CPacedDevice(std::unique_ptr<juce::AudioIODevice> inner)
    : juce::AudioIODevice(inner->getName(), inner->getTypeName()), m_Inner(std::move(inner)), m_Wake(true)
{
}

CPacedDevice::~CPacedDevice()
{
    close();
}

juce::String CPacedDevice::open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                double sampleRate, int bufferSizeSamples)
{
    close();
    const juce::String error = m_Inner->open(inputChannels, outputChannels, sampleRate, bufferSizeSamples);
    if (error.isEmpty() && m_Inner->isOpen()) {
        // The driver's loop runs from now on: paced from its first buffer.
        m_Wake.reset();
        // The reset above has to come first, because close leaves the event raised and no hold
        // would last.
        m_Inner->start(this);
    }
    return error;
}

void CPacedDevice::close()
{
    m_Wake.signal();
    m_Inner->close();
    // The exchange leaves null behind, so a second close doesn't report the stop again.
    if (auto* old = m_Callback.exchange(nullptr))
        old->audioDeviceStopped();
}

void CPacedDevice::swapCallback(juce::AudioIODeviceCallback* callback)
{
    // A held loop lets go at once; once stopped, the driver is outside the pacer.
    m_Wake.signal();
    m_Inner->stop();
    auto* old = m_Callback.exchange(callback);
    m_Wake.reset();
    if (m_Inner->isOpen())
        m_Inner->start(this);
    if (old != nullptr)
        old->audioDeviceStopped();
}

void CPacedDevice::start(juce::AudioIODeviceCallback* callback)
{
    if (!m_Inner->isOpen() || callback == m_Callback.load())
        return;
    // Prepared before the swap, so it is ready when its first buffer arrives.
    if (callback != nullptr)
        callback->audioDeviceAboutToStart(this);
    swapCallback(callback);
}

void CPacedDevice::stop()
{
    // Only the caller is removed; the driver's loop runs on with silence, still paced.
    if (m_Callback.load() != nullptr)
        swapCallback(nullptr);
}

void CPacedDevice::audioDeviceAboutToStart(juce::AudioIODevice*)
{
    // The driver's loop is stopped while it is started again.
    m_Rate = m_Inner->getCurrentSampleRate();
    // Makes the next buffer start a new count, so time spent stopped isn't counted.
    m_Started = false;
}

void CPacedDevice::audioDeviceError(const juce::String& message)
{
    if (auto* callback = m_Callback.load())
        callback->audioDeviceError(message);
}

void CPacedDevice::audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                                    int numOutputs, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext& context)
{
    if (auto* callback = m_Callback.load(std::memory_order_acquire)) {
        callback->audioDeviceIOCallbackWithContext(inputs, numInputs, outputs, numOutputs, numSamples, context);
    } else {
        for (int i = 0; i < numOutputs; ++i)
            if (outputs[i] != nullptr)
                std::memset(outputs[i], 0, sizeof(float) * size_t(numSamples));
    }
    pace(numSamples);
}

void CPacedDevice::pace(int numSamples)
{
    if (m_Rate <= 0.0 || numSamples <= 0)
        return;
    const auto now = Clock::now();
    const auto block = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(numSamples / m_Rate));
    // A device that made the loop wait between two buffers (an eighth of a
    // buffer or more), or that fell behind the wall clock, keeps time by
    // itself: the count starts again from now.
    if (!m_Started || now - m_LastReturn >= block / 8 || m_Due < now) {
        // With 10 ms buffers taken instantly, m_Due leads by 70 ms at the seventh, which is over
        // 60, so the loop is held for 55 ms and the lead falls to 15. After that about every fifth
        // buffer is held.
        m_Due = now;
        m_Started = true;
    }
    m_Due += block;
    if (m_Due - now > std::chrono::milliseconds(kPacedLeadMs)) {
        const auto hold =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_Due - now - std::chrono::milliseconds(kPacedLowMs));
        if (hold.count() > 0) {
            m_Wake.wait(int(hold.count()));
            m_Paced.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // Taken after the hold, so the pacer's own wait isn't mistaken for the device's.
    m_LastReturn = Clock::now();
}

CPacedDeviceType::CPacedDeviceType(std::unique_ptr<juce::AudioIODeviceType> inner)
    : juce::AudioIODeviceType(inner->getTypeName()), m_Inner(std::move(inner))
{
}

int CPacedDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    // The wrapped type knows its own devices, not the wrappers, so it is asked about the inner
    // one.
    if (auto* paced = dynamic_cast<CPacedDevice*>(device))
        device = &paced->inner();
    return m_Inner->getIndexOfDevice(device, asInput);
}

juce::AudioIODevice* CPacedDeviceType::createDevice(const juce::String& outputDeviceName,
                                                    const juce::String& inputDeviceName)
{
    std::unique_ptr<juce::AudioIODevice> device(m_Inner->createDevice(outputDeviceName, inputDeviceName));
    // A null device stays null, since the wrapper's constructor reads the inner device's name.
    return device != nullptr ? new CPacedDevice(std::move(device)) : nullptr;
}
