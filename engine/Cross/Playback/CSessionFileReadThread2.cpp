#include "CSessionFileReadThread2.h"

#include "CAudioSession.h"

#include <algorithm>

CSessionFileReadThread2::CSessionFileReadThread2(const juce::String& name, std::vector<CAudioSession*>& sessions,
                                                 juce::WaitableEvent& event, CAudioSignal& dataReady,
                                                 CMixerAudioBuffer* buffers)
    : juce::Thread(name), m_Sessions(sessions), m_Event(event), m_DataReady(dataReady), m_Buffers(buffers)
{
}

CSessionFileReadThread2::~CSessionFileReadThread2()
{
    stop();
    DestroyBuffers();
}

bool CSessionFileReadThread2::AllocateBuffers(int channels, int frames)
{
    m_Channels = std::max(channels, 0);
    m_BlockFrames = std::max(frames, 0);
    for (int i = 0; i < kNumBuffers; ++i) {
        m_Channels = std::min(m_Channels, m_Buffers[i].getNumChannels());
        m_BlockFrames = std::min<std::int64_t>(m_BlockFrames, m_Buffers[i].getNumSamples());
    }
    m_Pointers.assign(size_t(std::max(m_Channels, 1)), nullptr);
    m_Position = 0;
    for (auto* session : m_Sessions)
        session->setBlockSize(unsigned(m_BlockFrames));
    return true;
}

bool CSessionFileReadThread2::DestroyBuffers()
{
    m_Position = 0;
    return true;
}

void CSessionFileReadThread2::stop()
{
    signalThreadShouldExit();
    m_Event.signal();
    stopThread(-1);
}

void CSessionFileReadThread2::setCurrentSamplePosition(std::uint64_t p, bool force)
{
    if (p == m_Position && p == m_LastSeek && !force)
        return;
    stop();
    m_Position = m_LastSeek = p;
    for (int i = 0; i < kNumBuffers; ++i)
        m_Buffers[i].resetForWriting();
    // Converted regions restart here, on this thread, so that the reads of
    // the worker allocate nothing.
    for (auto* session : m_Sessions) {
        const juce::ScopedLock lock(session->sessionMutex());
        session->resetPlayback(p);
    }
    m_Event.reset();
    startThread();
}

void CSessionFileReadThread2::run()
{
    juce::ScopedNoDenormals noDenormals;
    std::uint64_t total = 0;
    // The length walks the tracks' regions, which the message thread may
    // make again (an element changed while playing): under the session's lock.
    for (auto* session : m_Sessions) {
        const juce::ScopedLock lock(session->sessionMutex());
        total = std::max(total, session->numSamples());
    }

    int index = 0;
    while (!threadShouldExit() && m_Position < total && m_BlockFrames > 0) {
        CMixerAudioBuffer& buffer = m_Buffers[index];
        if (!buffer.writeReady()) {
            m_Event.wait(-1);
            continue;
        }
        // As in the ring design, a block covers the material up to its end:
        // stretches that no track fills are silence, never missing.
        const auto frames = std::min<std::uint64_t>(std::uint64_t(m_BlockFrames), total - m_Position);
        buffer.clear();
        int channel = 0;
        for (auto* session : m_Sessions) {
            // The width is read under the same lock as the samples: a track
            // refilled with a wider file between the two would be read into
            // more channels than the block was set up for.
            const juce::ScopedLock lock(session->sessionMutex());
            const int sessionChannels = int(session->numChannels());
            // A session wider than the block (a track widened while it
            // plays) stays silent until the mixer makes the buffers again.
            if (channel + sessionChannels <= m_Channels) {
                for (int c = 0; c < sessionChannels; ++c)
                    m_Pointers[size_t(c)] = buffer.getWritePointer(channel + c);
                int error = 0;
                std::uint64_t advance = 0;
                session->readSamples(m_Position, m_Pointers.data(), (unsigned long)frames, advance, error, false);
            }
            channel += sessionChannels;
        }
        m_Position += frames;
        buffer.setValidFrames(int(frames));
        buffer.setEos(m_Position >= total);
        buffer.setWriteReady(false);
        buffer.setReadReady(true); // publishes the block
        m_DataReady.signal();
        index = (index + 1) % kNumBuffers;
    }
    m_LastSeek = kNoSeek;
}
