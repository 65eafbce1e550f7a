// One block of session audio on its way from the second reader design
// (CSessionFileReadThread2) to the mixer thread: an audio buffer of all the
// sessions' channels with the flags of its hand-over.
//
//   writeReady  the reader may fill it (the mixer has consumed it, or it was
//               emptied by a seek);
//   readReady   the reader has filled it and the mixer may consume it;
//   eos         the block holds the end of the material.
//
// validFrames tells how many frames at the start of the block hold audio (the
// last block of the material is shorter than the buffer; the rest is silence).
//
// One thread writes a buffer while writeReady is set, the other reads it while
// readReady is set: the writer sets validFrames and eos first and readReady
// last (release), the reader tests readReady first (acquire). Sizing and
// clearing happen while neither thread runs.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class CMixerAudioBuffer : public juce::AudioBuffer<float> {
public:
    CMixerAudioBuffer() = default;
    CMixerAudioBuffer(int channels, int frames);
    // Copies the samples and the flags.
    CMixerAudioBuffer(const CMixerAudioBuffer& other);
    CMixerAudioBuffer& operator=(const CMixerAudioBuffer& other);
    virtual ~CMixerAudioBuffer() = default;

    bool writeReady() const { return m_WriteReady.load(std::memory_order_acquire); }
    void setWriteReady(bool flag) { m_WriteReady.store(flag, std::memory_order_release); }
    bool readReady() const { return m_ReadReady.load(std::memory_order_acquire); }
    void setReadReady(bool flag) { m_ReadReady.store(flag, std::memory_order_release); }
    bool eos() const { return m_Eos.load(std::memory_order_acquire); }
    void setEos(bool flag) { m_Eos.store(flag, std::memory_order_release); }
    int validFrames() const { return m_ValidFrames.load(std::memory_order_acquire); }
    void setValidFrames(int frames) { m_ValidFrames.store(frames, std::memory_order_release); }

    // Silence in every sample (unless already silent), nothing to read, ready
    // to be written: the state after a seek.
    void resetForWriting();

private:
    std::atomic<bool> m_WriteReady{false};
    std::atomic<bool> m_ReadReady{false};
    std::atomic<bool> m_Eos{false};
    std::atomic<int> m_ValidFrames{0};
};
