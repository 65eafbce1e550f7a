/*
 * Plays sessions of tracks on the process's shared audio device, or renders them to files, and
 * keeps the video player in step through a clock that reads this mixer's position. A read thread
 * fills input rings at the session rate, a mixer thread turns them into stereo device rings, and
 * the audio callback or a render thread drains those; separate-track renders drain the input rings
 * directly. Setting sessions closes the old ones, settles the device rate, sizes the rings by it
 * and builds the threads, and a seek then starts them. The threads have to be stopped before rings
 * or tracks change. A render takes over the same rings and threads, and ending it rebuilds the
 * playback set-up at the earlier start position.
 */
#include "CMixer.h"

#include "CAudioSession.h"
#include "CEngineErrors.h"
#include "CMixerThread.h"
#include "CRenderThread.h"
#include "CSessionFileReadThread.h"
#include "CSessionFileReadThread2.h"
#include "CSoundEngineUtil.h"
#include "CVideoAudioExtraction.h"
#include "CVideoPlayer.h"
#include "CVideoRenderMux.h"
#include "CVideoTimeSource.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames per input ring of a render, at the session rate: large rings keep
// the threads' hand-overs few.
constexpr int kRenderRingFrames = 16384;

// The device watch of a play: a look every 100 ms; five looks without a
// buffer taken open the device again, three openings without one end the play.
constexpr int kMixerDeviceWatchMs = 100;
// The watch ticks every 100 ms, so five silent looks are half a second. A device that stays silent
// is reopened after about 0.5, 1.0 and 1.5 seconds and given up at about 2 seconds.
constexpr int kMixerDeviceSilentLooks = 5;
constexpr int kMixerDeviceWatchReopens = 3;

} // namespace

// The mixer's transport as its video player reads it: positions never
// before 0.
class CMixerVideoClock : public CVideoTimeSource {
public:
    explicit CMixerVideoClock(const CMixer& mixer) : m_Mixer(mixer) {}
    uint64_t getPosition() const override { return Unsigned(m_Mixer.getPosition()); }
    uint64_t getStartPosition() const override { return Unsigned(m_Mixer.getStartPosition()); }
    uint64_t getSessionLength() const override { return m_Mixer.getSessionLength(); }
    double getSessionSampleRate() const override { return double(m_Mixer.sessionSampleRate()); }
    double getDeviceSampleRate() const override
    {
        // Zero or less means that no device rate is settled. The session rate stands in, so that
        // the player does not get a negative rate to compute with.
        const int rate = m_Mixer.deviceSampleRate();
        return rate > 0 ? double(rate) : double(m_Mixer.sessionSampleRate());
    }

private:
    // A plain cast would turn -1 into 18446744073709551615, a position far beyond the end of any
    // material.
    static uint64_t Unsigned(std::int64_t position) { return position > 0 ? uint64_t(position) : 0; }
    const CMixer& m_Mixer;
};

// Marks the track that holds a video's sound. The functions below find that track by comparing
// names, so the text has to be unlikely as a user's track name, and tracks made under one value
// are not found under another.
const char* const CMixer::kVideoSoundtrackName = "VideoSoundtrack_F8BC4960-D3A9-4C49-B89C-2CDF41F5677A";

// The player is built on the clock, so the clock member has to be declared before the player in
// the class: members are initialised in declaration order, whatever the order written here.
CMixer::CMixer()
    : m_DeviceManager(this), m_VideoClock(std::make_unique<CMixerVideoClock>(*this)),
      m_VideoPlayer(std::make_unique<CVideoPlayer>(*m_VideoClock))
{
    CSoundEngineUtil::startApp();
    m_BufferMultiplier =
        clampBufferMultiplier(CSoundEngineUtil::settings().getIntValue("mixerBufferSizeMultiplier", 4));
}

// Takes the engine apart from the outside in: first the watch timer and the render, then playback,
// the video player, the threads, and last the callback. The stop passes reposition as false, since
// a reposition would start the threads again.
CMixer::~CMixer()
{
    stopTimer();
    endRender(true, false);
    m_RenderThread.reset();
    if (getPlayState() != kStop)
        setPlayState(kStop, false, false);
    // The player reads its clock, and the clock asks this mixer for the position, so the player
    // goes while the mixer's other members still exist.
    m_VideoPlayer.reset();
    stopThreads();
    m_ReadThread.reset();
    m_ReadThread2.reset();
    m_MixerThread.reset();
    if (m_Callback != nullptr) {
        // The device outlives this mixer and may be calling m_Callback at this moment. It is
        // stopped before the callback loses its rings and is freed.
        if (auto* device = sharedDevice())
            if (device->isPlaying())
                device->stop();
        m_Callback->setSourceOutputBuffers(nullptr, 0);
        m_Callback->removeChangeListener(this);
    }
    // The sessions are not the mixer's to delete. It takes back what it added to them: its
    // listener, and the soundtrack track with its temporary files.
    for (auto* session : m_Sessions) {
        session->removeChangeListener(this);
        removeVideoSoundtrack(*session);
    }
    m_Callback.reset();
}

juce::AudioIODevice* CMixer::sharedDevice() const
{
    // The device is the process's: a mixer that only renders never stops,
    // opens or starts it, so that a render leaves another mixer playing.
    return m_ExportOnly ? nullptr : CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
}

// The multiplier is the number of device buffers one input ring holds. The lower bound keeps a
// stored value of 0 from producing rings without room; 4 with a buffer of 512 gives 2048 frames.
int CMixer::clampBufferMultiplier(int multiplier)
{
    return std::clamp(multiplier, 1, 16);
}

// Stores the value and leaves the present rings alone. They take the new size when
// allocateDeviceBuffers next runs, for instance when sessions are set again.
void CMixer::setMixerBufferSizeMultiplier(int multiplier)
{
    m_BufferMultiplier = clampBufferMultiplier(multiplier);
    CSoundEngineUtil::settings().setValue("mixerBufferSizeMultiplier", m_BufferMultiplier);
}

