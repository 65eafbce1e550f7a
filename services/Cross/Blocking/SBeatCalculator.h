// SBeatCalculator: fits a regular beat grid to a series of time points.
//
// Answers how well a tempo fits a series (AnalyzeSeriesForBpm, one rating per
// tempo of a sweep), which tempo fits best (GuessBPM: the tempo that wins for
// the most grid origins), and which whole number of beats most often
// separates neighbouring points (AnalyzeMeter). Times are seconds, tempos
// beats per minute; the arithmetic is single precision where the results
// depend on it. A short-lived local object of its caller; one thread.
#pragma once

#include "SCueBeatInfo.h"
#include "SMode.h"

#include <cstdint>
#include <vector>

// One tempo of a sweep with its score.
struct STempoRating {
    float m_Tempo = 0.0f;
    float m_Score = 0.0f;
};
using STempoRatings = std::vector<STempoRating>;

class SBeatCalculator {
public:
    // Most ratings AnalyzeSeriesForBpm keeps.
    static constexpr size_t kMaxRatings = 10;

    // A tempo that is not positive counts as 60.
    explicit SBeatCalculator(float bpm = 60.0f);

    void SetBPM(float bpm);
    float GetBPM() const { return m_Bpm; }
    // Beats per meter unit for the on-meter test; values below 1 are ignored.
    void SetMeter(int32_t meter);
    int32_t GetMeter() const { return m_Meter; }
    // Time of grid beat 0.
    void SetOrigin(double origin) { m_Origin = origin; }
    double GetOrigin() const { return m_Origin; }
    // The hit window in beats (0.1 s at the current tempo).
    float GetTolerance() const { return m_Tolerance; }
    void ResetCounters();

    float CalcBeatNum(double t) const;
    // The grid beat that t hits within the tolerance (in beats), 0 for none.
    int32_t EvaluateTime(double t, float tolerance) const;
    // Evaluates one point against the grid and counts the hit or miss.
    int32_t EvaluateTime(SCueBeat& beat);

    float GetAvgDeviation() const;
    float GetHitScore() const;
    float GetHitPercent() const;
    int32_t GetEvaluated() const { return m_Evaluated; }
    int32_t GetMisses() const { return m_Misses; }

    // Rates every tempo from low to high by step (step must be positive) and
    // appends the ratings; keeps the best kMaxRatings, highest score first.
    // Returns the best tempo, 0 when none scored above 0.
    float AnalyzeSeriesForBpm(SCueBeatInfo& series, STempoRatings& ratings, float low, float high, float step);
    // 0 for fewer than three points.
    int32_t GuessBPM(SCueBeatInfo& series);
    // The most frequent whole number of beats between neighbouring points.
    int32_t AnalyzeMeter(SCueBeatInfo& series, float bpm);
    // The votes of the last GuessBPM or AnalyzeMeter.
    const SMode& GetHistogram() const { return m_Mode; }

    void LogStats() const;

protected:
    void AnalyzeSeriesAtSpecificBPM(SCueBeatInfo& series, float bpm);

private:
    SMode m_Mode;
    float m_Bpm = 60.0f;
    int32_t m_Meter = 8;
    double m_BeatLength = 1.0;
    float m_Tolerance = 0.1f;
    double m_Origin = 0.0;
    int32_t m_Evaluated = 0;
    float m_DeviationSum = 0.0f;
    int32_t m_Misses = 0;
    float m_Score = 0.0f;
};
