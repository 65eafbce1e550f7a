// The second reader design: reads the sessions block by block, at the session
// rate, into the mixer's four mixer audio buffers instead of its input rings.
// A buffer is filled only while its writeReady flag is set; once filled it
// carries readReady, the number of frames that hold audio and the end flag,
// and the mixer thread (woken through dataReady) consumes it and hands it back
// (writeReady again, which wakes this thread through event). A block holds
// the sessions' channels side by side, every track mixed into its session's
// channels (never separate tracks).
//
// The mixer creates it in place of CSessionFileReadThread when asked to play
// through the mixer audio buffers (CMixer::useMixerAudioBuffers). Control
// calls come from the message thread; run() is the thread. The reads hold
// each session's lock, as the first design's do.
#pragma once

#include "CAudioSignal.h"
#include "CMixerAudioBuffer.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class CAudioSession;

class CSessionFileReadThread2 : public juce::Thread {
public:
    static constexpr std::uint64_t kNoSeek = ~std::uint64_t(0);
    static constexpr int kNumBuffers = 4;

    // buffers points at the mixer's four mixer audio buffers, sized by the
    // mixer to the sessions' channels and the block frames.
    CSessionFileReadThread2(const juce::String& name, std::vector<CAudioSession*>& sessions, juce::WaitableEvent& event,
                            CAudioSignal& dataReady, CMixerAudioBuffer* buffers);
    ~CSessionFileReadThread2() override;

    // Records the channels and the block frames (at most the buffers' own
    // size) and gives every session that block size.
    bool AllocateBuffers(int channels, int frames);
    bool DestroyBuffers();
    // Restarts reading at p with every buffer emptied; an unchanged position
    // is kept unless force is set. The thread is stopped before the buffers
    // are touched, so no block of the old position lands after the seek.
    void setCurrentSamplePosition(std::uint64_t p, bool force);
    // Asks the thread to end and waits for it.
    void stop();

    void run() override;

private:
    std::vector<CAudioSession*>& m_Sessions;
    juce::WaitableEvent& m_Event;
    CAudioSignal& m_DataReady;
    CMixerAudioBuffer* m_Buffers;
    std::vector<float*> m_Pointers;
    int m_Channels = 0;
    std::int64_t m_BlockFrames = 0;
    std::uint64_t m_Position = 0;
    std::uint64_t m_LastSeek = kNoSeek;
};
