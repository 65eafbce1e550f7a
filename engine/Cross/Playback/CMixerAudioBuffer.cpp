/*
 * Gives copies and seeks a block's full hand-over state, since the atomic members can't be copied
 * by default.
 */
#include "CMixerAudioBuffer.h"

CMixerAudioBuffer::CMixerAudioBuffer(int channels, int frames) : juce::AudioBuffer<float>(channels, frames)
{
    clear();
}

CMixerAudioBuffer::CMixerAudioBuffer(const CMixerAudioBuffer& other) : juce::AudioBuffer<float>(other)
{
    setWriteReady(other.writeReady());
    setReadReady(other.readReady());
    setEos(other.eos());
    setValidFrames(other.validFrames());
}

CMixerAudioBuffer& CMixerAudioBuffer::operator=(const CMixerAudioBuffer& other)
{
    if (this != &other) {
        juce::AudioBuffer<float>::operator=(other);
        setWriteReady(other.writeReady());
        setReadReady(other.readReady());
        setEos(other.eos());
        setValidFrames(other.validFrames());
    }
    return *this;
}

void CMixerAudioBuffer::resetForWriting()
{
    // JUCE drops this mark once a write pointer is taken, so an untouched block skips the
    // clearing.
    if (!hasBeenCleared())
        clear();
    setReadReady(false);
    setEos(false);
    setValidFrames(0);
    // Raised last, so a thread that sees it also sees the zeroed fields.
    setWriteReady(true);
}
