// CMFAudioEncoder: encodes a rendered WAV or AIFF soundtrack into AAC (or
// Windows Media Audio 2) with FFmpeg's own encoders, muxed by libavformat
// into the container the destination's name asks for (".mp4", ".m4a",
// ".mov"; ".wma" / ".asf" for WMA), so that the video muxer can put the
// sound into containers that take no PCM.
//
// The source is read in chunks of 100 ms (a tenth of its rate, in frames),
// both channels (a mono source on both), the chunk count rounded up so that
// the end is never lost (the last chunk is padded with silence). The first
// 30 ms fade in linearly from silence. Every sample goes through 16 bits
// (clamped to -1...1, scaled to 32 bits, upper 16 bits kept) before it is
// encoded, left then right. AAC is encoded at the source file's own rate,
// 192 kbit/s stereo; WMA at 48,000 Hz (the source converted), 96 kbit/s.
//
// The destination is written through SSafeFileWriter: it appears only when
// the whole encoding succeeded; a failure leaves nothing of it (an earlier
// file stays as it was) and writes "'<call>' failed with error code 0x%08lx"
// to the application log. One call at a time per object; the object holds
// nothing between calls but the stop flag.
//
// With a stop flag set, an encoding looks at it before every chunk and, once
// it is raised, gives up as a failure would (nothing of the destination
// stays), without writing to the log.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class CMFAudioEncoder {
public:
    // The flag stays the caller's; null: none.
    void SetStopFlag(const std::atomic<bool>* stop) { m_pStop = stop; }

    static constexpr int kAACBytesPerSecond = 24000;
    static constexpr int kWMABytesPerSecond = 12005;
    static constexpr int kWMASampleRate = 48000;
    static constexpr double kFadeInSeconds = 0.03;

    // sampleRate is what the caller expects the soundtrack to be; the
    // encoding takes the rate of the file itself, so it is not used.
    bool EncodeToAAC(juce::File source, juce::File destination, int sampleRate);
    bool EncodeToWMA(juce::File source, juce::File destination);

private:
    const std::atomic<bool>* m_pStop = nullptr;
};
