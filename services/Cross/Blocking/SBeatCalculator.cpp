#include "SBeatCalculator.h"

#include "SString.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// Truncation toward zero into 32 bits. Values beyond the range saturate and
// NaN gives 0: times and tempos from block files must not reach an undefined
// conversion.
int32_t Truncate(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

SBeatCalculator::SBeatCalculator(float bpm)
{
    SetBPM(bpm);
}

void SBeatCalculator::SetBPM(float bpm)
{
    m_Bpm = bpm > 0.0f ? bpm : 60.0f;
    m_BeatLength = 60.0 / m_Bpm;
    m_Tolerance = static_cast<float>(0.1 / m_BeatLength);
}

void SBeatCalculator::SetMeter(int32_t meter)
{
    if (meter > 0)
        m_Meter = meter;
}

void SBeatCalculator::ResetCounters()
{
    m_Evaluated = 0;
    m_DeviationSum = 0.0f;
    m_Misses = 0;
    m_Score = 0.0f;
}

float SBeatCalculator::CalcBeatNum(double t) const
{
    return static_cast<float>((t - m_Origin) / m_BeatLength);
}

int32_t SBeatCalculator::EvaluateTime(double t, float tolerance) const
{
    const float x = CalcBeatNum(t);
    const int32_t k = Truncate(tolerance + x);
    return tolerance > std::fabs(x - static_cast<float>(k)) ? k : 0;
}

int32_t SBeatCalculator::EvaluateTime(SCueBeat& beat)
{
    ++m_Evaluated;
    const float x = CalcBeatNum(beat.m_Time.GetDoubleValue());
    const int32_t k = Truncate(m_Tolerance + x);
    const int32_t m = k % m_Meter;
    const float d = std::fabs(x - static_cast<float>(k));
    if (d < m_Tolerance) {
        m_Score += beat.m_Strength * 0.5f;
        if (m == 0)
            m_Score += beat.m_Strength * 1.5f;
    } else {
        ++m_Misses;
        m_DeviationSum += d;
    }
    beat.m_bOnMeter = m == 0;
    beat.m_BeatNumber = x;
    return k;
}

float SBeatCalculator::GetAvgDeviation() const
{
    return m_Misses < 1 ? 0.0f : m_DeviationSum / static_cast<float>(m_Misses);
}

float SBeatCalculator::GetHitScore() const
{
    return 1.0f - GetAvgDeviation() + m_Score;
}

float SBeatCalculator::GetHitPercent() const
{
    if (m_Evaluated < 1)
        return 0.0f;
    return (1.0f - GetAvgDeviation() + m_Score) / static_cast<float>(m_Evaluated);
}

void SBeatCalculator::AnalyzeSeriesAtSpecificBPM(SCueBeatInfo& series, float bpm)
{
    SetBPM(bpm);
    ResetCounters();
    for (SCueBeat& beat : series)
        EvaluateTime(beat);
}

float SBeatCalculator::AnalyzeSeriesForBpm(SCueBeatInfo& series, STempoRatings& ratings, float low, float high,
                                           float step)
{
    if (m_Origin <= 0.0 && !series.empty())
        m_Origin = series[0].m_Time.GetDoubleValue();
    float bestScore = 0.0f;
    float bestTempo = 0.0f;
    // A sweep that cannot advance would never end.
    if (step > 0.0f) {
        for (float bpm = low; bpm <= high; bpm += step) {
            AnalyzeSeriesAtSpecificBPM(series, bpm);
            const float score = GetHitScore();
            ratings.push_back({bpm, score});
            if (score > bestScore) {
                bestScore = score;
                bestTempo = bpm;
            }
            if (bpm + step == bpm)
                break;
        }
    }
    std::stable_sort(ratings.begin(), ratings.end(),
                     [](const STempoRating& a, const STempoRating& b) { return a.m_Score > b.m_Score; });
    if (ratings.size() > kMaxRatings)
        ratings.resize(kMaxRatings);
    return bestTempo;
}

int32_t SBeatCalculator::GuessBPM(SCueBeatInfo& series)
{
    m_Mode.InitMode();
    m_Meter = 1;
    STempoRatings ratings;
    if (series.size() < 3)
        return 0;
    for (size_t i = 0; i + 1 < series.size(); ++i) {
        m_Origin = series[i].m_Time.GetDoubleValue();
        const float best = AnalyzeSeriesForBpm(series, ratings, 40.0f, 220.0f, 0.5f);
        m_Mode.AddSample(best);
    }
    return m_Mode.CalcMode();
}

int32_t SBeatCalculator::AnalyzeMeter(SCueBeatInfo& series, float bpm)
{
    m_Mode.InitMode();
    SetBPM(bpm);
    m_Origin = 0.0;
    for (size_t i = 0; i + 1 < series.size(); ++i) {
        const double gap = series[i + 1].m_Time.GetDoubleValue() - series[i].m_Time.GetDoubleValue();
        const float x = static_cast<float>((gap - m_Origin) / m_BeatLength);
        const int32_t k = Truncate(x + 0.25f);
        if (std::fabs(x - static_cast<float>(k)) < 0.25f)
            m_Mode.AddSample(k);
        else
            m_Mode.AddSample(0);
    }
    return m_Mode.CalcMode();
}

void SBeatCalculator::LogStats() const
{
    std::cout << SString::Formatted(u"= BeatCalc bpm %0.1f Score %1.1f AvgDev %1.2f margin %1.2f\n",
                                    static_cast<double>(m_Bpm), static_cast<double>(GetHitScore()),
                                    static_cast<double>(GetAvgDeviation()), static_cast<double>(m_Tolerance));
}
