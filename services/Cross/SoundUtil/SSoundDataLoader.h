// SSoundDataLoader: reads stretches of a sound file as two channels of 32-bit
// float samples, whatever the file's format, so that a task (a waveform
// summary, a stretch, a comparison) can walk a file segment by segment.
//
// The source opens lazily on the first GetLength or LoadSegment and is reused
// afterwards. A file that cannot be opened leaves the loader not loaded: its
// length is 0 and every segment reads 0 s, which callers take as the end of
// the audio. Times are seconds at the loader's sample rate.
//
// A loader that reads any stretch of its file directly (without decoding from
// the start) also tells before reading which frames a segment holds, and reads
// stretches of frames into a caller's buffers, so that a task can walk a
// segment in pieces that stay in the processor's cache.
//
// A loader lives for one task on one thread; it has no locks.
#pragma once

#include "SFileSpec.h"
#include "SRangeTime.h"
#include "SSoundPackageFloat.h"
#include "STime.h"

#include <cstdint>

class SSoundDataLoader {
public:
    static constexpr int32_t kDefaultSampleRate = 44100;

    SSoundDataLoader() = default;
    virtual ~SSoundDataLoader() = default;
    SSoundDataLoader(const SSoundDataLoader&) = delete;
    SSoundDataLoader& operator=(const SSoundDataLoader&) = delete;

    // The segment length callers read: 10 s.
    virtual STime GetReadPackageSize() const { return STime(10.0); }
    // Opens the source when needed; 0 when it cannot be opened.
    virtual STime GetLength();
    // The file exists and is a file (logs which test failed).
    virtual bool IsFileUseable() const;

    // Reads the range into the package (its rate becomes the loader's); the
    // length of audio read, 0 at or beyond the end or without a source.
    STime LoadSegment(SSoundPackageFloat& package, const SRangeTime& range);

    // The frames LoadSegment reads for the range (its first sample and their
    // count, 0 at or beyond the end), when this loader knows them before
    // reading; false when only reading tells (or without a source).
    bool GetSegmentFrames(const SRangeTime& range, int64_t& first, uint32_t& count);
    // Reads count frames from sample first on into two channel buffers of at
    // least count floats; the frames read (0 without a source, and from a
    // loader for which GetSegmentFrames is false).
    uint32_t ReadFrames(int64_t first, uint32_t count, float* left, float* right);

    int32_t GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(int32_t rate) { m_SampleRate = rate; }
    const SFileSpec& GetFile() const { return m_File; }
    bool IsLoaded() const { return m_bLoaded; }

protected:
    virtual bool LoadSource() = 0;
    virtual STime LoadSegmentData(SSoundPackageFloat& package, const SRangeTime& range) = 0;
    // The two above, for a loader with an open source that reads directly.
    virtual bool SegmentFrames(const SRangeTime& /*range*/, int64_t& /*first*/, uint32_t& /*count*/) const
    {
        return false;
    }
    virtual uint32_t ReadFramesData(int64_t /*first*/, uint32_t /*count*/, float* /*left*/, float* /*right*/)
    {
        return 0;
    }
    void SetFile(const SFileSpec& file) { m_File = file; }
    // Opens the source when it is not open yet; false when it cannot be.
    bool HasSource();
    // The sample at or nearest to the time, at the loader's rate (64-bit).
    int64_t NearestSample(const STime& t) const;

    SFileSpec m_File;
    STime m_Length;
    int32_t m_SampleRate = kDefaultSampleRate;
    bool m_bLoaded = false;
};
