/*
 * Condenses audio into one (maximum, minimum) pair per summary frame and averages those pairs into
 * display columns. A load goes through the range segment by segment: LayOutFrames decides which
 * samples belong to which frame, the samples are read in pieces or as a whole package, and
 * ScanFrames appends the pairs. The running peaks and the open silence live in members and carry
 * over from one segment to the next, so segments have to be scanned in file order. The display
 * functions only read the finished pairs and turn a column number into a span of frame indexes.
 */
#include "SWaveDataSummary.h"

#include "SLog.h"
#include "SSegmentedRange.h"
#include "SSoundDataLoader.h"
#include "SSoundPackageFloat.h"
#include "SWaveFramePeaks.h"

#include <BPMDetect.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace {

// The whole-number part of a quotient, a value a hair below a whole number
// counting as that number (as STime's whole units do).
long WholePart(double value)
{
    // Written as a negation so that a NaN gives 0 as well.
    if (!(value > 0.0))
        return 0;
    // 2.99999999995 becomes 3, while 2.9 stays 2. The cap below keeps the result within a 32-bit
    // long.
    const double whole = std::floor(value + 1e-10);
    return whole > 2.0e9 ? 2000000000L : long(whole);
}

} // namespace

SWaveDataSummary::SWaveDataSummary(long framesPerSecond)
{
    Initialize();
    // Has to follow Initialize, which sets the display frame length to 0. Until a caller chooses
    // another length, one display frame is one summary frame.
    SetSummaryFramesPerSecond(framesPerSecond);
    m_DisplayFrameLength = m_SummaryFrameSize;
}

SWaveDataSummary::SWaveDataSummary(const SWaveDataSummary& other)
{
    CopyFrom(other);
}

