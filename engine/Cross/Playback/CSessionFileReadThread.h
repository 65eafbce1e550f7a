// Reads the sessions block by block, at the session rate, into the mixer's
// four input rings ahead of playback, and restarts at a new position on every
// seek. One block fills one input ring; the block that holds the end of the
// material carries the ring's end flag.
#pragma once

#include "CAudioSignal.h"
#include "RingBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class CAudioSession;

class CSessionFileReadThread : public juce::Thread {
public:
    static constexpr std::uint64_t kNoSeek = ~std::uint64_t(0);

    // dataReady is signalled after every ring written (it wakes the mixer
    // thread); event wakes this thread when the mixer has emptied a ring.
    CSessionFileReadThread(const juce::String& name, std::vector<CAudioSession*>& sessions, juce::WaitableEvent& event,
                           CAudioSignal& dataReady, RingBuffer<float>* const* rings, bool individualTracks);
    ~CSessionFileReadThread() override;

    bool AllocateBuffers(int channels, int frames);
    bool DestroyBuffers();
    // Restarts the thread at p (rings emptied); an unchanged position is kept
    // unless force is set. Returns whether the thread was restarted.
    bool setCurrentSamplePosition(std::uint64_t p, bool force);
    // Asks the thread to end and wakes it, without waiting.
    void signalStop();
    // Asks the thread to end and waits for it.
    void stop();

    void run() override;

private:
    std::vector<CAudioSession*>& m_Sessions;
    juce::WaitableEvent& m_Event;
    CAudioSignal& m_DataReady;
    RingBuffer<float>* const* m_Rings;
    bool m_IndividualTracks;
    juce::AudioBuffer<float> m_Block;
    std::vector<float*> m_Pointers;
    int m_Channels = 0;
    std::int64_t m_BlockFrames = 0;
    std::uint64_t m_Position = 0;
    std::uint64_t m_LastSeek = kNoSeek;
};
