#include "SWaveDataSummary.h"

#include "SLog.h"
#include "SSegmentedRange.h"
#include "SSoundDataLoader.h"
#include "SSoundPackageFloat.h"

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
    if (!(value > 0.0))
        return 0;
    const double whole = std::floor(value + 1e-10);
    return whole > 2.0e9 ? 2000000000L : long(whole);
}

} // namespace

SWaveDataSummary::SWaveDataSummary(long framesPerSecond)
{
    Initialize();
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

SWaveDataSummary::~SWaveDataSummary() = default;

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
    m_SilenceThreshold = 0.0005f;
    m_MinimumSilence = STime(0.05);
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

    const long expected = WholePart(rangeLength / frameSize + 1.0);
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
    const double timeLimit = rangeLength / 4.0 + 2.0;

    SSoundPackageFloat package;
    SSegmentedRange segments(range);
    segments.SetSegmentLength(loader->GetReadPackageSize());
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
        const STime read = loader->LoadSegment(package, segment);
        if (!(read.GetDoubleValue() > 0.0))
            break;
        segments.SetSegmentLength(read);
        ProcessSegment(package, segments.GetSegment());
        if (segments.IsLastSegment())
            break;
    }

    if (m_pTempoDetector) {
        char line[64];
        std::snprintf(line, sizeof line, "Wave summary tempo estimate: %.2f BPM", double(m_pTempoDetector->getBpm()));
        SLog::Get()->Log(line, kLogError);
        m_pTempoDetector.reset();
    }
    if (m_bSilenceOn && m_bInSilence)
        IsSilence(fileLength);
    SetLoadState(kLoaded);
    NotifyLoadProgress(-1.0f);
    return true;
}

void SWaveDataSummary::ProcessSegment(const SSoundPackageFloat& package, const SRangeTime& segment)
{
    const double segmentLength = segment.GetLength().GetDoubleValue();
    const long n = WholePart(segmentLength / m_SummaryFrameSize.GetDoubleValue());
    const double step = n > 1 ? segmentLength / double(n) : segmentLength;
    const double start = segment.GetStart().GetDoubleValue();
    const double rate = double(package.GetSampleRate());

    const auto scan = [&](int channel, const SRangeTime& sub, std::vector<Frame>& frames, float& peak,
                          double& peakTime) {
        float maximum = 0.0f, minimum = 0.0f;
        const uint32_t offset = package.GetPeaks(&maximum, &minimum, channel, &sub);
        frames.emplace_back(maximum, minimum);
        const double time = start + sub.GetStart().GetDoubleValue() + double(offset) / rate;
        if (maximum > peak) {
            peak = maximum;
            peakTime = time;
        }
        if (-minimum > peak) {
            peak = -minimum;
            peakTime = time;
        }
    };

    SSegmentedRange steps(SRangeTime(STime(0.0), STime(segmentLength)));
    steps.SetSegmentLength(STime(step));
    for (;;) {
        const SRangeTime& sub = steps.NextSegment();
        if (m_ChannelMode & 1)
            scan(0, sub, m_Left, m_LeftPeak, m_LeftPeakTime);
        if (m_ChannelMode & 2)
            scan(1, sub, m_Right, m_RightPeak, m_RightPeakTime);
        if (m_bZeroCrossOn) {
            const int64_t zero = package.FindBestUpZero(&sub);
            if (zero >= 0)
                m_ZeroCrossings.push_back(start + double(zero) / rate);
        }
        if (m_bSilenceOn)
            DetectSilence(package, segment.GetStart(), sub);
        if (steps.IsLastSegment())
            break;
    }

    if (m_pTempoDetector) {
        const auto count = int(package.GetFrameCount());
        m_pTempoDetector->inputSamples(package.GetLeft(), count);
        m_pTempoDetector->inputSamples(package.GetRight(), count);
    }
}

void SWaveDataSummary::DetectSilence(const SSoundPackageFloat& package, const STime& segmentStart,
                                     const SRangeTime& subRange)
{
    uint32_t first = 0, end = 0;
    package.FrameRange(&subRange, first, end);
    const float* left = package.GetLeft();
    const float* right = package.GetRight();
    const double rate = double(package.GetSampleRate());
    for (uint32_t i = first; i < end; ++i) {
        if (std::fabs(left[i]) < m_SilenceThreshold && std::fabs(right[i]) < m_SilenceThreshold) {
            if (!m_bInSilence) {
                m_SilenceStart = segmentStart + STime(double(i) / rate);
                m_bInSilence = true;
            }
        } else if (m_SilenceStart.GetDoubleValue() >= 0.0) {
            const STime t = segmentStart + STime(double(i) / rate);
            if (t - m_SilenceStart >= m_MinimumSilence)
                m_Silences.emplace_back(m_SilenceStart.GetDoubleValue(), t.GetDoubleValue());
            m_SilenceStart = STime(-1.0);
            m_bInSilence = false;
        }
    }
}

void SWaveDataSummary::IsSilence(const STime& fileLength)
{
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
    if (!std::isfinite(ratio))
        return false;
    const long offset = m_bOffsetSet ? long(m_FirstFrameOffset.GetDoubleValue() / frameSize) : 0;
    const long first = long(double(displayFrame) * ratio) + offset;
    const long last = first + long(std::ceil(ratio));
    return CalcDisplayAverage(first, last, out, channels);
}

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
    const double count = double(last - first) * (channels == 3 ? 2.0 : 1.0);
    out = Frame(float(maximum / count), float(minimum / count));
    return true;
}
