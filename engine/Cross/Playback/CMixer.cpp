#include "CMixer.h"

#include "CAudioSession.h"
#include "CEngineErrors.h"
#include "CMixerThread.h"
#include "CSessionFileReadThread.h"
#include "CSoundEngineUtil.h"

#include <algorithm>
#include <cmath>

CMixer::CMixer() : m_DeviceManager(this)
{
    CSoundEngineUtil::startApp();
    m_BufferMultiplier =
        clampBufferMultiplier(CSoundEngineUtil::settings().getIntValue("mixerBufferSizeMultiplier", 4));
}

CMixer::~CMixer()
{
    if (getPlayState() != kStop)
        setPlayState(kStop, false, false);
    stopThreads();
    m_ReadThread.reset();
    m_MixerThread.reset();
    if (m_Callback != nullptr) {
        if (auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice())
            if (device->isPlaying())
                device->stop();
        m_Callback->setSourceOutputBuffers(nullptr, 0);
        m_Callback->removeChangeListener(this);
    }
    for (auto* session : m_Sessions)
        session->removeChangeListener(this);
    m_Callback.reset();
}

int CMixer::clampBufferMultiplier(int multiplier)
{
    return std::clamp(multiplier, 1, 16);
}

void CMixer::setMixerBufferSizeMultiplier(int multiplier)
{
    m_BufferMultiplier = clampBufferMultiplier(multiplier);
    CSoundEngineUtil::settings().setValue("mixerBufferSizeMultiplier", m_BufferMultiplier);
}

bool CMixer::init(bool withDevice)
{
    if (withDevice) {
        if (m_Callback != nullptr) {
            m_Callback->setSourceOutputBuffers(nullptr, 0);
            m_Callback->removeChangeListener(this);
        }
        int error = 0;
        const bool ok = m_DeviceManager.init(error);
        m_Callback = std::make_unique<CAudioDeviceCallback>(m_DeviceEvent, this);
        m_Callback->addChangeListener(this);
        if (!ok)
            return false;
    }
    return allocateDeviceBuffers();
}

bool CMixer::allocateDeviceBuffers()
{
    if (m_Callback != nullptr)
        m_Callback->setSourceOutputBuffers(nullptr, 0);
    auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    int buffer = 512;
    if (auto* current = m_DeviceManager.currentDevice())
        buffer = current->currentBufferSize();
    else if (device != nullptr)
        buffer = device->getCurrentBufferSizeSamples();
    buffer = std::max(buffer, 16);
    const int rate = m_DeviceRate.load();
    const double ratio = rate > 0 ? double(rate) / m_SessionRate.load() : 1.0;
    // Input rings are at the session rate; a device ring holds the same time
    // at the device rate.
    m_InputRingFrames = m_BufferMultiplier * buffer;
    m_DeviceRingFrames = int(double(m_InputRingFrames) * ratio);
    for (int i = 0; i < kNumRings; ++i) {
        m_DeviceRings[size_t(i)] = std::make_unique<RingBuffer<float>>(2, std::uint32_t(m_DeviceRingFrames));
        m_DeviceRingPointers[size_t(i)] = m_DeviceRings[size_t(i)].get();
    }
    if (m_Callback != nullptr)
        m_Callback->setSourceOutputBuffers(deviceRings(), 0);
    return true;
}

void CMixer::allocateMixerInputBuffers(bool individualTracks)
{
    int total = 0;
    for (auto* session : m_Sessions)
        total += int(individualTracks ? session->numChannelsIndividualTracks() : session->numChannels());
    m_TotalChannels = total;
    for (int i = 0; i < kNumRings; ++i) {
        m_InputRings[size_t(i)] =
            std::make_unique<RingBuffer<float>>(std::uint16_t(total), std::uint32_t(m_InputRingFrames));
        m_InputRingPointers[size_t(i)] = m_InputRings[size_t(i)].get();
    }
}

void CMixer::clearBuffers()
{
    for (auto& ring : m_DeviceRings)
        if (ring)
            ring->clear();
    for (auto& ring : m_InputRings)
        if (ring)
            ring->clear();
}

bool CMixer::setDeviceSampleRate(int rate)
{
    if (getPlayState() != kStop)
        setPlayState(kStop, false, true);
    auto& manager = CDeviceManager::audioDeviceManager();
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr)
        return false;
    device->stop();
    const auto setup = manager.getAudioDeviceSetup();
    int buffer = setup.bufferSize;
    if (auto* current = m_DeviceManager.currentDevice())
        buffer = current->userPreferenceBufferSize();
    for (int tryRate : {rate, 44100, 48000}) {
        if (device->open(setup.inputChannels, setup.outputChannels, tryRate, buffer).isEmpty()) {
            m_DeviceRate.store(tryRate);
            return true;
        }
    }
    if (device->open(setup.inputChannels, setup.outputChannels, rate, setup.bufferSize).isEmpty()) {
        m_DeviceRate.store(rate);
        return true;
    }
    return false;
}

