#include "CSessionFileReadThread.h"

#include "CSoundEngineUtil.h"

#include "CAudioSession.h"

#include <algorithm>

CSessionFileReadThread::CSessionFileReadThread(const juce::String& name, std::vector<CAudioSession*>& sessions,
                                               juce::WaitableEvent& event, CAudioSignal& dataReady,
                                               RingBuffer<float>* const* rings, bool individualTracks)
    : juce::Thread(name), m_Sessions(sessions), m_Event(event), m_DataReady(dataReady), m_Rings(rings),
      m_IndividualTracks(individualTracks)
{
}

CSessionFileReadThread::~CSessionFileReadThread()
{
    stop();
    DestroyBuffers();
}

bool CSessionFileReadThread::AllocateBuffers(int channels, int frames)
{
    m_Channels = channels;
    m_BlockFrames = frames;
    m_Block.setSize(std::max(channels, 1), std::max(frames, 1));
    m_Pointers.assign(size_t(std::max(channels, 1)), nullptr);
    m_Position = 0;
    for (auto* session : m_Sessions)
        session->setBlockSize(unsigned(frames));
    return true;
}

bool CSessionFileReadThread::DestroyBuffers()
{
    m_Block.setSize(0, 0);
    m_Position = 0;
    return true;
}

void CSessionFileReadThread::signalStop()
{
    signalThreadShouldExit();
    m_Event.signal();
}

void CSessionFileReadThread::stop()
{
    signalStop();
    CSoundEngineUtil::stopSignalledThread(*this);
}

bool CSessionFileReadThread::setCurrentSamplePosition(std::uint64_t p, bool force)
{
    if (p == m_Position && p == m_LastSeek && !force)
        return false;
    stop();
    m_Position = m_LastSeek = p;
    for (int i = 0; i < 4; ++i)
        m_Rings[i]->clear();
    // Converted regions restart here, on this thread, so that the reads of
    // the worker allocate nothing.
    for (auto* session : m_Sessions) {
        const juce::ScopedLock lock(session->sessionMutex());
        session->resetPlayback(p);
    }
    m_Event.reset();
    startThread();
    return true;
}

void CSessionFileReadThread::run()
{
    juce::ScopedNoDenormals noDenormals;
    std::uint64_t total = 0;
    // The length walks the tracks' regions, which the message thread may
    // make again (an element changed while playing): under the session's lock.
    for (auto* session : m_Sessions) {
        const juce::ScopedLock lock(session->sessionMutex());
        total = std::max(total, session->numSamples());
    }

    int ringIndex = 0;
    while (!threadShouldExit() && m_Position < total) {
        RingBuffer<float>& ring = *m_Rings[ringIndex];
        if (ring.getNumReady() != 0) {
            m_Event.wait(-1);
            continue;
        }
        // A block covers the material up to its end whatever the tracks
        // report: stretches that no track fills (all muted sub-tracks of a
        // render of separate tracks, say) are silence, never missing.
        const auto frames = std::min<std::uint64_t>(std::uint64_t(m_BlockFrames), total - m_Position);
        m_Block.clear();
        int channel = 0;
        for (auto* session : m_Sessions) {
            const juce::ScopedLock lock(session->sessionMutex());
            const int sessionChannels =
                int(m_IndividualTracks ? session->numChannelsIndividualTracks() : session->numChannels());
            // A session that became wider than the block this thread was
            // made for (a track refilled with a wider file, or a track added,
            // while it plays) would write past the block: its part stays
            // silent until the mixer, told of the change, makes the thread's
            // buffers again for the new width.
            if (channel + sessionChannels <= m_Channels) {
                for (int c = 0; c < sessionChannels; ++c)
                    m_Pointers[size_t(c)] = m_Block.getWritePointer(channel + c);
                int error = 0;
                std::uint64_t advance = 0;
                session->readSamples(m_Position, m_Pointers.data(), (unsigned long)frames, advance, error,
                                     m_IndividualTracks);
            }
            channel += sessionChannels;
        }
        m_Position += frames;
        // The end flag is set before the write that publishes the frames.
        ring.setEndOfData(m_Position >= total);
        ring.write(m_Block.getArrayOfReadPointers(), std::uint32_t(frames));
        m_DataReady.signal();
        ringIndex = (ringIndex + 1) % 4;
    }
    m_LastSeek = kNoSeek;
}
