// SCueBeat and SCueBeatInfo: a series of time points for the beat calculator.
//
// A point carries its time (seconds) and the weight of a hit on it; the
// calculator writes its beat number and on-meter mark during an evaluation.
// The series is a plain growable array of points in series order. Plain
// values; one thread at a time.
#pragma once

#include "SRangeTime.h"
#include "STime.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SCueBeat {
public:
    SCueBeat() = default;
    SCueBeat(double time, float strength, float secondStrength)
        : m_BeatNumber(-1.0f), m_Time(time), m_Strength(strength), m_SecondStrength(secondStrength)
    {
    }

    // Writes "beat number, time, first mark, on meter" to standard output.
    void Log() const;

    float m_BeatNumber = 0.0f; // position in beats from the grid origin
    STime m_Time;
    bool m_bFirstMark = false; // not used by the calculator
    bool m_bOnMeter = false;   // the grid beat is a multiple of the meter
    int32_t m_Value = 0;       // not used by the calculator
    float m_Strength = 0.0f;   // weight of a hit at this point
    float m_SecondStrength = 0.0f;
};

class SCueBeatInfo {
public:
    // Largest series BuildTestGrid makes; a wider request appends nothing.
    static constexpr int32_t kMaxTestGridPoints = 65536;

    void Add(const SCueBeat& beat) { m_Beats.push_back(beat); }
    size_t size() const { return m_Beats.size(); }
    bool empty() const { return m_Beats.empty(); }
    void clear() { m_Beats.clear(); }
    SCueBeat& operator[](size_t i) { return m_Beats[i]; }
    const SCueBeat& operator[](size_t i) const { return m_Beats[i]; }
    std::vector<SCueBeat>::iterator begin() { return m_Beats.begin(); }
    std::vector<SCueBeat>::iterator end() { return m_Beats.end(); }
    std::vector<SCueBeat>::const_iterator begin() const { return m_Beats.begin(); }
    std::vector<SCueBeat>::const_iterator end() const { return m_Beats.end(); }

    // Appends a regular series: one point per whole beat of the tempo that
    // fits in the range, numbered from 0. The last argument is not used.
    void BuildTestGrid(const SRangeTime& range, float bpm, int32_t unused = 0);
    // Writes "Beats: " and one line per point to standard output.
    void LogBeats() const;

private:
    std::vector<SCueBeat> m_Beats;
};