bool CMixer::setSession(CAudioSession* session, int& error)
{
    if (getPlayState() != kStop)
        setPlayState(kStop, false, true);
    closeSession(true);
    if (session == nullptr)
        return true;
    session->setDefaultXFadeLen(m_DefaultXFadeMs);
    m_Sessions.push_back(session);
    session->addChangeListener(this);
    m_TotalChannels = int(session->numChannels());
    m_EndPosition.store(std::int64_t(session->numSamples()));
    m_StartPosition.store(0);
    m_DeviceRate.store(-1);
    m_SessionRate.store(double(session->sampleRate()));

    if (CDeviceManager::audioDeviceManager().getCurrentAudioDevice() == nullptr) {
        error = CEngineError::kNoOutputDevice;
        return false;
    }
    if (!setDeviceSampleRate(session->sampleRate()) || m_TotalChannels == 0) {
        error = CEngineError::kBadSampleRate;
        return false;
    }
    if (m_Callback == nullptr) {
        m_Callback = std::make_unique<CAudioDeviceCallback>(m_DeviceEvent, this);
        m_Callback->addChangeListener(this);
    }
    allocateDeviceBuffers();
    allocateMixerInputBuffers(false);

    m_ChannelTracks.clear();
    for (auto* s : m_Sessions)
        for (auto* track : s->tracks())
            m_ChannelTracks.emplace_back(track, int(track->numChannels()));
    const int rate = m_DeviceRate.load();
    if (rate != session->sampleRate())
        m_Resampler.prepare(2, double(rate) / double(session->sampleRate()), int(m_InputRings[0]->capacity()));

    m_ReadThread = std::make_unique<CSessionFileReadThread>("SessionFileReadThread", m_Sessions, m_ReadEvent,
                                                            m_DeviceEvent, inputRings(), false);
    m_ReadThread->AllocateBuffers(m_TotalChannels, int(m_InputRings[0]->capacity()));
    m_MixerThread = std::make_unique<CMixerThread>("MixerThread", this);
    setPosition(0, true);
    return true;
}

void CMixer::startMixerThread()
{
    if (m_MixerThread == nullptr || m_MixerThread->isThreadRunning())
        return;
    if (m_Resampler.isPrepared())
        m_Resampler.restart();
    m_MixerThread->startThread(juce::Thread::Priority::high);
}

void CMixer::stopThreads()
{
    if (m_MixerThread != nullptr)
        m_MixerThread->stop();
    if (m_ReadThread != nullptr)
        m_ReadThread->stop();
    m_DeviceEvent.reset();
    m_ReadEvent.reset();
}

void CMixer::setStartPosition(std::int64_t position, bool force)
{
    if (position == m_StartPosition.load() && !force)
        return;
    m_StartPosition.store(position);
    setPosition(position, force);
}

void CMixer::setStartPositionNoCue(std::int64_t position)
{
    m_StartPosition.store(position);
}

void CMixer::setPosition(std::int64_t position, bool force)
{
    if (m_ReadThread == nullptr)
        return;
    const bool playing = getPlayState() == kPlay;
    auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    if (playing && device != nullptr)
        device->stop();
    if (m_MixerThread != nullptr)
        m_MixerThread->stop();
    m_ReadThread->stop();
    clearBuffers();
    m_DeviceEvent.reset();
    if (m_Callback != nullptr)
        m_Callback->setSourceOutputBuffers(deviceRings(), 0);
    m_ReadThread->setCurrentSamplePosition(std::uint64_t(std::max<std::int64_t>(position, 0)), force);
    startMixerThread();
    if (playing && device != nullptr)
        device->start(m_Callback.get());
}

std::int64_t CMixer::getPosition() const
{
    if (m_Callback == nullptr)
        return 0;
    const int rate = m_DeviceRate.load(std::memory_order_relaxed);
    const double sessionRate = m_SessionRate.load(std::memory_order_relaxed);
    const double ratio = rate > 0 && double(rate) != sessionRate ? sessionRate / double(rate) : 1.0;
    return m_StartPosition.load(std::memory_order_relaxed) +
           std::int64_t(double(m_Callback->getSamplePosition()) * ratio);
}

std::uint64_t CMixer::getSessionLength() const
{
    std::uint64_t length = 0;
    for (auto* session : m_Sessions)
        length = std::max(length, session->numSamples());
    return length;
}

double CMixer::getDeviceSampleRate() const
{
    if (auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice())
        return device->getCurrentSampleRate();
    return 0.0;
}

float CMixer::getPercentReadBuffersFilled() const
{
    double ready = 0.0, capacity = 0.0;
    for (const auto& ring : m_DeviceRings)
        if (ring) {
            ready += ring->getNumReady();
            capacity += ring->capacity();
        }
    return capacity > 0.0 ? float(100.0 * ready / capacity) : 0.0f;
}

