#include "STapTempo.h"

#include "SString.h"

#include <cmath>
#include <iostream>

STapTempo::STapTempo() = default;

STapTempo::STapTempo(float bpm)
{
    Init(bpm);
}

void STapTempo::Init(float bpm)
{
    m_Intervals.fill(60.0f / bpm);
    Calc();
    m_ValidTaps = 0;
}

float STapTempo::Calc()
{
    m_Average = (m_Intervals[0] + m_Intervals[1] + m_Intervals[2] + m_Intervals[3]) / 4.0f;
    return m_Average;
}

void STapTempo::RestartFromAverage()
{
    // Through beats per minute and back, as the reading is shown.
    m_Intervals.fill(60.0f / (60.0f / m_Average));
    Calc();
}

bool STapTempo::Tap()
{
    const float elapsed = GetElapsedSeconds().GetFloatValue();
    MarkTime();
    m_Intervals[0] = m_Intervals[1];
    m_Intervals[1] = m_Intervals[2];
    m_Intervals[2] = m_Intervals[3];
    if (elapsed >= 3.0f) {
        m_ValidTaps = 0;
        RestartFromAverage();
    } else if (elapsed > 0.1f) {
        m_Intervals[3] = elapsed;
        ++m_ValidTaps;
        Calc();
    }
    if (m_ValidTaps >= kTapsRequired) {
        m_ValidTaps = 0;
        RestartFromAverage();
        return true;
    }
    return false;
}

float STapTempo::GetFloatBPM() const
{
    return 60.0f / m_Average;
}

int32_t STapTempo::GetLongBPM() const
{
    const float rounded = std::floor(60.0f / m_Average + 0.5f);
    // An average set up from a tempo of 0 gives no whole tempo.
    if (!(std::fabs(rounded) < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(rounded);
}

void STapTempo::LogObject() const
{
    std::cout << "Tap Tempo: "
              << SString::Formatted(u" = BPM %0.1f  %d  consecutive %d\n", static_cast<double>(60.0f / m_Average),
                                    GetLongBPM(), m_ValidTaps);
}

void STapTempo::TestTapSimulator(float period)
{
    if (!std::isfinite(period))
        return;
    for (int i = 0; i < 7; ++i) {
        while (GetElapsedSeconds().GetDoubleValue() < period) {
        }
        Tap();
    }
    std::cout << "\n";
}
