// SSoundDataLoader: reads stretches of a sound file as two channels of 32-bit
// float samples, whatever the file's format, so that a task (a waveform
// summary, a stretch, a comparison) can walk a file segment by segment.
//
// The source opens lazily on the first GetLength or LoadSegment and is reused
// afterwards. A file that cannot be opened leaves the loader not loaded: its
// length is 0 and every segment reads 0 s, which callers take as the end of
// the audio. Times are seconds at the loader's sample rate.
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

    int32_t GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(int32_t rate) { m_SampleRate = rate; }
    const SFileSpec& GetFile() const { return m_File; }
    bool IsLoaded() const { return m_bLoaded; }

protected:
    virtual bool LoadSource() = 0;
    virtual STime LoadSegmentData(SSoundPackageFloat& package, const SRangeTime& range) = 0;
    void SetFile(const SFileSpec& file) { m_File = file; }
    // The sample at or nearest to the time, at the loader's rate (64-bit).
    int64_t NearestSample(const STime& t) const;

    SFileSpec m_File;
    STime m_Length;
    int32_t m_SampleRate = kDefaultSampleRate;
    bool m_bLoaded = false;
};
