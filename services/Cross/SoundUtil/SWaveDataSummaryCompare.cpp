// Comparison of the waveforms of two audio files: a difference in length,
// spans where the amplitude differs strongly, and stretches where the second
// file is steadily louder or quieter than the first. Everything found is
// written to the log (type 6); the result says whether anything was found.
#include "SWaveDataSummary.h"

#include "SLog.h"
#include "SSoundDataLoaderJuce.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

// These four limits are shared by every comparison and are read without a lock. The same values
// stand again in SetCompareValuesToDefault, so a new default has to be entered in both places.
double SWaveDataSummary::s_dAmplitudeDifferenceWarning = 0.275;
STime SWaveDataSummary::s_dAmplitudeDifferenceDuration = STime(1.5);
STime SWaveDataSummary::s_dVolumeChangeDuration = STime(0.125);
uint32_t SWaveDataSummary::s_lFileLengthDifferenceWarning = 50;

namespace {

constexpr double kDifferenceEpsilon = 1e-7;
// Both summaries are built with this one value, because their frames are later paired by index and
// must cover the same stretch of time.
constexpr long kCompareFramesPerSecond = 882;

void CompareLogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

void CompareLogLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures. It uses up its argument list, hence the copy; the original is
    // kept for the second pass. A negative result, an encoding error, counts as length 0, which
    // leaves room for the terminator alone.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> line(size_t(std::max(length, 0)) + 1);
    std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    SLog::Get()->Log(SString::FromUTF8Lenient(line.data()), kLogError);
}

// Rounds outwards to whole seconds: a span from 3.2 to 3.9 is logged as 3 to 4. The two ends agree
// only if start and end are the same whole second.
void LogAmplitudeSpan(double start, double end)
{
    const double s = std::floor(start);
    const double e = std::ceil(end);
    const double level = SWaveDataSummary::GetAmplitudeDifferenceWarning();
    if (e == s)
        CompareLogLine("WARNING: WARNING: Amplitude difference greater than %0.4f near %0.0f seconds.", level, s);
    else
        CompareLogLine("WARNING: Amplitude difference greater than %0.4f, starting near %0.0f seconds, ending near %0.0f "
                "seconds.",
                level, s, e);
}

} // namespace

void SWaveDataSummary::SetCompareValuesToDefault()
{
    s_dAmplitudeDifferenceWarning = 0.275;
    s_dAmplitudeDifferenceDuration = STime(1.5);
    s_dVolumeChangeDuration = STime(0.125);
    s_lFileLengthDifferenceWarning = 50;
}

// For finite values exactly one of three cases holds: a and b are equal here, or one of them is
// greater by DifferenceGreater. A NaN fits none of them.
bool SWaveDataSummary::DifferenceEqual(const double& a, const double& b)
{
    return std::fabs(a - b) < kDifferenceEpsilon;
}

bool SWaveDataSummary::DifferenceGreater(const double& a, const double& b)
{
    return a - b >= kDifferenceEpsilon;
}