// With withDevice false this only makes the device rings anew, which is how reinit uses it. With a
// device, the old callback gives up its rings and its listener before the device manager may list
// and open devices.
bool CMixer::init(bool withDevice, bool rescan)
{
    if (withDevice && !m_ExportOnly) {
        if (m_Callback != nullptr) {
            m_Callback->setSourceOutputBuffers(nullptr, 0);
            m_Callback->removeChangeListener(this);
        }
        int error = 0;
        const bool ok = m_DeviceManager.init(error, rescan);
        m_Callback = std::make_unique<CAudioDeviceCallback>(m_DeviceEvent, this);
        m_Callback->addChangeListener(this);
        // The result is looked at after the new callback is in place, so that a mixer whose device
        // failed to initialise still has a callback to hand the rings to when
        // allocateDeviceBuffers runs later.
        if (!ok)
            return false;
    }
    return allocateDeviceBuffers();
}

// Completes an init that found the device still being prepared. Sessions set in the meantime
// failed with kNoOutputDevice but stayed in m_Sessions, and reinit now sets them up on the open
// device. The handler runs last, so it finds the mixer already set up.
void CMixer::deviceArrived()
{
    allocateDeviceBuffers();
    if (!m_Sessions.empty() && !m_ExportOnly)
        reinit(true);
    if (m_OnDeviceArrived)
        m_OnDeviceArrived();
}

// Sizes and makes the device rings. With a multiplier of 4, a buffer of 512, sessions at 44100 and
// a device at 48000, an input ring gets 2048 frames and a device ring 2048 * 48000 / 44100, cut to
// 2229. The threads must not be running, since the old rings are freed here.
bool CMixer::allocateDeviceBuffers()
{
    // The callback lets go of the rings first, as the loop below destroys the ones it was given.
    if (m_Callback != nullptr)
        m_Callback->setSourceOutputBuffers(nullptr, 0);
    auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    int buffer = 512;
    if (auto* current = m_DeviceManager.currentDevice())
        buffer = current->currentBufferSize();
    else if (device != nullptr)
        buffer = device->getCurrentBufferSizeSamples();
    // Guards against a device that reports no buffer size, which would make rings of no length.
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

// Makes the rings and buffers between the read thread and the mixer thread, with the channels of
// the sessions side by side. individualTracks asks the sessions for their count of individual
// tracks, as a render of layers needs it. Updates m_TotalChannels, which the read thread's buffers
// are sized by afterwards.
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
        auto& buffer = m_MixerBuffers[size_t(i)];
        // The buffers are kept when their shape still fits, and resetForWriting follows in either
        // case so that no old content counts as filled.
        if (buffer.getNumChannels() != total || buffer.getNumSamples() != m_InputRingFrames)
            buffer.setSize(total, m_InputRingFrames);
        buffer.resetForWriting();
    }
}

// Empties what lies between the threads, so that material from an earlier position is not heard
// after a seek. The callers stop the threads and the device first. The null checks are for a mixer
// that has not made its rings yet.
void CMixer::clearBuffers()
{
    for (auto& ring : m_DeviceRings)
        if (ring)
            ring->clear();
    for (auto& ring : m_InputRings)
        if (ring)
            ring->clear();
    for (auto& buffer : m_MixerBuffers)
        buffer.resetForWriting();
}

juce::BigInteger CMixer::chosenOutputChannels(juce::AudioIODevice& device) const
{
    // Not the device manager's set-up: it follows the outputs the device
    // reports active, and JACK's device reports only the ports connected at
    // that moment. Read while the connections of an open are still being
    // made, it names one output or none, and a device opened on it again
    // would feed too few playback ports for as long as it stays open.
    juce::BigInteger channels = m_DeviceManager.chosenOutputChannels();
    // Drops chosen outputs the device does not have. Outputs 2 and 3 chosen on a device with two
    // outputs leave nothing, and the device manager's set-up is used instead.
    const int outputs = device.getOutputChannelNames().size();
    if (channels.getHighestBit() >= outputs)
        channels.setRange(outputs, channels.getHighestBit() + 1 - outputs, false);
    return channels.isZero() ? CDeviceManager::audioDeviceManager().getAudioDeviceSetup().outputChannels : channels;
}

// Brings the device to the given rate, or the nearest thing it accepts, and records the outcome in
// m_DeviceRate, which openSessions compares with the session rate to decide on resampling. The
// device is left stopped in every case; startDevice starts it. False when there is no device or no
// attempt opened it.
bool CMixer::setDeviceSampleRate(int rate)
{
    if (getPlayState() != kStop)
        setPlayState(kStop, false, true);
    auto& manager = CDeviceManager::audioDeviceManager();
    auto* device = sharedDevice();
    if (device == nullptr)
        return false;
    device->stop();
    const auto setup = manager.getAudioDeviceSetup();
    const juce::BigInteger outputs = chosenOutputChannels(*device);
    int buffer = setup.bufferSize;
    if (auto* current = m_DeviceManager.currentDevice())
        buffer = current->userPreferenceBufferSize();
    // The rates the device is opened at, the first it takes.
    const int tryRates[] = {rate, 44100, 48000};
    if (device->isOpen()) {
        // Open as asked already: reopening would only cost a device round
        // trip, and for JACK a deactivation that drops every connection made
        // to the program's ports. The rate is the first of the rates the
        // device would be opened at that it offers (a JACK server offers its
        // own only: a client cannot change it, and the resampler bridges the
        // sessions' rate to it). A buffer size the device does not offer is
        // not had by reopening either.
        const auto offered = device->getAvailableSampleRates();
        int wanted = 0;
        // For sessions at 96000 on a JACK server running at 48000, neither 96000 nor 44100 is
        // offered, so 48000 is wanted. That is the rate it already runs at, and the device can
        // stay open.
        for (int candidate : tryRates)
            if (offered.contains(double(candidate))) {
                wanted = candidate;
                break;
            }
        const bool bufferAsAsked =
            device->getCurrentBufferSizeSamples() == buffer || !device->getAvailableBufferSizes().contains(buffer);
        if (wanted > 0 && juce::roundToInt(device->getCurrentSampleRate()) == wanted && bufferAsAsked &&
            device->getActiveOutputChannels() == outputs) {
            m_DeviceRate.store(wanted);
            return true;
        }
    }
    // The rate the device runs at once open, which a device may choose
    // itself (JACK's is the server's).
    const auto opened = [&](int asked) {
        const int actual = juce::roundToInt(device->getCurrentSampleRate());
        m_DeviceRate.store(actual > 0 ? actual : asked);
        return true;
    };
    // JUCE's open returns an error text, so an empty string means success.
    for (int tryRate : tryRates)
        if (device->open(setup.inputChannels, outputs, tryRate, buffer).isEmpty())
            return opened(tryRate);
    // The last attempt gives up the wanted buffer size for the one in the device manager's set-up,
    // in case the size was what the device refused.
    if (device->open(setup.inputChannels, outputs, rate, setup.bufferSize).isEmpty())
        return opened(rate);
    return false;
}

