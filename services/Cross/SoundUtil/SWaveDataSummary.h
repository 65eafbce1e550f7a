// SWaveDataSummary: the waveform summary of one sound file, condensed to what
// the timeline needs to draw it: for each short summary frame (1/441 s for a
// sound file) the largest and the smallest sample of each channel. While it
// reads the audio it can also find the loudest sample and its time, the upward
// zero crossings, the stretches of silence and (for the log only) the tempo;
// the summaries of sound files keep those detections off.
//
// Loading walks the file through a sound-data loader in segments of the
// loader's package size (10 s); the frames are reserved for the whole range
// first. Each segment is cut into equal summary frames. A loader that knows a
// segment's frames before reading it is read in pieces of whole summary
// frames (about kReadChunkFrames) that are scanned while they are still in
// the processor's cache; another (or a load with tempo detection) reads each
// segment whole into one reused package. Both give the same summary. A load ends in state 2 (loaded), 3
// (cancelled through CheckForUserCancelLoad or past its time limit of range
// length / 4 + 2 s), 4 (failed), or stays in 1 when the caller's keep-running
// flag stops it.
//
// The cache file (".ovw", little-endian, see SWaveDataSummaryFile.cpp) is
// outside input: its counts are checked against the file's size before any
// memory is taken for them, and a damaged file is refused with state 4.
//
// Averaging for display answers (0, 0) and false for a span that holds no
// summary frame, never a division by zero.
//
// Comparing the summaries of two audio files (static Compare, with four
// process-wide settings) writes what differs to the log; see
// SWaveDataSummaryCompare.cpp.
//
// Threads: the waveform loader fills a summary while the interface thread may
// read it; there is no lock. The interface draws only state 2, which the load
// sets after its last frame; the load state and the cancel flag are atomic.
// Times are seconds of the file.
#pragma once

#include "SFileSpec.h"
#include "SHugePageAllocator.h"
#include "SRangeTime.h"
#include "STime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class SSoundDataLoader;
class SSoundFile;
class SSoundPackageFloat;

namespace soundtouch {
class BPMDetect;
}

class SWaveDataSummary {
public:
    enum eLoadState : int32_t {
        kLoadNone = 0,
        kLoading = 1,     // under way, or abandoned through the keep-running flag
        kLoaded = 2,      // complete: may be drawn
        kLoadStopped = 3, // cancelled or timed out
        kLoadFailed = 4   // empty audio, no room for the frames, unreadable cache
    };
    // Which loader a comparison is asked to use; it reads through the JUCE loader whatever it is given.
    enum eLoaderType : int32_t { kLoaderJuce = 0, kLoaderFFmpeg = 1 };

    using Frame = std::pair<float, float>; // (maximum, minimum)
    using Frames = std::vector<Frame, SHugePageAllocator<Frame>>;
    using Silence = std::pair<double, double>; // (start, end), seconds

    static constexpr long kDefaultFramesPerSecond = 441;
    // About how many frames a load reads at a time from a loader that reads
    // in pieces.
    static constexpr uint32_t kReadChunkFrames = 16384;

    explicit SWaveDataSummary(long framesPerSecond = kDefaultFramesPerSecond);
    SWaveDataSummary(const SWaveDataSummary& other);
    SWaveDataSummary& operator=(const SWaveDataSummary& other);
    virtual ~SWaveDataSummary();

    // Empties the sequences and returns to state 0; keeps the frame size, the
    // channel mode and the detection switches.
    void Initialize();

    void SetSummaryFramesPerSecond(long framesPerSecond);
    void SetSummaryFrameSize(double seconds) { m_SummaryFrameSize = STime(seconds); }
    const STime& GetSummaryFrameSize() const { return m_SummaryFrameSize; }
    long GetNumSummaryFrames() const { return long(m_Left.size()); }
    bool IsRChannelDataLoaded() const { return !m_Right.empty(); }
    const Frames& GetLeftFrames() const { return m_Left; }
    const Frames& GetRightFrames() const { return m_Right; }

    void SetDisplayFrameLength(const STime& length) { m_DisplayFrameLength = length; }
    const STime& GetDisplayFrameLength() const { return m_DisplayFrameLength; }
    void SetFirstFrameOffset(const STime& offset);

