// SSoundDataLoaderJuce: the sound-data loader every flow of the system uses.
// It reads through the sound engine's own region reader, on a private session
// and region that no mixer plays, so it reads every format the engine plays
// (library ".kds" files included) and delivers mono files on both channels.
//
// A sample rate of 0 at construction delivers the file's own rate; another
// rate delivers audio resampled by the region (one of the engine's session
// rates; a file at its own rate is always readable).
//
// The loader owns its session and region and deletes the region first. One
// thread (the task's).
#pragma once

#include "SSoundDataLoader.h"

#include <memory>

class CAudioRegion;
class CAudioSession;

class SSoundDataLoaderJuce : public SSoundDataLoader {
public:
    SSoundDataLoaderJuce() = default;
    SSoundDataLoaderJuce(const SFileSpec& file, unsigned long sampleRate);
    ~SSoundDataLoaderJuce() override;

    // Sets the file, then opens it.
    bool LoadSource(const SFileSpec& file);
    void ReleaseSource() {}
    // The file's own rate; 0 before the source is open.
    int32_t GetFileSampleRate() const { return m_FileSampleRate; }

protected:
    bool LoadSource() override;
    STime LoadSegmentData(SSoundPackageFloat& package, const SRangeTime& range) override;
    bool SegmentFrames(const SRangeTime& range, int64_t& first, uint32_t& count) const override;
    uint32_t ReadFramesData(int64_t first, uint32_t count, float* left, float* right) override;

private:
    void DeleteRegion();
    bool FramesOf(const SRangeTime& range, int64_t& first, uint32_t& count) const;

    std::unique_ptr<CAudioSession> m_pSession;
    std::unique_ptr<CAudioRegion> m_pRegion;
    int32_t m_FileSampleRate = 0;
};
