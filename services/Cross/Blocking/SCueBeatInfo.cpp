#include "SCueBeatInfo.h"

#include "SString.h"

#include <cmath>
#include <iostream>

void SCueBeat::Log() const
{
    std::cout << SString::Formatted(u"%.0f\t %0.4f\t %d %d\n", static_cast<double>(m_BeatNumber),
                                    m_Time.GetDoubleValue(), m_bFirstMark ? 1 : 0, m_bOnMeter ? 1 : 0);
}

void SCueBeatInfo::BuildTestGrid(const SRangeTime& range, float bpm, int32_t)
{
    const double beatLength = 60.0 / bpm;
    const double count = std::trunc(range.GetLength().GetDoubleValue() / beatLength);
    // A tempo or range from outside must not size an unbounded series.
    if (!(count >= 1.0) || count > kMaxTestGridPoints)
        return;
    const int32_t n = static_cast<int32_t>(count);
    for (int32_t i = 0; i < n; ++i) {
        SCueBeat beat;
        beat.m_BeatNumber = static_cast<float>(i);
        beat.m_Time = range.GetStart() + STime(i * beatLength);
        m_Beats.push_back(beat);
    }
}

void SCueBeatInfo::LogBeats() const
{
    std::cout << "Beats: \n";
    for (const SCueBeat& beat : m_Beats)
        beat.Log();
}