    // Channel mode: bit 1 the left channel, bit 2 the right.
    void BuildWaveSummarySettings(long mode) { m_ChannelMode = int32_t(mode); }
    int32_t GetChannelMode() const { return m_ChannelMode; }
    void EnableWaveSummary(bool on) { m_ChannelMode = on ? 2 : 0; }
    void EnableZCrossDetect(bool on) { m_bZeroCrossOn = on; }
    void EnableSilenceDetect(bool on) { m_bSilenceOn = on; }
    void EnableBPMDetect(bool on) { m_bTempoOn = on; }
    bool IsSilencedDetect() const { return m_bSilenceOn; }

    void SetSilenceThreshold(float threshold) { m_SilenceThreshold = threshold; }
    float GetSilenceThreshold() const { return m_SilenceThreshold; }
    void SetSilenceDuration(const STime& duration) { m_MinimumSilence = duration; }
    const STime& GetSilenceDuration() const { return m_MinimumSilence; }
    std::vector<Silence>& GetSilenceStartTimes() { return m_Silences; }
    void ClearSilenceStarts() { m_Silences.clear(); }
    std::vector<double>& GetZCrossTimes() { return m_ZeroCrossings; }

    float GetLeftPeak() const { return m_LeftPeak; }
    float GetRightPeak() const { return m_RightPeak; }
    // The time of the larger of the two peaks (the right one on a tie).
    double GetPeakTime() const { return m_LeftPeak > m_RightPeak ? m_LeftPeakTime : m_RightPeakTime; }

    eLoadState GetLoadState() const { return m_LoadState.load(std::memory_order_acquire); }
    float GetLoadProgress() const { return m_LoadProgress.load(std::memory_order_relaxed); }
    void SetUserCancelLoad(bool cancel) { m_bUserCancel.store(cancel, std::memory_order_relaxed); }

    // Builds the summary of the range of the loader's file (an empty or
    // reversed range is the whole file); true when complete (state 2). Stops
    // with false, leaving state 1, as soon as keepRunning is false.
    bool LoadDataSummary(SSoundDataLoader* loader, const SRangeTime& range, const std::atomic<bool>& keepRunning);

    // The averaged (maximum, minimum) of one display frame (one pixel column
    // of the display frame length, counted from the file's start); channels
    // 1 left, 2 right, 3 both. (0, 0) and false when its span holds no frame.
    bool RetrieveDisplayFrame(long displayFrame, Frame& out, long channels) const;

    // Cache file: the whole summary; false on an invalid path or any failed
    // write or read (a read failure or a damaged file leaves state 4).
    bool SaveToFile(const SFileSpec& file) const;
    bool LoadFromFile(const SFileSpec& file);
    // The sound file's cache is its path with the extension "ovw". Loading
    // deletes a cache file it cannot read.
    bool SaveToFile(const SSoundFile& soundFile) const;
    bool LoadFromFile(const SSoundFile& soundFile);
    static bool DeleteCacheFile(const SSoundFile& soundFile);
    static bool DeleteCacheFile(const SFileSpec& file);
    static SFileSpec GetCacheFile(const SSoundFile& soundFile);

    // Comparison of two audio files (loaded at 882 frames per second, both
    // channels) or of two loaded summaries: true when problems were found or
    // a file did not load. Everything found goes to the log (type 6).
    static bool Compare(const SFileSpec& first, const SFileSpec& second, eLoaderType loaderType);
    static bool Compare(SWaveDataSummary& first, SWaveDataSummary& second);

    static double GetAmplitudeDifferenceWarning() { return s_dAmplitudeDifferenceWarning; }
    static void SetAmplitudeDifferenceWarning(double level) { s_dAmplitudeDifferenceWarning = level; }
    static STime GetAmplitudeDifferenceDuration() { return s_dAmplitudeDifferenceDuration; }
    static void SetAmplitudeDifferenceDuration(const STime& t) { s_dAmplitudeDifferenceDuration = t; }
    static STime GetVolumeDurationCheck() { return s_dVolumeChangeDuration; }
    static void SetVolumeDurationCheck(const STime& t) { s_dVolumeChangeDuration = t; }
    static unsigned long GetFileLengthDifferenceWarning() { return s_lFileLengthDifferenceWarning; }
    static void SetFileLengthDifferenceWarning(unsigned long samples)
    {
        s_lFileLengthDifferenceWarning = uint32_t(samples);
    }
    static void SetCompareValuesToDefault();

protected:
    // Called before each segment with the progress 0..1, and with -1 when a
    // load completes.
    virtual void NotifyLoadProgress(float /*progress*/) {}
    virtual bool CheckForUserCancelLoad() { return m_bUserCancel.load(std::memory_order_relaxed); }

