/*
 * Pulls session audio through a chain of calls that starts in run. For each empty device ring, run
 * asks mixInput for a ring of stereo frames, either directly or through the resampler, which calls
 * back into fill. mixInput gathers them piece by piece from takeInput, which hides whether the
 * source is a ring or a mixer audio buffer. m_InputEnded and m_FramesMixed travel back up to run,
 * which uses them to cut the last device ring to length.
 */
#include "CMixerThread.h"

#include "CSoundEngineUtil.h"

#include "CAudioSession.h"
#include "CMixer.h"

#include <algorithm>
#include <cmath>

CMixerThread::CMixerThread(const juce::String& name, CMixer* mixer, bool render)
    : juce::Thread(name), m_Mixer(mixer), m_Render(render), m_FromBuffers(!render && mixer->m_ReadThread2 != nullptr)
{
    const int channels = std::max(mixer->m_TotalChannels, 1);
    // The mixer's rings and buffers must have their sizes before this point, because m_Input has
    // to hold the largest piece takeInput can deliver.
    const int inputFrames = std::max({1, int(mixer->m_InputRings[0] ? mixer->m_InputRings[0]->capacity() : 1),
                                      mixer->m_MixerBuffers[0].getNumSamples()});
    const int deviceFrames = std::max(mixer->m_DeviceRingFrames, 1);
    m_Input.setSize(channels, inputFrames);
    m_Stereo.setSize(2, std::max(inputFrames, deviceFrames));
    m_Output.setSize(2, deviceFrames);
}

CMixerThread::~CMixerThread()
{
    // The thread works on this object's buffers, so it has to end before they are destroyed.
    stop();
}

void CMixerThread::signalStop()
{
    // The request comes before the wake-up; the other way round the thread could wake, find no
    // request and go back to waiting.
    signalThreadShouldExit();
    m_Mixer->m_DeviceEvent.signal();
}

void CMixerThread::stop()
{
    signalStop();
    CSoundEngineUtil::stopSignalledThread(*this);
}

void CMixerThread::announceEndIfPassed()
{
    // m_Announced keeps this to one message per run, however often the waiting loops call it.
    if (!m_Render && !m_Announced && m_Mixer->m_Callback != nullptr && m_Mixer->m_Callback->passedEnd()) {
        m_Announced = true;
        m_Mixer->m_Callback->sendChangeMessage();
    }
}

int CMixerThread::takeInput(int frames, bool& end, bool& drained)
{
    CMixer& mixer = *m_Mixer;
    if (m_FromBuffers) {
        CMixerAudioBuffer& buffer = mixer.m_MixerBuffers[size_t(m_InputIndex)];
        if (!buffer.readReady())
            return 0;
        const int valid = buffer.validFrames();
        end = buffer.eos();
        // A block may be taken in several pieces: with 500 valid frames, 300 already taken and 512
        // wanted, n is 200 and the block is drained.
        const int n = std::min(valid - m_BufferOffset, frames);
        const int channels = std::min(buffer.getNumChannels(), m_Input.getNumChannels());
        for (int c = 0; c < channels; ++c)
            std::copy_n(buffer.getReadPointer(c, m_BufferOffset), n, m_Input.getWritePointer(c));
        m_BufferOffset += n;
        drained = m_BufferOffset >= valid;
        if (drained) {
            m_BufferOffset = 0;
            // Dropped before writeReady is raised: the reader may refill the block at once, and a
            // later store here would wipe out its new readReady.
            buffer.setReadReady(false);
            buffer.setWriteReady(true); // hands the buffer back to the reader
        }
        return n;
    }
    RingBuffer<float>& ring = *mixer.m_InputRings[size_t(m_InputIndex)];
    const int ready = int(ring.getNumReady());
    if (ready == 0)
        return 0;
    // The read thread refills a ring as soon as it is empty, so whether
    // this read drains the ring, and its end flag, are known only now.
    end = ring.endOfData();
    const int n = std::min(ready, frames);
    ring.read(m_Input.getArrayOfWritePointers(), std::uint32_t(n));
    // Compared with the count from before the read, since the read thread may have refilled the
    // ring by now.
    drained = n == ready;
    return n;
}