// Prepares the session and then seeks to 0, which starts the threads so that the rings fill before
// play is asked for. An export-only mixer has no playback threads to seek.
bool CMixer::setSession(CAudioSession* session, int& error)
{
    if (!prepareSession(session, error))
        return false;
    if (!m_Sessions.empty() && !m_ExportOnly)
        setPosition(0, true);
    return true;
}

// Everything setSession does short of starting the threads. A null session just closes the present
// ones and counts as success. The session stays in m_Sessions even when this fails, so that
// deviceArrived or a later reinit can try it again.
bool CMixer::prepareSession(CAudioSession* session, int& error)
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
    // No rate is agreed with the device yet. Until setDeviceSampleRate stores one, getPosition and
    // allocateDeviceBuffers count with a ratio of 1.
    m_DeviceRate.store(-1);
    m_SessionRate.store(double(session->sampleRate()));
    // A record of the tracks and their channel counts as the engine is built for them;
    // channelLayoutChanged compares the sessions with it.
    m_ChannelTracks.clear();
    for (auto* s : m_Sessions)
        for (auto* track : s->tracks())
            m_ChannelTracks.emplace_back(track, int(track->numChannels()));
    return openSessions(error);
}

bool CMixer::setSessions(const std::vector<CAudioSession*>& sessions, int& error)
{
    if (!prepareSessions(sessions, error))
        return false;
    if (!m_Sessions.empty() && !m_ExportOnly)
        setPosition(0, true);
    return true;
}

// Like prepareSession, for several sessions mixed together. The first one's rate sets the rate of
// the mix and the longest sets the end. The reading has no conversion per session, so sessions at
// 44100 and 48000 together are refused.
bool CMixer::prepareSessions(const std::vector<CAudioSession*>& sessions, int& error)
{
    if (getPlayState() != kStop)
        setPlayState(kStop, false, true);
    closeSession(true);
    if (sessions.empty())
        return true;
    const int rate = sessions.front()->sampleRate();
    bool sameRate = true;
    int channels = 0;
    std::int64_t end = 0;
    for (auto* session : sessions) {
        session->setDefaultXFadeLen(m_DefaultXFadeMs);
        m_Sessions.push_back(session);
        session->addChangeListener(this);
        end = std::max(end, std::int64_t(session->numSamples()));
        if (session->sampleRate() != rate) {
            sameRate = false;
            continue; // left out of the channel count
        }
        channels += int(session->numChannels());
    }
    m_TotalChannels = channels;
    m_EndPosition.store(end);
    m_StartPosition.store(0);
    m_DeviceRate.store(-1);
    m_SessionRate.store(double(rate));
    m_ChannelTracks.clear();
    // Refused only after the loop, when the sessions are registered already: they stay in
    // m_Sessions, and the next closeSession takes the listeners off again.
    if (!sameRate) {
        error = CEngineError::kBadSampleRate;
        return false;
    }
    for (auto* s : m_Sessions)
        for (auto* track : s->tracks())
            m_ChannelTracks.emplace_back(track, int(track->numChannels()));
    return openSessions(error);
}

// Builds the playback engine for the sessions in m_Sessions. The order matters: the rings are
// sized by the rate the device settles on, and the resampler and read buffers by the rings. The
// threads are created here but run only after a seek.
bool CMixer::openSessions(int& error)
{
    if (m_ExportOnly) // a render sets up its own threads
        return true;
    auto* session = m_Sessions.front();

    if (CDeviceManager::audioDeviceManager().getCurrentAudioDevice() == nullptr) {
        error = CEngineError::kNoOutputDevice;
        return false;
    }
    if (!setDeviceSampleRate(session->sampleRate())) {
        error = CEngineError::kBadSampleRate;
        return false;
    }
    if (m_TotalChannels == 0) {
        // Nothing to play yet (a document without tracks): the sessions are
        // kept and the device is ready at their rate; the threads come with
        // the first track, when the mixer is set up again. Not a failure.
        error = CEngineError::kBadSampleRate;
        // The code is set although the call succeeds, so callers have to go by the return value;
        // reinit clears the code again.
        return true;
    }
    if (m_Callback == nullptr) {
        m_Callback = std::make_unique<CAudioDeviceCallback>(m_DeviceEvent, this);
        m_Callback->addChangeListener(this);
    }
    allocateDeviceBuffers();
    allocateMixerInputBuffers(false);

    // The resampler's ratio is output over input, about 1.088 from 44100 to 48000, and it has to
    // take a whole input ring at once.
    const int rate = m_DeviceRate.load();
    if (rate != session->sampleRate())
        m_Resampler.prepare(2, double(rate) / double(session->sampleRate()), int(m_InputRings[0]->capacity()));

    // One of the two read threads is made, never both: one fills m_MixerBuffers, the other the
    // input rings. The code that stops and seeks therefore checks both pointers.
    if (m_UseMixerAudioBuffers) {
        m_ReadThread2 = std::make_unique<CSessionFileReadThread2>("SessionFileReadThread", m_Sessions, m_ReadEvent,
                                                                  m_DeviceEvent, m_MixerBuffers.data());
        m_ReadThread2->AllocateBuffers(m_TotalChannels, m_InputRingFrames);
    } else {
        m_ReadThread = std::make_unique<CSessionFileReadThread>("SessionFileReadThread", m_Sessions, m_ReadEvent,
                                                                m_DeviceEvent, inputRings(), false);
        m_ReadThread->AllocateBuffers(m_TotalChannels, int(m_InputRings[0]->capacity()));
    }
    m_MixerThread = std::make_unique<CMixerThread>("MixerThread", this, false);
    return true;
}