    bool CalcDisplayAverage(long first, long last, Frame& out, long channels) const;

    // A finished run of louder (1) or quieter (-1) frames: reported when long
    // enough and not within the last second reported; true when reported.
    static bool CheckVolumeChangeDuration(long direction, const STime& start, const STime& end, STime& lastReported);
    static void ReportIncreasedVolume(const STime& start, const STime& end, STime& lastReported);
    static void ReportDecreasedVolume(const STime& start, const STime& end, STime& lastReported);

private:
    // Where the summary frames of one segment lie: frame k covers the
    // segment's samples [firsts[k], ends[k]) and starts starts[k] s into it.
    // Made for one segment length, frame count and rate, and kept while the
    // next segment has the same.
    struct FrameLayout {
        std::vector<uint32_t> firsts;
        std::vector<uint32_t> ends;
        std::vector<double> starts;
        bool follow = false; // each frame starts where the last ended, from 0 to the frame count
        double length = -1.0;
        uint32_t frameCount = 0;
        int32_t rate = 0;
        double frameSize = 0.0;
    };
    struct Segment {
        const FrameLayout& layout;
        STime start; // in the file
    };

    void CopyFrom(const SWaveDataSummary& other);
    void LayOutFrames(double segmentLength, uint32_t frameCount, int32_t rate, FrameLayout& layout) const;
    // Reads a segment's frames in pieces through the loader and scans them.
    void ReadInPieces(SSoundDataLoader& loader, int64_t firstSample, const Segment& segment, std::vector<float>& left,
                      std::vector<float>& right);
    // Scans frames [from, to) of the segment from the two channel buffers,
    // which hold the segment's samples from base on.
    void ScanFrames(const float* left, const float* right, uint32_t base, const Segment& segment, size_t from,
                    size_t to);
    void DetectSilence(const float* left, const float* right, uint32_t base, uint32_t first, uint32_t end,
                       const Segment& segment);
    // Closes an open silence at the end of a load.
    void IsSilence(const STime& fileLength);
    void SetLoadState(eLoadState state) { m_LoadState.store(state, std::memory_order_release); }

    static bool DifferenceEqual(const double& a, const double& b);
    static bool DifferenceGreater(const double& a, const double& b);
    static void ReportVolume(const char* direction, const STime& start, const STime& end, STime& lastReported);

    // A long file's frames fill megabytes: they take huge pages.
    Frames m_Left;
    Frames m_Right;
    std::vector<double> m_ZeroCrossings;
    std::unique_ptr<soundtouch::BPMDetect> m_pTempoDetector;
    float m_LeftPeak = 0.0f;
    double m_LeftPeakTime = 0.0;
    float m_RightPeak = 0.0f;
    double m_RightPeakTime = 0.0;
    STime m_SummaryFrameSize;
    STime m_DisplayFrameLength;
    STime m_FirstFrameOffset;
    bool m_bOffsetSet = false;
    STime m_SilenceStart = STime(-1.0);
    STime m_MinimumSilence = STime(0.05);
    float m_SilenceThreshold = 0.0005f;
    bool m_bInSilence = false;
    std::vector<Silence> m_Silences;
    int32_t m_ChannelMode = 3;
    bool m_bZeroCrossOn = false;
    bool m_bSilenceOn = false;
    bool m_bTempoOn = false;
    std::atomic<eLoadState> m_LoadState{kLoadNone};
    std::atomic<float> m_LoadProgress{0.0f};
    std::atomic<bool> m_bUserCancel{false};

    static double s_dAmplitudeDifferenceWarning;
    static STime s_dAmplitudeDifferenceDuration;
    static STime s_dVolumeChangeDuration;
    static uint32_t s_lFileLengthDifferenceWarning;
};