SWaveDataSummary& SWaveDataSummary::operator=(const SWaveDataSummary& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Defined here, where BPMDetect is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
SWaveDataSummary::~SWaveDataSummary() = default;

// Written out by hand because the atomics and the detector's unique_ptr cannot be copied by
// default. A field added to the class has to be added here too, or copies keep their old value of
// it.
void SWaveDataSummary::CopyFrom(const SWaveDataSummary& other)
{
    m_Left = other.m_Left;
    m_Right = other.m_Right;
    m_ZeroCrossings = other.m_ZeroCrossings;
    m_pTempoDetector.reset(); // lives only during a load
    m_LeftPeak = other.m_LeftPeak;
    m_LeftPeakTime = other.m_LeftPeakTime;
    m_RightPeak = other.m_RightPeak;
    m_RightPeakTime = other.m_RightPeakTime;
    m_SummaryFrameSize = other.m_SummaryFrameSize;
    m_DisplayFrameLength = other.m_DisplayFrameLength;
    m_FirstFrameOffset = other.m_FirstFrameOffset;
    m_bOffsetSet = other.m_bOffsetSet;
    m_SilenceStart = other.m_SilenceStart;
    m_MinimumSilence = other.m_MinimumSilence;
    m_SilenceThreshold = other.m_SilenceThreshold;
    m_bInSilence = other.m_bInSilence;
    m_Silences = other.m_Silences;
    m_ChannelMode = other.m_ChannelMode;
    m_bZeroCrossOn = other.m_bZeroCrossOn;
    m_bSilenceOn = other.m_bSilenceOn;
    m_bTempoOn = other.m_bTempoOn;
    // Stored after the frames are copied, so the copy does not announce a loaded state ahead of
    // its contents.
    m_LoadState.store(other.GetLoadState(), std::memory_order_release);
    m_LoadProgress.store(other.GetLoadProgress(), std::memory_order_relaxed);
    m_bUserCancel.store(other.m_bUserCancel.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void SWaveDataSummary::Initialize()
{
    m_Left.clear();
    m_Right.clear();
    m_ZeroCrossings.clear();
    m_Silences.clear();
    m_LeftPeak = m_RightPeak = 0.0f;
    m_LeftPeakTime = m_RightPeakTime = 0.0;
    // The silence threshold and minimum duration go back to their defaults here, so a caller's own
    // values have to be set after this call.
    m_SilenceThreshold = 0.0005f;
    m_MinimumSilence = STime(0.05);
    // A negative start means that no silence is open; DetectSilence and IsSilence test for it.
    m_SilenceStart = STime(-1.0);
    m_bInSilence = false;
    m_DisplayFrameLength = STime(0.0);
    m_FirstFrameOffset = STime(0.0);
    m_bOffsetSet = false;
    SetLoadState(kLoadNone);
    m_LoadProgress.store(0.0f, std::memory_order_relaxed);
    m_bUserCancel.store(false, std::memory_order_relaxed);
}

void SWaveDataSummary::SetSummaryFramesPerSecond(long framesPerSecond)
{
    // A count of 0 or less gives a frame size of 0, which LoadDataSummary answers with kLoadFailed
    // and RetrieveDisplayFrame with false.
    m_SummaryFrameSize = STime(framesPerSecond > 0 ? 1.0 / double(framesPerSecond) : 0.0);
}

void SWaveDataSummary::SetFirstFrameOffset(const STime& offset)
{
    m_FirstFrameOffset = offset;
    m_bOffsetSet = true;
}

// ---------------------------------------------------------------------------------------------------------
// Loading

bool SWaveDataSummary::LoadDataSummary(SSoundDataLoader* loader, const SRangeTime& rangeIn,
                                       const std::atomic<bool>& keepRunning)
{
    m_Left.clear();
    m_Right.clear();
    m_ZeroCrossings.clear();
    m_Silences.clear();
    SetLoadState(kLoading);

    const STime fileLength = loader ? loader->GetLength() : STime();
    const double frameSize = m_SummaryFrameSize.GetDoubleValue();
    // Both values are divisors or limits further down; the negated comparisons turn away a NaN
    // too.
    if (!(fileLength.GetDoubleValue() > 0.0) || !(frameSize > 0.0)) {
        SetLoadState(kLoadFailed);
        return false;
    }

    SRangeTime range = rangeIn;
    if (!(range.GetLength().GetDoubleValue() > 0.0))
        range.SetRange(STime(0.0), fileLength);
    else if (range.GetEnd().GetDoubleValue() > fileLength.GetDoubleValue())
        range.SetEnd(fileLength);
    const double rangeLength = range.GetLength().GetDoubleValue();

    // The extra 1 leaves room for a partial frame: 10 s at 441 frames a second reserve 4411
    // places.
    const long expected = WholePart(rangeLength / frameSize + 1.0);
    // A failed reservation is not reported here; the capacity check below decides. The zero
    // crossings come last and are not checked, so a load goes on without their reservation and
    // lets that vector grow as needed.
    try {
        m_Left.reserve(size_t(expected));
        if (m_ChannelMode & 2)
            m_Right.reserve(size_t(expected));
        if (m_bZeroCrossOn)
            m_ZeroCrossings.reserve(size_t(expected));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (m_Left.capacity() < size_t(expected) || ((m_ChannelMode & 2) && m_Right.capacity() < size_t(expected))) {
        SetLoadState(kLoadFailed);
        return false;
    }

    if (m_bTempoOn)
        m_pTempoDetector = std::make_unique<soundtouch::BPMDetect>(1, loader->GetSampleRate());

    const auto started = std::chrono::steady_clock::now();
    // A range of 600 s may take 152 s to load; the fixed 2 s keep a very short range from running
    // out of time at once.
    const double timeLimit = rangeLength / 4.0 + 2.0;

    std::unique_ptr<SSoundPackageFloat> package; // only for segments read whole
    std::vector<float> left, right;              // the pieces of the others
    FrameLayout layout;
    SSegmentedRange segments(range);
    segments.SetSegmentLength(loader->GetReadPackageSize());
    // The stop flag, the cancel flag and the time limit are looked at once per segment, so a read
    // already under way is finished first. The early returns drop the detector, which must not
    // outlive the load.
    for (;;) {
        if (!keepRunning.load(std::memory_order_relaxed)) {
            m_pTempoDetector.reset();
            return false;
        }
        const SRangeTime segment = segments.NextSegment();
        const float progress =
            float(segment.GetStart().GetDoubleValue() - range.GetStart().GetDoubleValue()) / float(rangeLength);
        m_LoadProgress.store(progress, std::memory_order_relaxed);
        NotifyLoadProgress(progress);
        if (CheckForUserCancelLoad()) {
            m_pTempoDetector.reset();
            SetLoadState(kLoadStopped);
            return false;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (elapsed > timeLimit) {
            char line[128];
            std::snprintf(line, sizeof line, "TIMED OUT of wave load after %1.3f seconds, %1.2f complete", elapsed,
                          double(progress));
            SLog::Get()->Log(line, kLogError);
            m_pTempoDetector.reset();
            SetLoadState(kLoadStopped);
            return false;
        }

        // The tempo detector takes each segment whole, one channel after the other.
        int64_t firstSample = 0;
        uint32_t count = 0;
        // Reading in pieces needs the sample count in advance. With a tempo detector the loader is
        // not even asked.
        bool inPieces = !m_pTempoDetector && loader->GetSegmentFrames(segment, firstSample, count);
        if (inPieces) {
            if (count == 0)
                break;
            const int32_t rate = loader->GetSampleRate();
            // The segment is set to the length of the samples it really holds, so that the next
            // one starts where they end: 441000 samples at 44100 Hz make it 10 s.
            segments.SetSegmentLength(STime(double(count) / double(rate)));
            LayOutFrames(segments.GetSegment().GetLength().GetDoubleValue(), count, rate, layout);
            // Frames with gaps or overlaps cannot be cut into consecutive pieces, so such a
            // segment is read whole instead.
            inPieces = layout.follow;
        }
        if (inPieces) {
            ReadInPieces(*loader, firstSample, Segment{layout, segments.GetSegment().GetStart()}, left, right);
        } else {
            if (!package)
                package = std::make_unique<SSoundPackageFloat>();
            const STime read = loader->LoadSegment(*package, segment);
            // Nothing read means that the audio has ended. The loop is left normally and what was
            // gathered so far counts as a complete load.
            if (!(read.GetDoubleValue() > 0.0))
                break;
            // The loader may deliver less than was asked for; the layout and the next segment's
            // start follow what was read.
            segments.SetSegmentLength(read);
            LayOutFrames(segments.GetSegment().GetLength().GetDoubleValue(), package->GetFrameCount(),
                         package->GetSampleRate(), layout);
            // The package holds the segment from its first sample, hence a base of 0.
            ScanFrames(package->GetLeft(), package->GetRight(), 0, Segment{layout, segments.GetSegment().GetStart()}, 0,
                       layout.firsts.size());
            if (m_pTempoDetector) {
                const auto frames = int(package->GetFrameCount());
                m_pTempoDetector->inputSamples(package->GetLeft(), frames);
                m_pTempoDetector->inputSamples(package->GetRight(), frames);
            }
        }
        if (segments.IsLastSegment())
            break;
    }

    if (m_pTempoDetector) {
        char line[64];
        std::snprintf(line, sizeof line, "Wave summary tempo estimate: %.2f BPM", double(m_pTempoDetector->getBpm()));
        SLog::Get()->Log(line, kLogError);
        m_pTempoDetector.reset();
    }
    // DetectSilence closes a silence only at a louder sample, so one that lasts to the end is
    // still open here.
    if (m_bSilenceOn && m_bInSilence)
        IsSilence(fileLength);
    // The release store pairs with the acquire in GetLoadState: a thread that sees kLoaded also
    // sees the frames written before it.
    SetLoadState(kLoaded);
    NotifyLoadProgress(-1.0f);
    return true;
}

void SWaveDataSummary::LayOutFrames(double segmentLength, uint32_t frameCount, int32_t rate, FrameLayout& layout) const
{
    const double frameSize = m_SummaryFrameSize.GetDoubleValue();
    // Segments of the same length reuse the layout, which saves walking thousands of frames again.
    // The initial length of -1 makes the first call build it.
    if (layout.length == segmentLength && layout.frameCount == frameCount && layout.rate == rate &&
        layout.frameSize == frameSize)
        return;
    layout.length = segmentLength;
    layout.frameCount = frameCount;
    layout.rate = rate;
    layout.frameSize = frameSize;
    layout.firsts.clear();
    layout.ends.clear();
    layout.starts.clear();

    // Equal steps over the segment, walked as any range is walked in
    // segments, each step's frames as a package finds them.
    const long n = WholePart(segmentLength / frameSize);
    // The segment is divided evenly instead of leaving a short frame at its end: 0.0105 s at 441
    // frames a second hold 4.63 frames, so it gets 4 steps of 0.002625 s. A segment shorter than
    // two frames becomes a single one.
    const double step = n > 1 ? segmentLength / double(n) : segmentLength;
    SSegmentedRange steps(SRangeTime(STime(0.0), STime(segmentLength)));
    steps.SetSegmentLength(STime(step));
    bool follow = true;
    for (;;) {
        const SRangeTime& sub = steps.NextSegment();
        uint32_t first = 0, end = 0;
        SSoundPackageFloat::FrameRange(&sub, frameCount, rate, first, end);
        follow = follow && first == (layout.ends.empty() ? 0u : layout.ends.back());
        layout.firsts.push_back(first);
        layout.ends.push_back(end);
        layout.starts.push_back(sub.GetStart().GetDoubleValue());
        if (steps.IsLastSegment())
            break;
    }
    // The frames must also reach the last sample, otherwise reading in pieces would leave out the
    // tail.
    layout.follow = follow && layout.ends.back() == frameCount;
}

void SWaveDataSummary::ReadInPieces(SSoundDataLoader& loader, int64_t firstSample, const Segment& segment,
                                    std::vector<float>& left, std::vector<float>& right)
{
    const FrameLayout& layout = segment.layout;
    const size_t frames = layout.firsts.size();
    // The caller keeps the buffers from segment to segment, and they only grow, so most calls
    // allocate nothing.
    if (left.size() < kReadChunkFrames) {
        left.resize(kReadChunkFrames);
        right.resize(kReadChunkFrames);
    }
    for (size_t from = 0; from < frames;) {
        // As many whole frames as the buffers hold, at least one.
        const uint32_t base = layout.firsts[from];
        size_t to = from + 1;
        // With frames of 100 samples and a buffer of 16384, 163 frames fit (16300 samples); the
        // next would end at 16400.
        while (to < frames && layout.ends[to] - base <= left.size())
            ++to;
        const uint32_t count = layout.ends[to - 1] - base;
        // Reached when a single frame is longer than the buffer, as with a large summary frame
        // size.
        if (count > left.size()) {
            left.resize(count);
            right.resize(count);
        }
        // The loader counted these frames; should it deliver fewer, the rest is silence.
        const uint32_t read = loader.ReadFrames(firstSample + base, count, left.data(), right.data());
        if (read < count) {
            std::fill(left.begin() + read, left.begin() + count, 0.0f);
            std::fill(right.begin() + read, right.begin() + count, 0.0f);
        }
        // The layout counts samples from the segment's start and the buffers begin at base, so
        // base goes along to be subtracted.
        ScanFrames(left.data(), right.data(), base, segment, from, to);
        from = to;
    }
}

void SWaveDataSummary::ScanFrames(const float* left, const float* right, uint32_t base, const Segment& segment,
                                  size_t from, size_t to)
{
    const FrameLayout& layout = segment.layout;
    const size_t n = to - from;
    const uint32_t* firsts = layout.firsts.data() + from;
    const uint32_t* ends = layout.ends.data() + from;
    // The old sizes mark where the new pairs go. The data pointers are taken only after the
    // resize, which may move the storage.
    const size_t atLeft = m_Left.size(), atRight = m_Right.size();
    if (m_ChannelMode & 1)
        m_Left.resize(atLeft + n);
    if (m_ChannelMode & 2)
        m_Right.resize(atRight + n);
    // With both channels on, one call scans them together; each call writes n pairs into the space
    // just added.
    if ((m_ChannelMode & 3) == 3)
        SWaveFramePeaks::Scan(left, right, base, firsts, ends, n, m_Left.data() + atLeft, m_Right.data() + atRight);
    else if (m_ChannelMode & 1)
        SWaveFramePeaks::Scan(left, base, firsts, ends, n, m_Left.data() + atLeft);
    else if (m_ChannelMode & 2)
        SWaveFramePeaks::Scan(right, base, firsts, ends, n, m_Right.data() + atRight);

    // The place of a peak is looked for only in a frame that beats it.
    const double start = segment.start.GetDoubleValue();
    const double rate = double(layout.rate);
    const auto peaks = [&](const float* samples, const Frame* frames, float& peak, double& peakTime) {
        for (size_t k = 0; k < n; ++k) {
            const float maximum = frames[k].first, minimum = frames[k].second;
            // The frame's extremes are already known, so the samples are searched again only when
            // one of them exceeds the peak so far. At a peak of 0.5 the frame (0.3, -0.7) passes
            // through its minimum and raises the peak to 0.7.
            if (!(maximum > peak) && !(-minimum > peak))
                continue;
            const uint32_t offset =
                SSoundPackageFloat::PeakOffset(samples, firsts[k] - base, ends[k] - base, maximum, minimum);
            // The offset counts from the frame's first sample, so the segment's start and the
            // frame's start within it are added.
            const double time = start + layout.starts[from + k] + double(offset) / rate;
            if (maximum > peak) {
                peak = maximum;
                peakTime = time;
            }
            // Compared with the peak that the maximum may just have raised, so the larger
            // magnitude wins; on a tie the time of the maximum stays.
            if (-minimum > peak) {
                peak = -minimum;
                peakTime = time;
            }
        }
    };
    if (m_ChannelMode & 1)
        peaks(left, m_Left.data() + atLeft, m_LeftPeak, m_LeftPeakTime);
    if (m_ChannelMode & 2)
        peaks(right, m_Right.data() + atRight, m_RightPeak, m_RightPeakTime);

    for (size_t k = 0; k < n; ++k) {
        if (m_bZeroCrossOn) {
            // The index found counts from the start of the buffer, so base is added back before it
            // becomes a time. A negative result means that the frame has no crossing. This and the
            // silence detection read both channels whatever the channel mode is.
            const int64_t zero = SSoundPackageFloat::FindBestUpZero(left, right, firsts[k] - base, ends[k] - base);
            if (zero >= 0)
                m_ZeroCrossings.push_back(start + double(zero + base) / rate);
        }
        if (m_bSilenceOn)
            DetectSilence(left, right, base, firsts[k], ends[k], segment);
    }
}

// Follows one run of quiet samples through m_SilenceStart and m_bInSilence, which outlast the
// call, so a silence may span many frames and segments. Both channels have to be below the
// threshold; one louder sample in either ends the run.
void SWaveDataSummary::DetectSilence(const float* left, const float* right, uint32_t base, uint32_t first, uint32_t end,
                                     const Segment& segment)
{
    const double rate = double(segment.layout.rate);
    for (uint32_t i = first; i < end; ++i) {
        if (std::fabs(left[i - base]) < m_SilenceThreshold && std::fabs(right[i - base]) < m_SilenceThreshold) {
            if (!m_bInSilence) {
                m_SilenceStart = segment.start + STime(double(i) / rate);
                m_bInSilence = true;
            }
        } else if (m_SilenceStart.GetDoubleValue() >= 0.0) {
            const STime t = segment.start + STime(double(i) / rate);
            // At 44100 Hz the default minimum of 0.05 s is 2205 samples. A shorter run is dropped,
            // but it is closed all the same so that the next one starts afresh.
            if (t - m_SilenceStart >= m_MinimumSilence)
                m_Silences.emplace_back(m_SilenceStart.GetDoubleValue(), t.GetDoubleValue());
            m_SilenceStart = STime(-1.0);
            m_bInSilence = false;
        }
    }
}

void SWaveDataSummary::IsSilence(const STime& fileLength)
{
    // The minimum duration holds for the last silence as well.
    if (m_SilenceStart.GetDoubleValue() >= 0.0 && fileLength - m_SilenceStart >= m_MinimumSilence)
        m_Silences.emplace_back(m_SilenceStart.GetDoubleValue(), fileLength.GetDoubleValue());
}

// ---------------------------------------------------------------------------------------------------------
// Display

bool SWaveDataSummary::RetrieveDisplayFrame(long displayFrame, Frame& out, long channels) const
{
    const double frameSize = m_SummaryFrameSize.GetDoubleValue();
    out = Frame(0.0f, 0.0f);
    if (!(frameSize > 0.0))
        return false;
    const double ratio = m_DisplayFrameLength.GetDoubleValue() / frameSize;
    // Tiny frame sizes can make the quotient infinite, and converting that to long is undefined.
    if (!std::isfinite(ratio))
        return false;
    // Only whole summary frames of the offset count; the fraction is dropped.
    const long offset = m_bOffsetSet ? long(m_FirstFrameOffset.GetDoubleValue() / frameSize) : 0;
    const long first = long(double(displayFrame) * ratio) + offset;
    // With a ratio of 4.41, column 10 covers frames 44 to 48 and column 11 starts at 48. Rounding
    // the width up lets neighbours share a frame rather than leave one out between them.
    const long last = first + long(std::ceil(ratio));
    return CalcDisplayAverage(first, last, out, channels);
}

// Averages the frames from first up to, but not including, last. What comes out is the mean of the
// maxima and the mean of the minima, so a single loud frame in a wide column is drawn lower than
// its peak.
bool SWaveDataSummary::CalcDisplayAverage(long first, long last, Frame& out, long channels) const
{
    out = Frame(0.0f, 0.0f);
    if ((channels & 3) == 0)
        return false;
    // A span before the file's start (a negative frame index, or an offset
    // that reaches before it) starts at the first frame.
    if (first < 0) {
        if (last < 0)
            return false;
        first = 0;
    }
    last = std::max(last, first);
    // Keeps the indexes inside each requested channel; with both, the shorter one sets the end. An
    // empty channel gives -1 and so ends in the false below.
    if (channels & 1)
        last = std::min(last, long(m_Left.size()) - 1);
    if (channels & 2)
        last = std::min(last, long(m_Right.size()) - 1);
    if (last <= first)
        return false; // no summary frame in the span: nothing to average
    double maximum = 0.0, minimum = 0.0;
    for (long k = first; k < last; ++k) {
        if (channels & 1) {
            maximum += m_Left[size_t(k)].first;
            minimum += m_Left[size_t(k)].second;
        }
        if (channels & 2) {
            maximum += m_Right[size_t(k)].first;
            minimum += m_Right[size_t(k)].second;
        }
    }
    // Both channels add to the same sums, so they count twice: left maxima 0.2 and 0.4 with right
    // maxima 0.6 and 0.8 add up to 2.0, and over 4 give 0.5.
    const double count = double(last - first) * (channels == 3 ? 2.0 : 1.0);
    out = Frame(float(maximum / count), float(minimum / count));
    return true;
}