// Does nothing while the thread runs, so a play after a pause can call it freely. The resampler is
// restarted here, before the thread starts, and not during mixing.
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
    // Both are told first, so that they leave their loops side by side.
    if (m_MixerThread != nullptr)
        m_MixerThread->signalStop();
    if (m_ReadThread != nullptr)
        m_ReadThread->signalStop();
    if (m_MixerThread != nullptr)
        m_MixerThread->stop();
    if (m_ReadThread != nullptr)
        m_ReadThread->stop();
    if (m_ReadThread2 != nullptr)
        m_ReadThread2->stop();
    // Reset once the threads have ended, so that a signal left over from this run does not wake
    // the next one too early.
    m_DeviceEvent.reset();
    m_ReadEvent.reset();
}

// Moves the start of playback and seeks there. force is for engines just rebuilt: their threads
// need the seek even when the start position has the same value as before. The start is stored
// first because getPosition adds the callback's count to it.
void CMixer::setStartPosition(std::int64_t position, bool force)
{
    if (position == m_StartPosition.load() && !force)
        return;
    m_StartPosition.store(position);
    setPosition(position, force);
}

// Moves the start without touching the threads or rings, so what is buffered stays as it was. The
// video picture follows unless playback is running.
void CMixer::setStartPositionNoCue(std::int64_t position)
{
    m_StartPosition.store(position);
    if (m_VideoPlayer != nullptr && getPlayState() != kPlay)
        m_VideoPlayer->setPosition(uint64_t(std::max<std::int64_t>(position, 0)));
}

// A video longer than the sound extends the end: with 60 seconds of sound and 90 seconds of video
// at 44100, the result is 3969000 and not 2646000.
std::int64_t CMixer::getEndPosition() const
{
    const std::int64_t end = m_EndPosition.load();
    const auto video = m_VideoPlayer != nullptr ? std::int64_t(m_VideoPlayer->openDurationInSamples()) : 0;
    return std::max(end, video);
}

// Seeks by stopping the device and threads, emptying the rings, pointing the read thread at the
// new position and starting again. It does not store m_StartPosition: the callers in this class
// have already set it to the same position, and getPosition would be off otherwise.
void CMixer::setPosition(std::int64_t position, bool force)
{
    if (m_VideoPlayer != nullptr && getPlayState() != kStop)
        m_VideoPlayer->setPosition(uint64_t(std::max<std::int64_t>(position, 0)));
    if (!hasReadThread())
        return;
    const bool playing = getPlayState() == kPlay;
    auto* device = sharedDevice();
    // The device stops before the threads and rings do, so that the callback takes nothing from
    // rings that are being cleared.
    if (playing && device != nullptr)
        device->stop();
    if (m_MixerThread != nullptr)
        m_MixerThread->signalStop();
    if (m_ReadThread != nullptr)
        m_ReadThread->signalStop();
    if (m_MixerThread != nullptr)
        m_MixerThread->stop();
    if (m_ReadThread != nullptr)
        m_ReadThread->stop();
    if (m_ReadThread2 != nullptr)
        m_ReadThread2->stop();
    clearBuffers();
    m_DeviceEvent.reset();
    if (m_Callback != nullptr)
        m_Callback->setSourceOutputBuffers(deviceRings(), 0);
    // The seek follows the clearing, since anything read before it would be wiped. Negative
    // positions are read from 0.
    seekReadThread(std::uint64_t(std::max<std::int64_t>(position, 0)), force);
    startMixerThread();
    if (playing && device != nullptr)
        device->start(m_Callback.get());
}

// Passes the position to whichever read thread exists. The mixer does not call startThread on a
// read thread; after a build or a stop, this seek is its one call to it before the mixer thread
// starts.
void CMixer::seekReadThread(std::uint64_t position, bool force)
{
    if (m_ReadThread != nullptr)
        m_ReadThread->setCurrentSamplePosition(position, force);
    if (m_ReadThread2 != nullptr)
        m_ReadThread2->setCurrentSamplePosition(position, force);
}

// The position in session frames. The callback counts device frames, so they are scaled: with a
// start at 44100, 96000 frames played at 48000 and a session rate of 44100, the result is 44100 +
// 88200 = 132300. Without a callback it is 0, whatever the start.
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

int CMixer::getDeviceNumChannels() const
{
    const auto setup = CDeviceManager::audioDeviceManager().getAudioDeviceSetup();
    return setup.outputChannels.toInteger();
}

// The fill of the device rings taken together, from 0 to 100; 0 as well when no ring has been
// made.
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

// out[0] is the level and out[1] the peak. Channel 0 is the first side and other numbers give the
// second. Without a callback out is left as it was, so the caller has to initialise it.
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

// A volume outside 0 to 2, or one that is not a number, is ignored and the previous one stays.
void CMixer::setMasterVolume(float volume)
{
    if (volume >= 0.0f && volume <= 2.0f)
        m_MasterVolume.store(volume);
}

int CMixer::underrunCount() const
{
    return m_Callback != nullptr ? m_Callback->underrunCount() : 0;
}

// Starts the device on this mixer's callback, first reopening it when it is closed or runs at
// another rate than the rings were made for. The device is shared, so another mixer may have
// changed it since.
bool CMixer::startDevice(int& error)
{
    auto& manager = CDeviceManager::audioDeviceManager();
    auto* device = sharedDevice();
    if (device == nullptr || m_Callback == nullptr) {
        error = CEngineError::kNoOutputDevice;
        return false;
    }
    const int rate = m_DeviceRate.load();
    if (!device->isOpen() || rate <= 0 || int(device->getCurrentSampleRate()) != rate) {
        const auto setup = manager.getAudioDeviceSetup();
        // Read before the close below, while the device can still tell the size it ran with.
        const int buffer = device->isOpen() ? device->getCurrentBufferSizeSamples() : setup.bufferSize;
        if (device->isOpen())
            device->close();
        if (rate <= 0 || device->open(setup.inputChannels, chosenOutputChannels(*device), rate, buffer).isNotEmpty()) {
            error = CEngineError::kBadSampleRate;
            return false;
        }
    }
    device->start(m_Callback.get());
    // start returns nothing, so whether the device really runs has to be asked afterwards.
    if (!device->isPlaying()) {
        error = CEngineError::kBadSampleRate;
        return false;
    }
    return true;
}