int CMixerThread::mixInput(int offset, int frames)
{
    CMixer& mixer = *m_Mixer;
    int done = 0;
    while (done < frames && !threadShouldExit()) {
        bool end = false, drained = false;
        const int n = takeInput(frames - done, end, drained);
        if (n == 0) {
            // Nothing ready means the end only after an input with the end flag was drained;
            // otherwise the read thread is just late.
            if (m_InputEnded)
                break;
            announceEndIfPassed();
            // Device and input wake-ups share this event, so the loop tests its input again after
            // every wake-up.
            mixer.m_DeviceEvent.wait();
            continue;
        }

        // Solo, mute and volume are read afresh for each piece, so a change is heard from the next
        // piece on. One soloed track silences all tracks that aren't soloed.
        bool solo = false;
        for (const auto& [track, channels] : mixer.m_ChannelTracks)
            solo = solo || (track != nullptr && track->solo());
        const double master = mixer.m_MasterVolume.load(std::memory_order_relaxed);
        float* left = m_Stereo.getWritePointer(0, offset + done);
        float* right = m_Stereo.getWritePointer(1, offset + done);
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
        int c = 0;
        for (const auto& [track, channels] : mixer.m_ChannelTracks) {
            // Solo wins over mute: a track with both set still plays.
            const bool plays = track->solo() || (!track->mute() && !solo);
            if (plays && channels == 2) {
                const float* a = m_Input.getReadPointer(c);
                const float* b = m_Input.getReadPointer(c + 1);
                for (int i = 0; i < n; ++i) {
                    left[i] = float(double(left[i]) + double(a[i]));
                    right[i] = float(double(right[i]) + double(b[i]));
                }
            } else if (plays && channels == 1) {
                // A mono track goes half to each side, so a sample of 0.8 adds 0.4 left and 0.4
                // right.
                const float* a = m_Input.getReadPointer(c);
                for (int i = 0; i < n; ++i) {
                    left[i] = float(double(left[i]) + double(a[i]) * 0.5);
                    right[i] = float(double(right[i]) + double(a[i]) * 0.5);
                }
            }
            // Advances for silent tracks too, as their channels still take up space in m_Input.
            c += channels;
        }
        if (master != 1.0)
            for (int i = 0; i < n; ++i) {
                left[i] = float(double(left[i]) * master);
                right[i] = float(double(right[i]) * master);
            }
        done += n;
        if (drained) {
            // The end flag counts only once its input is used up; until then frames of the
            // material remain to be mixed.
            m_InputEnded = end;
            m_InputIndex = (m_InputIndex + 1) % CMixer::kNumRings;
            mixer.m_ReadEvent.signal();
        }
    }
    // Counted at the session rate; run derives the material's length in device frames from it.
    m_FramesMixed += std::uint64_t(done);
    return done;
}

void CMixerThread::fill(float* const* channels, int frames)
{
    // The converter's source: mixed frames, silence after the end.
    const int got = mixInput(0, frames);
    for (int c = 0; c < 2; ++c) {
        std::copy(m_Stereo.getReadPointer(c), m_Stereo.getReadPointer(c) + got, channels[c]);
        // The converter gets its full count even past the end, so it can push out its last frames;
        // run cuts off the surplus.
        std::fill(channels[c] + got, channels[c] + frames, 0.0f);
    }
}

void CMixerThread::run()
{
    juce::ScopedNoDenormals noDenormals;
    CMixer& mixer = *m_Mixer;
    if (!m_Render && mixer.getStartPosition() >= mixer.getEndPosition())
        return;
    const int deviceRate = mixer.m_DeviceRate.load();
    const double sessionRate = mixer.m_SessionRate.load();
    // Both rates are read once per run. A device rate of 0 means no conversion.
    const bool converting = deviceRate > 0 && double(deviceRate) != sessionRate;
    const double ratio = converting ? double(deviceRate) / sessionRate : 1.0;
    const int ringFrames = mixer.m_DeviceRingFrames;
    std::int64_t deviceFramesWritten = 0;
    bool materialDone = false;
    int writeIndex = 0;
    m_InputIndex = 0;
    m_BufferOffset = 0;
    m_InputEnded = false;
    m_FramesMixed = 0;
    m_Announced = false;

    while (!threadShouldExit()) {
        announceEndIfPassed();
        RingBuffer<float>& ring = *mixer.m_DeviceRings[size_t(writeIndex)];
        // A ring is written only when wholly empty. After the last one the thread stays in this
        // loop, so it can still announce the end once playback passes it.
        if (materialDone || ring.getNumReady() != 0) {
            mixer.m_DeviceEvent.wait();
            continue;
        }
        int got = 0;
        if (!converting) {
            got = mixInput(0, ringFrames);
            for (int c = 0; c < 2; ++c)
                std::copy(m_Stereo.getReadPointer(c), m_Stereo.getReadPointer(c) + got, m_Output.getWritePointer(c));
        } else {
            got = mixer.m_Resampler.pull(m_Output.getArrayOfWritePointers(), 2, ringFrames, *this);
        }
        // An exit request can cut mixInput short, so such a partial ring is dropped.
        if (threadShouldExit())
            break;
        if (m_InputEnded) {
            // The device frames of the whole material; the converter's tail
            // beyond them is silence.
            const auto total = std::int64_t(std::llround(double(m_FramesMixed) * ratio));
            // For example, 44100 session frames at 44100 Hz make 48000 device frames at 48000 Hz;
            // with 45056 written, at most 2944 more go out. If the total exceeds what this ring
            // holds, the loop goes on to another.
            got = int(std::clamp<std::int64_t>(total - deviceFramesWritten, 0, got));
            if (deviceFramesWritten + got >= total) {
                ring.setEndOfData(true);
                materialDone = true;
            }
        }
        ring.write(m_Output.getArrayOfReadPointers(), std::uint32_t(got));
        // Marked filled last, when the samples and any end flag are already in place.
        ring.setFilled(true);
        if (m_Render)
            mixer.m_RenderEvent.signal();
        deviceFramesWritten += got;
        writeIndex = (writeIndex + 1) % CMixer::kNumRings;
    }
}
