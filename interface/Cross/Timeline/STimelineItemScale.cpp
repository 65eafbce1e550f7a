/*
 * Converts between values and pixel rows along one straight axis. Both directions share a cached
 * values-per-pixel factor but read the base row afresh, so moving the item shifts the curve
 * without a new scale.
 */
#include "STimelineItemScale.h"

#include "STimelinePixels.h"

#include <cmath>

STimelineItemScale::STimelineItemScale()
{
    SetValueScale(-1.0f, 1.0f);
}

void STimelineItemScale::SetHeight(int32_t height)
{
    // The new height must be stored first, because the margin's last row, and with it the span, is
    // worked out from it.
    STimelineItem::SetHeight(height);
    SetValueScale(m_ValueRange.GetStart(), m_ValueRange.GetEnd());
}

int32_t STimelineItemScale::BaseRow() const
{
    return m_Separator > 0 ? GetTop() + m_Separator : GetBottomIndent();
}

int32_t STimelineItemScale::ReferenceRow() const
{
    return m_TopDataOffset > 0 ? GetTop() + m_TopDataOffset : GetTopIndent();
}

void STimelineItemScale::SetValueScale(float start, float end)
{
    m_ValueRange.SetRange(start, end);
    // At top 0, height 65 and no indents the span is 64 rows: -1 to 1 gives 2 / 64 = 0.03125 per
    // row, and value 0 lands on row 64 - 32 = 32.
    const int32_t span = BaseRow() - ReferenceRow();
    if (span < 1)
        m_ValuesPerPixel = 1.0f;
    else
        m_ValuesPerPixel = m_ValueRange.GetLength() / float(span);
}

int32_t STimelineItemScale::ValueToV(float v) const
{
    const int32_t base = BaseRow();
    // No range to spread: every value sits on the base row.
    if (!(m_ValueRange.GetLength() > 0.0f) || !(m_ValuesPerPixel > 0.0f))
        return base;
    const float offset = (v - m_ValueRange.GetStart()) / m_ValuesPerPixel;
    return TimelineSaturatedPixel(std::trunc(double(float(base) - offset)));
}

float STimelineItemScale::VToValue(int32_t y) const
{
    const float value = m_ValueRange.GetStart() + float(BaseRow() - y) * m_ValuesPerPixel;
    return m_ValueRange.ConstrainValue(value);
}