// True means trouble, not success: a file that cannot be used or loaded also gives true.
bool SWaveDataSummary::Compare(const SFileSpec& first, const SFileSpec& second, eLoaderType /*loaderType*/)
{
    SSoundDataLoaderJuce firstLoader(first, 0);
    SSoundDataLoaderJuce secondLoader(second, 0);
    if (!firstLoader.IsFileUseable() || !secondLoader.IsFileUseable())
        return true;

    const std::atomic<bool> keepRunning{true};
    SWaveDataSummary firstSummary(kCompareFramesPerSecond), secondSummary(kCompareFramesPerSecond);
    firstSummary.BuildWaveSummarySettings(3);
    secondSummary.BuildWaveSummarySettings(3);
    if (!firstSummary.LoadDataSummary(&firstLoader, SRangeTime(), keepRunning)) {
        CompareLogLine("Error: Left file did not load correctly.");
        return true;
    }
    if (!secondSummary.LoadDataSummary(&secondLoader, SRangeTime(), keepRunning)) {
        CompareLogLine("Error: Right file did not load correctly.");
        return true;
    }

    CompareLogLine(" ");
    CompareLogLine(" ");
    CompareLogLine("Comparing file \"%s\" with file \"%s\".", first.GetFileName().ToUTF8().c_str(),
            second.GetFileName().ToUTF8().c_str());
    CompareLogLine(" ");
    CompareLogLine("== SWaveDataSummary::Compare ==");

    bool problem = false;
    const double firstLength = firstLoader.GetLength().GetDoubleValue();
    const double secondLength = secondLoader.GetLength().GetDoubleValue();
    const double difference = std::fabs(firstLength - secondLength);
    CompareLogLine("Length:  First File = %0.4f seconds, Second file = %0.4f seconds, difference = %0.4f seconds", firstLength,
            secondLength, difference);
    const double tolerance = double(s_lFileLengthDifferenceWarning) / 44100.0;
    // A length warning does not end the comparison; the frames that both files have are still
    // compared below.
    if (difference > tolerance) {
        CompareLogLine("WARNING: file length difference exceeds tolerance of %0.5f seconds!", tolerance);
        problem = true;
    }

    if (Compare(firstSummary, secondSummary))
        problem = true;

    CompareLogLine("--------------------------------------");
    CompareLogLine(problem ? " STATUS: Problems located and detailed above." : " STATUS: Passed regular tests.");
    CompareLogLine("--------------------------------------");
    return problem;
}

// One pass over the paired frames feeds two independent trackers: a span of strong amplitude
// difference, and a run of frames that all change in one direction. Both summaries must have the
// same frame size, since the times come from the first alone.
bool SWaveDataSummary::Compare(SWaveDataSummary& first, SWaveDataSummary& second)
{
    // Frame k of both summaries, as far as every channel of both reaches.
    const size_t count =
        std::min({first.m_Left.size(), second.m_Left.size(), first.m_Right.size(), second.m_Right.size()});
    const double frameSize = first.m_SummaryFrameSize.GetDoubleValue();
    const double warning = s_dAmplitudeDifferenceWarning;

    bool problem = false;
    bool spanOpen = false;
    double spanStart = 0.0, spanEnd = 0.0;
    long runDirection = 0;
    STime runStart;
    STime lastReported(0.0);

    // The run is closed even if it is too short to be reported, so the next one starts afresh.
    // With no run open this does nothing.
    const auto endRun = [&](const STime& end) {
        if (runDirection != 0 && CheckVolumeChangeDuration(runDirection, runStart, end, lastReported))
            problem = true;
        runDirection = 0;
    };

    for (size_t k = 0; k < count; ++k) {
        const double t = double(k) * frameSize;
        const double a[4] = {first.m_Left[k].first, first.m_Left[k].second, first.m_Right[k].first,
                             first.m_Right[k].second};
        const double b[4] = {second.m_Left[k].first, second.m_Left[k].second, second.m_Right[k].first,
                             second.m_Right[k].second};
        bool allEqual = true;
        bool exceeds = false;
        for (int i = 0; i < 4; ++i) {
            allEqual = allEqual && DifferenceEqual(b[i], a[i]);
            // The difference must beat the limit by at least the epsilon: with 0.275, a change
            // from 0.5 to 0.8 counts and one from 0.5 to 0.7 does not.
            exceeds = exceeds || DifferenceGreater(std::fabs(b[i] - a[i]), warning);
        }
        // This case must come first: an equal frame would pass every test for louder below and
        // prolong a run. An open amplitude span stays open here, until a later differing frame or
        // the end of the loop closes it.
        if (allEqual) {
            endRun(STime(t));
            continue;
        }

        if (exceeds) {
            problem = true;
            if (!spanOpen) {
                spanOpen = true;
                spanStart = t;
            }
            // Strong differences close to each other merge into one span. With such frames at 2.0
            // and 3.0 seconds and only milder differences otherwise, the span closes at 4.5, which
            // is 1.5 seconds after the last one, and is logged as 2 to 3.
            spanEnd = t;
        } else if (spanOpen && STime(t) - STime(spanEnd) >= s_dAmplitudeDifferenceDuration) {
            LogAmplitudeSpan(spanStart, spanEnd);
            spanOpen = false;
            spanStart = spanEnd = 0.0;
        }

        // Maxima at 0 and 2, minima at 1 and 3.
        const auto roseOrEqual = [&](int i) { return DifferenceGreater(b[i], a[i]) || DifferenceEqual(b[i], a[i]); };
        const auto fellOrEqual = [&](int i) { return DifferenceGreater(a[i], b[i]) || DifferenceEqual(b[i], a[i]); };
        // Louder means that the envelope widens. Against 0.5 and -0.5 in both channels, 0.6 and
        // -0.6 is louder, 0.4 and -0.4 quieter, 0.6 and -0.4 neither. Both cannot hold at once, as
        // all four values would then be equal.
        const bool louder = roseOrEqual(0) && roseOrEqual(2) && fellOrEqual(1) && fellOrEqual(3);
        const bool quieter = fellOrEqual(0) && fellOrEqual(2) && roseOrEqual(1) && roseOrEqual(3);
        const long direction = louder ? 1 : quieter ? -1 : 0;
        if (direction != runDirection) {
            endRun(STime(t));
            if (direction != 0) {
                runDirection = direction;
                runStart = STime(t);
            }
        }
    }

    // With an empty channel count is 0, and the unsigned count - 1 would wrap round. What is still
    // open ends at the start time of the last frame.
    if (count > 0) {
        const double lastTime = double(count - 1) * frameSize;
        if (spanOpen) {
            LogAmplitudeSpan(spanStart, spanEnd);
            problem = true;
        }
        endRun(STime(lastTime));
    }
    return problem;
}