// Moves the transport between play, pause and stop. A pause keeps the threads and rings, so play
// goes on with the buffered sound. A stop folds the played frames into the start position, ends
// the threads and empties the rings; reposition then fills them again at that place, ready for the
// next play.
bool CMixer::setPlayState(int state, bool force, bool reposition, int* error)
{
    int ignored = 0;
    int& code = error != nullptr ? *error : ignored;
    auto* device = sharedDevice();
    // A render that has finished still occupies the rings until it is collected. Done here so that
    // a play right after it finds the playback engine restored and is not refused.
    collectFinishedRender();
    switch (state) {
    case kPlay:
        if (!hasReadThread() || m_RenderConfiguration) { // no playable session, or rendering
            code = CEngineError::kBadSampleRate;
            return false;
        }
        // The mixer thread goes first, so that the rings are being filled when the device asks for
        // its first buffer.
        startMixerThread();
        if (!startDevice(code))
            return false;
        m_PlayState.store(kPlay);
        startDeviceWatch();
        if (m_VideoPlayer != nullptr && m_VideoPlayer->isOpen()) {
            m_VideoPlayer->setState(CVideoPlayer::kPlay, true);
            m_VideoPlayer->setPosition(uint64_t(std::max<std::int64_t>(getPosition(), 0)));
        }
        sendChangeMessage();
        return true;
    case kPause:
        stopTimer();
        if (device != nullptr)
            device->stop();
        if (m_VideoPlayer != nullptr)
            m_VideoPlayer->setState(CVideoPlayer::kPause, true);
        m_PlayState.store(kPause);
        sendChangeMessage();
        return true;
    case kStop: {
        stopTimer();
        // Already stopped is a success without work; force runs the whole stop again.
        if (getPlayState() == kStop && !force)
            return true;
        // The device stops first: a buffer it plays while the position is
        // read would otherwise be played but not counted.
        if (device != nullptr)
            device->stop();
        if (m_VideoPlayer != nullptr)
            m_VideoPlayer->setState(CVideoPlayer::kStop, true);
        // Taken before the rings are handed to the callback anew, and kept as the new start, so
        // that the position reported stays where playback ended.
        const std::int64_t position = getPosition();
        m_StartPosition.store(position);
        stopThreads();
        for (auto* session : m_Sessions) {
            // The session's tracks are shared with other threads, so its playback state is reset
            // under its mutex, after the mixer's own threads have ended.
            const juce::ScopedLock lock(session->sessionMutex());
            session->resetPlayback(std::uint64_t(std::max<std::int64_t>(position, 0)));
        }
        // Stored before the reposition below: setPosition starts the device again when it finds
        // the state still at play.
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

// Begins the watch for a new play: forgets the last device error and takes the current frame count
// as the mark that progress is measured from.
void CMixer::startDeviceWatch()
{
    m_DeviceError = 0;
    m_WatchedFrames = m_Callback != nullptr ? m_Callback->framesCounted() : -1;
    m_SilentLooks = 0;
    m_WatchReopens = 0;
    if (sharedDevice() != nullptr)
        startTimer(kMixerDeviceWatchMs);
}

// Compares the callback's frame count with the last look. A device that closed or stopped by
// itself is lost at once; one that claims to play but takes no buffers is reopened a few times
// first.
void CMixer::timerCallback()
{
    auto* device = sharedDevice();
    if (getPlayState() != kPlay || device == nullptr || m_Callback == nullptr) {
        stopTimer();
        return;
    }
    if (!device->isOpen() || !device->isPlaying()) {
        deviceLost();
        return;
    }
    const std::int64_t frames = m_Callback->framesCounted();
    // Any progress clears both counts, so only reopenings in a row without sound lead to giving
    // up, not ones spread over a long play.
    if (frames != m_WatchedFrames) {
        m_WatchedFrames = frames;
        m_SilentLooks = 0;
        m_WatchReopens = 0;
        return;
    }
    if (++m_SilentLooks < kMixerDeviceSilentLooks)
        return;
    m_SilentLooks = 0;
    if (m_WatchReopens >= kMixerDeviceWatchReopens || !reopenDevice(*device)) {
        deviceLost();
        return;
    }
    ++m_WatchReopens;
}

// Opens the device again with the rate, buffer size and outputs it had, so that the rings and the
// resampler still fit and the threads can go on running.
bool CMixer::reopenDevice(juce::AudioIODevice& device)
{
    const int rate = m_DeviceRate.load();
    const int buffer = device.getCurrentBufferSizeSamples();
    const auto setup = CDeviceManager::audioDeviceManager().getAudioDeviceSetup();
    device.stop();
    if (rate <= 0 || device.open(setup.inputChannels, chosenOutputChannels(device), rate, buffer).isNotEmpty())
        return false;
    device.start(m_Callback.get());
    return device.isPlaying();
}

void CMixer::deviceLost()
{
    // Stopped as a user's stop would (position kept), then the reason.
    setPlayState(kStop, false, true);
    // The stop only posts its change message, and JUCE delivers it later on the message thread, so
    // listeners find this code set. The next play clears it in startDeviceWatch.
    m_DeviceError = CEngineError::kDeviceLost;
}

// Ends threads and render but keeps the sessions. With stopRender false the finished render thread
// object stays, so that its result, message and files can still be asked for.
void CMixer::clearEngine(bool stopRender)
{
    // The render's threads go with the others, so a render cannot outlive them.
    endRender(true, false);
    if (stopRender)
        m_RenderThread.reset();
    if (auto* device = sharedDevice())
        device->stop();
    stopThreads();
    m_ReadThread.reset();
    m_ReadThread2.reset();
    m_MixerThread.reset();
    if (m_Callback != nullptr)
        m_Callback->setSourceOutputBuffers(nullptr, 0);
    m_PlayState.store(kStop);
}

// Lets the sessions go without deleting them. With no sessions it returns at once and leaves a
// kept render thread alone, which rebuild relies on.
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

// Whether tracks were added, removed, reordered or changed their channel count since the engine
// was built. The recorded track pointers are compared and not followed, so a track deleted since
// does no harm; the last line catches tracks missing at the end.
bool CMixer::channelLayoutChanged() const
{
    size_t i = 0;
    for (auto* session : m_Sessions)
        for (auto* track : session->tracks()) {
            if (i >= m_ChannelTracks.size() || m_ChannelTracks[i].first != track ||
                m_ChannelTracks[i].second != int(track->numChannels()))
                return true;
            ++i;
        }
    return i != m_ChannelTracks.size();
}

// Sets the same sessions up again after they changed, at the position and in the play state they
// had. Both are read first, because closing stops playback and preparing sets the start to 0. When
// preparing fails, the mixer stays stopped.
bool CMixer::reinit(bool stopRender, int* error)
{
    const auto position = getPosition();
    const int state = getPlayState();
    // A copy, since closeSession empties m_Sessions.
    const auto sessions = m_Sessions;
    closeSession(stopRender);
    init(false);
    int ignored = 0;
    int& code = error != nullptr ? *error : ignored;
    code = 0;
    // The sessions changed, not the device: it stays open when it already
    // runs at the sessions' rate.
    const bool ok = prepareSessions(sessions, code);
    if (!ok)
        return false;
    code = 0;
    // The threads start once, at the position playback had.
    setStartPosition(position, true);
    if (state != kStop)
        setPlayState(state, false, true);
    return ok;
}

// Takes up what the settings dialog saved. False means that the device runs at another rate than
// the sessions; the resampler bridges that difference in playback.
bool CMixer::showDeviceSetup(int& error)
{
    if (getPlayState() != kStop)
        setPlayState(kStop, false, true);
    // A fresh device callback and device rings on the set-up now saved; the
    // sessions set again negotiate their rate with the device.
    const auto sessions = m_Sessions;
    closeSession(true);
    init(true, true);
    int ignored = 0;
    setSessions(sessions, ignored);
    auto* device = CDeviceManager::audioDeviceManager().getCurrentAudioDevice();
    if (!sessions.empty() && device != nullptr && int(device->getCurrentSampleRate()) != sessionSampleRate()) {
        error = CEngineError::kBadSampleRate; // the device stays at a rate the user chose
        return false;
    }
    return true;
}

// Lists the tracks with a group replaced by the tracks inside it, one level deep; the group itself
// is not listed. The caller holds the session's mutex.
void CMixer::getTracksForSession(CAudioSession& session, std::vector<CAudioTrack*>& tracks)
{
    for (auto* track : session.tracks()) {
        if (auto* group = dynamic_cast<CAudioGroupTrack*>(track))
            for (auto* sub : group->tracks())
                tracks.push_back(sub);
        else
            tracks.push_back(track);
    }
}

// Puts the playback engine back after a render or a change of tracks, stopped, at start.
void CMixer::rebuild(std::int64_t start)
{
    const auto sessions = m_Sessions;
    // This empties m_Sessions and keeps the render thread. The closeSession(true) inside
    // setSessions then finds no sessions and returns early, so the render's result survives the
    // rebuild.
    closeSession(false);
    int error = 0;
    setSessions(sessions, error);
    if (!m_Sessions.empty())
        setStartPosition(start, true);
}

// Starts a render in the background and returns. What can fail is done first, up to opening the
// files, so a refused render leaves playback as it was. After that the playback engine is replaced
// by one with large rings that runs without the device, until endRender restores it.
bool CMixer::renderAudio(const CAudioRenderInfo& info, int& error)
{
    const int rate = info.sampleRate();
    const int type = info.renderType();
    const auto start = std::int64_t(info.startPosition());
    // The range asked for is rendered whole: what lies past the material (or a
    // session without any) is silence.
    const auto stop = std::int64_t(std::min<std::uint64_t>(info.stopPosition(), INT64_MAX));
    const bool video = type == kRenderVideoAudio;
    if (m_Sessions.empty() || start >= stop ||
        (type != kRenderMix && type != kRenderLayers && type != kRenderTracks && !video)) {
        error = CEngineError::kNoReader;
        return false;
    }
    if (rate < 22050 || rate > 96000) {
        error = CEngineError::kBadSampleRate;
        return false;
    }
    const auto sessionRate = std::int64_t(m_SessionRate.load());
    const bool individual = type == kRenderLayers;

    // The files, one per track for the renders of separate tracks, with the
    // channel counts the read will settle on.
    std::vector<CRenderThread::FileSpec> files;
    const juce::File destination(info.destination());
    // A copy, because a video render has to change the file type to WAV for its intermediate sound
    // file.
    CAudioRenderInfo threadInfo = info;
    if (video) {
        // The sound goes into a temporary WAV file; the muxing writes the movie.
        if (!CVideoRenderMux::hasMuxer()) {
            error = CEngineError::kMuxFailed;
            return false;
        }
        if (!juce::File(info.videoSource()).existsAsFile() || destination.isDirectory() ||
            !destination.getParentDirectory().isDirectory()) {
            error = CEngineError::kEmptyPath;
            return false;
        }
        threadInfo.setRenderFileType(kRenderWav);
        files.push_back({temporaryFolder().getChildFile(juce::Uuid().toString() + ".wav"), 2});
    } else if (type == kRenderMix) {
        files.push_back({destination, 2});
    } else {
        std::vector<std::pair<CAudioTrack*, int>> tracks;
        for (auto* session : m_Sessions) {
            const juce::ScopedLock lock(session->sessionMutex());
            for (auto* track : session->tracks()) {
                // The layers settle their channel counts before the group that holds them does.
                if (auto* group = dynamic_cast<CAudioGroupTrack*>(track))
                    for (auto* layer : group->tracks())
                        layer->setNumChannels();
                track->setNumChannels();
            }
            std::vector<CAudioTrack*> list;
            // A render of layers writes a file for each track inside a group; a render of tracks
            // writes one for the group as a whole.
            if (individual)
                getTracksForSession(*session, list);
            else
                list.assign(session->tracks().begin(), session->tracks().end());
            for (auto* track : list)
                tracks.emplace_back(track, int(track->numChannels()));
        }
        for (size_t i = 0; i < tracks.size(); ++i)
            files.push_back({CRenderThread::trackFile(destination, int(i), int(tracks.size()), tracks[i].first->name()),
                             tracks[i].second});
    }
    // Happens when separate tracks are asked of sessions without tracks. A mix has its one file
    // regardless and comes out as silence.
    if (files.empty()) {
        error = CEngineError::kNoReader;
        return false;
    }

    // Frames at the render rate, the nearest whole number (a range of N
    // seconds holds N times the rate); the rings of a mixed render are
    // converted by the mixer thread, those of separate tracks by the render
    // thread.
    const auto total = std::int64_t(std::llround(double(stop - start) * double(rate) / double(sessionRate)));
    const bool mixed = type == kRenderMix || video;
    // For a mix the render thread takes the place of the device callback: it drains the device
    // rings and signals m_DeviceEvent. For separate tracks it takes the mixer thread's place,
    // drains the input rings and signals m_ReadEvent. It is not started until the new rings are
    // ready.
    auto thread = std::make_unique<CRenderThread>(
        threadInfo, mixed ? deviceRings() : inputRings(), mixed ? m_RenderEvent : m_DeviceEvent,
        [this, mixed] {
            if (mixed)
                m_DeviceEvent.signal();
            else
                m_ReadEvent.signal();
        },
        total, mixed ? rate : int(sessionRate));
    if (!thread->open(files, error))
        return false;

    // Render configuration: the device stays alone, the threads run on
    // rings of their own.
    if (getPlayState() != kStop)
        setPlayState(kStop, false, false);
    // Read after the stop, which moves the start to where playback was, so the transport returns
    // there once the render ends.
    m_StartBeforeRender = getStartPosition();
    clearEngine(true);
    // Set after clearEngine, whose endRender would otherwise take the new configuration for one
    // that has to be ended.
    m_RenderConfiguration = true;
    m_RenderEvent.reset();
    // The render rate stands in for a device rate in a mix. Separate tracks leave the rings at the
    // session rate, so there is none.
    m_DeviceRate.store(mixed ? rate : -1);
    const double ratio = double(rate) / double(sessionRate);
    m_InputRingFrames = kRenderRingFrames;
    // The device ring spans the same time as the input ring: from 44100 to 48000, 16384 frames
    // become 17832; from 44100 to 22050 they become 8192.
    m_DeviceRingFrames = mixed ? std::max(1, int(double(kRenderRingFrames) * ratio)) : kRenderRingFrames;
    for (int i = 0; i < kNumRings; ++i) {
        m_DeviceRings[size_t(i)] = std::make_unique<RingBuffer<float>>(2, std::uint32_t(m_DeviceRingFrames));
        m_DeviceRingPointers[size_t(i)] = m_DeviceRings[size_t(i)].get();
    }
    allocateMixerInputBuffers(individual);
    if (mixed && rate != sessionRate)
        m_Resampler.prepare(2, ratio, int(m_InputRings[0]->capacity()));

    m_StartPosition.store(start);
    // A render reads through the input rings whichever way playback reads. The read thread gets
    // its position before the mixer thread starts.
    if (std::int64_t(getSessionLength()) > start) {
        m_ReadThread = std::make_unique<CSessionFileReadThread>("SessionFileReadThread", m_Sessions, m_ReadEvent,
                                                                m_DeviceEvent, inputRings(), individual);
        m_ReadThread->AllocateBuffers(m_TotalChannels, int(m_InputRings[0]->capacity()));
        m_ReadThread->setCurrentSamplePosition(std::uint64_t(start), true);
        if (mixed) {
            m_MixerThread = std::make_unique<CMixerThread>("MixerThread", this, true);
            if (m_Resampler.isPrepared())
                m_Resampler.restart();
            m_MixerThread->startThread();
        }
    } else {
        // No material lies in the range (an empty session, or a range after
        // its end): nothing is read or mixed, the file is silence.
        thread->setNoMaterial();
    }
    // Held in a local until now, because clearEngine above discards whatever m_RenderThread holds.
    m_RenderThread = std::move(thread);
    m_RenderThread->startThread();
    return true;
}

// Ends the render and its configuration. Without cancel it waits, with no time limit, until the
// render is done. With restore false the caller is about to clear or rebuild the engine itself.
void CMixer::endRender(bool cancel, bool restore)
{
    if (m_RenderThread != nullptr) {
        if (cancel)
            m_RenderThread->cancel();
        m_RenderThread->waitForThreadToExit(-1);
    }
    if (!m_RenderConfiguration)
        return;
    // Cleared before the rebuild, which comes back here through closeSession and clearEngine and
    // has to find nothing left to end.
    m_RenderConfiguration = false;
    stopThreads();
    m_ReadThread.reset();
    m_MixerThread.reset();
    m_StartPosition.store(m_StartBeforeRender);
    if (restore)
        rebuild(m_StartBeforeRender);
}

// The render thread does not restore playback when it finishes; that happens when the mixer is
// next asked, through setPlayState or isRendering, on the asking thread.
void CMixer::collectFinishedRender()
{
    if (m_RenderConfiguration && m_RenderThread != nullptr && !m_RenderThread->isThreadRunning())
        endRender(false, true);
}

float CMixer::renderProgress() const
{
    return m_RenderThread != nullptr ? m_RenderThread->progress() : 0.0f;
}

// When there is no render, ok and error are left untouched and only the message says so.
float CMixer::renderProgress(juce::String& message, bool& ok, int& error) const
{
    if (m_RenderThread == nullptr) {
        message = "Not rendering.";
        return 0.0f;
    }
    message = m_RenderThread->message();
    ok = m_RenderThread->result(error);
    return m_RenderThread->progress();
}

bool CMixer::isRendering()
{
    collectFinishedRender();
    return m_RenderThread != nullptr && m_RenderThread->isThreadRunning();
}

void CMixer::cancelRender()
{
    if (m_RenderThread != nullptr)
        endRender(true, true);
}

// Blocks until a running render is done and restores playback before it returns. False with error
// untouched when no render is kept; setting other sessions discards the last one, so the result
// has to be asked for before that.
bool CMixer::renderResult(int& error)
{
    if (m_RenderThread == nullptr)
        return false;
    if (m_RenderConfiguration)
        endRender(false, true); // waits for the render to finish
    return m_RenderThread->result(error);
}

juce::StringArray CMixer::renderedFiles() const
{
    return m_RenderThread != nullptr ? m_RenderThread->destinations() : juce::StringArray();
}

// The configured folder, made if it is missing. An empty or relative path, or one that cannot be
// created, gives the system's temporary folder.
juce::File CMixer::temporaryFolder() const
{
    juce::File folder(m_TempDirectory);
    if (m_TempDirectory.isEmpty() || !juce::File::isAbsolutePath(m_TempDirectory) || !folder.createDirectory())
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    return folder;
}

// Puts the sound of a video on a track of its own in the first session, by way of a temporary WAV
// file at the session rate. An earlier soundtrack is replaced. Without sessions there is nothing
// to do, which counts as success.
bool CMixer::addVideoSoundtrack(std::wstring videoPath, int* error)
{
    int ignored = 0;
    int& code = error != nullptr ? *error : ignored;
    deleteVideoSoundtrack();
    if (m_Sessions.empty())
        return true;
    auto* session = m_Sessions.front();
    const auto file = temporaryFolder().getChildFile(juce::Uuid().toString() + ".wav");
    // Read before the stop, which would move it, so the transport goes back to where the play
    // began and not to where it was interrupted.
    const auto start = getStartPosition();
    if (getPlayState() != kStop)
        setPlayState(kStop, false, false);
    clearEngine(true); // the tracks change under the threads' feet otherwise
    bool ok = false;
    {
        const juce::ScopedLock lock(session->sessionMutex());
        ok = CVideoAudioExtraction::extractAudioFromVideoFile(
            videoPath, std::wstring(file.getFullPathName().toWideCharPointer()), session->sampleRate(), code);
        if (ok) {
            auto* track = session->createTrack(const_cast<char*>(kVideoSoundtrackName));
            track->setName(kVideoSoundtrackName);
            auto region = std::make_unique<CAudioRegion>(session);
            ok =
                region->setSampleRate(session->sampleRate(), code) && region->setFilepath(file.getFullPathName(), code);
            // On success the track takes the region over through release; on failure the
            // unique_ptr still owns it and frees it, and the track just made is removed again.
            if (ok) {
                region->setBlockSize(session->blockSize());
                track->regions().add(region.release());
                track->setNumChannels();
            } else {
                session->deleteTrack(const_cast<char*>(kVideoSoundtrackName));
            }
        }
    }
    if (!ok)
        file.deleteFile();
    // Needed on failure as well, since clearEngine has already taken the threads away.
    rebuild(start);
    return ok;
}

bool CMixer::hasVideoSoundtrack()
{
    for (auto* session : m_Sessions) {
        const juce::ScopedLock lock(session->sessionMutex());
        for (auto* track : session->tracks())
            if (track->name() == kVideoSoundtrackName)
                return true;
    }
    return false;
}

// Removes the soundtrack track and deletes the files it played. The threads have to be stopped.
// Returns whether there were files to delete, so a soundtrack track without regions gives false.
bool CMixer::removeVideoSoundtrack(CAudioSession& session)
{
    juce::StringArray paths;
    {
        const juce::ScopedLock lock(session.sessionMutex());
        auto& tracks = session.tracks();
        for (int i = 0; i < tracks.size(); ++i)
            if (tracks[i]->name() == kVideoSoundtrackName) {
                // The paths are collected first because the regions go with the track, and the
                // files are deleted after it, when no region refers to them and the mutex is free.
                for (const auto* region : tracks[i]->regions())
                    paths.add(region->filepath());
                tracks.remove(i, true);
                break;
            }
    }
    for (const auto& path : paths)
        juce::File(path).deleteFile();
    return !paths.isEmpty();
}

// Returns early when there is no soundtrack, since stopping playback and rebuilding the engine
// would be a needless interruption.
void CMixer::deleteVideoSoundtrack()
{
    if (!hasVideoSoundtrack())
        return;
    const auto start = getStartPosition();
    if (getPlayState() != kStop)
        setPlayState(kStop, false, false);
    clearEngine(true);
    for (auto* session : m_Sessions)
        removeVideoSoundtrack(*session);
    rebuild(start);
}

// Sets the volume in both the video player and the soundtrack track. A value outside 0 to 2
// becomes 1, unlike in setMasterVolume, which keeps the previous one.
void CMixer::setVideoSoundtrackVolume(float volume)
{
    const float gain = volume >= 0.0f && volume <= 2.0f ? volume : 1.0f;
    if (m_VideoPlayer != nullptr)
        m_VideoPlayer->setVolume(gain);
    for (auto* session : m_Sessions) {
        const juce::ScopedLock lock(session->sessionMutex());
        for (auto* track : session->tracks())
            if (track->name() == kVideoSoundtrackName) {
                // The volume is a fade curve of two equal points: 0.5 on a track of 441000 samples
                // gives 0.5 at 0 and at 441000, a flat line. Fades set on this track before are
                // lost.
                track->destroyFadeCurve();
                track->fadeCurve().add(new CVolumePoint(0, gain));
                track->fadeCurve().add(new CVolumePoint(track->numSamples(), gain));
            }
    }
}

void CMixer::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == m_Callback.get()) {
        // Change messages arrive later than they are sent, so playback may have been stopped in
        // the meantime.
        if (getPlayState() == kStop || !m_Callback->passedEnd())
            return;
        setPlayState(kStop, false, true);
        if (m_Loop.load()) {
            // The stop left the start where playback ended; without this a loop would play on from
            // the end.
            setStartPosition(0, true);
            setPlayState(kPlay, false, true);
        }
        return;
    }
    for (auto* session : m_Sessions)
        if (source == session) {
            reinit(true);
            // The loop must not go on: reinit has emptied and refilled m_Sessions, and its
            // iterators are no longer valid.
            return;
        }
}
