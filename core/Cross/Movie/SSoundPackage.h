// A block of 16-bit PCM frames in memory with its own sound description (the
// package is its description): the movie engine fills it with the sound of a
// stretch of a movie; it offers frame access, levels, peaks, the best upward
// zero crossing, float export, fades, mixing and filling.
//
// Samples are interleaved by channel (frame i of a stereo package at samples 2i
// and 2i + 1), in the machine's byte order. Channel numbers: 0 left, 1 right,
// 2 the mean of both; a mono package answers every channel with its one sample.
// Times are converted to frames at the description's sample rate (44,100 Hz for
// a new package). A package made by the constructor owns its description and
// buffer; copies share both without owning them. One thread at a time.
#pragma once

#include "SHandleWrapper.h"
#include "SSoundDesc.h"
#include "STime.h"

#include <cstdint>

class SRangeTime;

class SSoundPackage : public SSoundDesc {
public:
    // Fade shapes: linear in and out, parabolic in and out.
    static constexpr uint32_t kFadeInLinear = MakeFourCharCode("FIL6");
    static constexpr uint32_t kFadeOutLinear = MakeFourCharCode("FOL6");
    static constexpr uint32_t kFadeInParabolic = MakeFourCharCode("FIP6");
    static constexpr uint32_t kFadeOutParabolic = MakeFourCharCode("FOP6");

    SSoundPackage();
    SSoundPackage(const SSoundPackage& other) = default;
    SSoundPackage& operator=(const SSoundPackage& other) = default;
    ~SSoundPackage() override;

    // The buffer's items-used count, never more frames than the buffer holds.
    long NumFrames() const;
    // Makes room for `frames` frames of the description's channel count (new
    // room is silent) and makes them the frames in use; false when the memory
    // cannot be had.
    bool SetNumFrames(long frames);
    SBufferShorts& GetBuffer() { return m_Buffer; }
    const SBufferShorts& GetBuffer() const { return m_Buffer; }

    // Frame access; a frame outside the package reads 0 and ignores writes.
    long GetFrame(long i, long channel) const;
    void SetFrame(long i, long channel, long value);
    void FillIt(short value);
    // Adds the other package's samples to ours with 16-bit wrap-around, over the
    // frames both hold; packages of different channel counts are left alone.
    void MixWith(const SSoundPackage& other);

    // Prepares a fade of `length` with one of the shapes above; FadeIt then
    // applies it to the frames from the first on, leaving alone the last n
    // frames, n being the frames of `t` (nothing when n is not below the
    // frame count), carrying the fade's progress across calls.
    void SetupFade(const STime& length, uint32_t shape);
    void FadeIt(const STime& t);

    // The mean absolute level of a channel over the range (all frames without
    // one), 1.0 being full scale.
    float GetAverage(long channel, const SRangeTime* range) const;
    // The largest and smallest sample of a channel (0 and 1 read left and
    // right; a mono package its one channel) over the range, both starting at 0.
    // Returns the frame, counted from the first one examined, of the last new
    // maximum or minimum (0 when none).
    long GetPeaks(long* max, long* min, long channel, const SRangeTime* range) const;
    long GetPeaks(float* max, float* min, long channel, const SRangeTime* range) const;
    // The frame where the channels cross upwards through zero most cleanly, for
    // a cut or a loop point; -1 when none does.
    long FindBestUpZero(const SRangeTime* range) const;
    // Copies the interleaved samples of `factor` times the range's length from
    // the range's start into `out` as unscaled floats; returns the count copied
    // (0 without a range or with an empty one).
    long GetFramesInFloat(float* out, long maxCount, const SRangeTime* range, int factor) const;

    int32_t GetFadeLevel() const { return m_FadeLevel; }
    int32_t GetFadeStep() const { return m_FadeStep; }
    uint32_t GetFadeShape() const { return m_FadeShape; }
    const STime& GetFadeLength() const { return m_FadeLength; }

private:
    long SamplesPerFrame() const;
    long TimeToFrames(const STime& t) const;
    // The frames [first, end) a range covers, limited to the package.
    void RangeToFrames(const SRangeTime* range, long& first, long& end) const;
    short Sample(long frame, long channel) const;

    SBufferShorts m_Buffer;
    int32_t m_FadeLevel = 0; // high 16 bits: the gain in 1/32768 steps
    int32_t m_FadeStep = 0;  // added to the level after each frame
    uint32_t m_FadeShape = 0;
    STime m_FadeLength;
};

// Raw sample bytes: every byte 0; the bytes of each 16-bit word swapped; every
// byte XORed with 0x80 (8-bit two's-complement samples to offset form and back).
void Silence_Buffer(void* buffer, long bytes);
void Byte_Swap_Buffer(void* buffer, long bytes);
void Twos2Raw_Buffer(void* buffer, long bytes);
