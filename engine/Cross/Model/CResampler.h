// A multi-channel stream through libresample: the owner supplies input frames
// on demand, and output frames are pulled at the other rate.
//
// Input is consumed exactly as far as libresample reports it consumed: frames
// it did not take stay in the input block and are offered again, so nothing
// is dropped or repeated between converter steps. Output that a step makes
// beyond what the caller asked for waits for the next pull.
//
// prepare() allocates everything; pull() allocates nothing. restart() drops
// the stream state; libresample can only do that by reopening its handles,
// which allocates, so a restart belongs to a seek, not to steady reading.
// Handles are copies of one fresh handle per conversion factor, kept for the
// process (libresample designs its filter on every open), so that building
// many regions does not design the same filter again; handles that converted
// nothing are given back when a converter closes and taken by the next one
// of that factor (a few hundred kept per factor), so that rebuilding a
// session's regions does not copy the filter again either. One thread at a time
// per converter; the shared handles are guarded.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

class CResampler {
public:
    // Fills `frames` frames of each of the converter's channels.
    class Source {
    public:
        virtual ~Source() = default;
        virtual void fill(float* const* channels, int frames) = 0;
    };

    CResampler() = default;
    ~CResampler();
    CResampler(const CResampler&) = delete;
    CResampler& operator=(const CResampler&) = delete;

    // factor = output rate / input rate; inputBlock = input frames fetched
    // from the source at a time. False when libresample refuses the factor.
    bool prepare(int numChannels, double factor, int inputBlock);
    bool isPrepared() const { return !m_Handles.empty(); }
    bool matches(int numChannels, double factor, int inputBlock) const;
    int numChannels() const { return int(m_Handles.size()); }

    // Starts a new stream (after a seek): pending input and output are dropped.
    void restart();

    // Writes `frames` output frames into numDest buffers; destination channel
    // d receives converter channel min(d, numChannels - 1). Returns the frames
    // written, which is `frames` unless libresample stops making progress.
    int pull(float* const* dest, int numDest, int frames, Source& source);

private:
    void closeHandles();
    bool openHandles();
    bool convertStep(Source& source);

    std::vector<void*> m_Handles;
    double m_Factor = 1.0;
    bool m_Fresh = true; // handles have not converted anything since they were opened
    juce::AudioBuffer<float> m_Input;
    int m_InputFill = 0;
    int m_InputUsed = 0;
    juce::AudioBuffer<float> m_Output;
    int m_OutputStart = 0;
    int m_OutputEnd = 0;
};