std::uint32_t CMixer::framesReadyForDevice() const
{
    std::uint32_t ready = 0;
    for (const auto& ring : m_DeviceRings)
        if (ring)
            ready += ring->getNumReady();
    return ready;
}

void CMixer::getMeters(long channel, float out[2]) const
{
    if (m_Callback == nullptr)
        return;
    float levels[2], peaks[2];
    m_Callback->getMeters(levels, peaks);
    const int side = channel == 0 ? 0 : 1;
    out[0] = levels[side];
    out[1] = peaks[side];
}

void CMixer::setMasterVolume(float volume)
{
    if (volume >= 0.0f && volume <= 2.0f)
        m_MasterVolume.store(volume);
}

int CMixer::underrunCount() const
{
    return m_Callback != nullptr ? m_Callback->underrunCount() : 0;
}

bool CMixer::startDevice(int& error)
{
    auto& manager = CDeviceManager::audioDeviceManager();
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr || m_Callback == nullptr) {
        error = CEngineError::kNoOutputDevice;
        return false;
    }
    const int rate = m_DeviceRate.load();
    if (!device->isOpen() || rate <= 0 || int(device->getCurrentSampleRate()) != rate) {
        const auto setup = manager.getAudioDeviceSetup();
        const int buffer = device->isOpen() ? device->getCurrentBufferSizeSamples() : setup.bufferSize;
        if (device->isOpen())
            device->close();
        if (rate <= 0 || device->open(setup.inputChannels, setup.outputChannels, rate, buffer).isNotEmpty()) {
            error = CEngineError::kBadSampleRate;
            return false;
        }
    }
    device->start(m_Callback.get());
    if (!device->isPlaying()) {
        error = CEngineError::kBadSampleRate;
        return false;
    }
    return true;
}

bool CMixer::setPlayState(int state, bool force, bool reposition, int* error)
{
    int ignored = 0;
    int& code = error != nullptr ? *error : ignored;
    auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    switch (state) {
    case kPlay:
        if (m_ReadThread == nullptr) { // no playable session
            code = CEngineError::kBadSampleRate;
            return false;
        }
        startMixerThread();
        if (!startDevice(code))
            return false;
        m_PlayState.store(kPlay);
        sendChangeMessage();
        return true;
    case kPause:
        if (device != nullptr)
            device->stop();
        m_PlayState.store(kPause);
        sendChangeMessage();
        return true;
    case kStop: {
        if (getPlayState() == kStop && !force)
            return true;
        const std::int64_t position = getPosition();
        m_StartPosition.store(position);
        if (device != nullptr)
            device->stop();
        stopThreads();
        for (auto* session : m_Sessions) {
            const juce::ScopedLock lock(session->sessionMutex());
            session->resetPlayback(std::uint64_t(std::max<std::int64_t>(position, 0)));
        }
        m_PlayState.store(kStop);
        clearBuffers();
        if (m_Callback != nullptr)
            m_Callback->setSourceOutputBuffers(deviceRings(), 0);
        if (reposition)
            setPosition(position, false);
        sendChangeMessage();
        return true;
    }
    default:
        return false;
    }
}

void CMixer::clearEngine(bool)
{
    auto& manager = CDeviceManager::audioDeviceManager();
    if (auto* device = manager.getCurrentAudioDevice())
        device->stop();
    stopThreads();
    m_ReadThread.reset();
    m_MixerThread.reset();
    if (m_Callback != nullptr)
        m_Callback->setSourceOutputBuffers(nullptr, 0);
    m_PlayState.store(kStop);
}

void CMixer::closeSession(bool stopRender)
{
    if (m_Sessions.empty())
        return;
    clearEngine(stopRender);
    for (auto* session : m_Sessions)
        session->removeChangeListener(this);
    m_Sessions.clear();
    m_ChannelTracks.clear();
    clearBuffers();
}

bool CMixer::reinit(bool stopRender)
{
    const auto position = getPosition();
    const int state = getPlayState();
    const auto sessions = m_Sessions;
    closeSession(stopRender);
    init(false);
    bool ok = true;
    for (auto* session : sessions) {
        int error = 0;
        if (!(ok = setSession(session, error)))
            break;
    }
    if (!ok)
        return false;
    setStartPosition(position, true);
    if (state != kStop)
        setPlayState(state, false, true);
    return ok;
}

void CMixer::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == m_Callback.get()) {
        if (getPlayState() == kStop || !m_Callback->passedEnd())
            return;
        setPlayState(kStop, false, true);
        if (m_Loop.load()) {
            setStartPosition(0, true);
            setPlayState(kPlay, false, true);
        }
        return;
    }
    for (auto* session : m_Sessions)
        if (source == session) {
            reinit(true);
            return;
        }
}
