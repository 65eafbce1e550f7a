// Mixes the input rings (or, with the second reader design, the mixer audio
// buffers) to stereo with each track's solo and mute and the
// master volume, converts to the device rate when the rates differ, and fills
// the device rings one whole ring at a time. It waits on the mixer's wake-up
// signal (raised by the device callback when a ring is emptied, by the
// file-read thread when a ring is written, and by whoever stops it); it never
// spins. When the play position has passed the end it sends the mixer the
// callback's change message. During an offline render the render thread
// drains the device rings instead of the callback.
#pragma once

#include "CResampler.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>

class CMixer;

class CMixerThread : public juce::Thread, private CResampler::Source {
public:
    // render: the thread feeds an offline render instead of the device: it
    // raises the mixer's render signal after every device ring it fills and
    // leaves the device callback alone.
    CMixerThread(const juce::String& name, CMixer* mixer, bool render);
    ~CMixerThread() override;

    // Asks the thread to end and wakes it, without waiting.
    void signalStop();
    // Asks the thread to end, wakes it and waits for it.
    void stop();
    void run() override;

private:
    // Mixes up to frames session frames into m_Stereo from offset on; waits
    // for the read thread as needed. Fewer only at the end of the material or
    // when asked to exit.
    int mixInput(int offset, int frames);
    // Takes up to frames session frames of the next input (an input ring, or
    // a mixer audio buffer when the mixer reads through those) into m_Input.
    // 0 while none is ready; drained when the input ring or buffer is empty
    // now, end when it held the end of the material.
    int takeInput(int frames, bool& end, bool& drained);
    void fill(float* const* channels, int frames) override;
    void announceEndIfPassed();

    CMixer* m_Mixer;
    bool m_Render;
    bool m_FromBuffers;                // the mixer reads through its mixer audio buffers
    juce::AudioBuffer<float> m_Input;  // one input ring's worth, all channels
    juce::AudioBuffer<float> m_Stereo; // mixed frames at the session rate
    juce::AudioBuffer<float> m_Output; // one device ring's worth
    int m_InputIndex = 0;
    int m_BufferOffset = 0; // frames of the current mixer audio buffer already taken
    bool m_InputEnded = false;
    std::uint64_t m_FramesMixed = 0;
    bool m_Announced = false;
};