// A run must last long enough and reach past the second already reported. After a run from 3.1 to
// 3.4 lastReported is 4, so one from 3.5 to 3.9 is dropped, while one from 3.5 to 4.2 is reported.
bool SWaveDataSummary::CheckVolumeChangeDuration(long direction, const STime& start, const STime& end,
                                                 STime& lastReported)
{
    if (direction == 0 || !(end - start >= s_dVolumeChangeDuration))
        return false;
    if (!(std::ceil(end.GetDoubleValue()) > lastReported.GetDoubleValue()))
        return false;
    if (direction > 0)
        ReportIncreasedVolume(start, end, lastReported);
    else
        ReportDecreasedVolume(start, end, lastReported);
    return true;
}

void SWaveDataSummary::ReportIncreasedVolume(const STime& start, const STime& end, STime& lastReported)
{
    ReportVolume("Increased", start, end, lastReported);
}

void SWaveDataSummary::ReportDecreasedVolume(const STime& start, const STime& end, STime& lastReported)
{
    ReportVolume("Decreased", start, end, lastReported);
}

void SWaveDataSummary::ReportVolume(const char* direction, const STime& start, const STime& end, STime& lastReported)
{
    double s = std::floor(start.GetDoubleValue());
    const double e = std::ceil(end.GetDoubleValue());
    // The start moves up to the part not yet reported: with lastReported at 4, a run from 3.5 to
    // 4.2 is given as near 4. This has to happen before lastReported takes the new end, here 5.
    if (lastReported.GetDoubleValue() > s)
        s = lastReported.GetDoubleValue();
    lastReported = STime(e);
    if ((end - start).GetDoubleValue() < 1.0)
        CompareLogLine("WARNING: %s volume near %0.0f seconds.", direction, s);
    else
        CompareLogLine("WARNING: %s volume, starting near %0.0f seconds, ending near %0.0f seconds.", direction, s, e);
}
