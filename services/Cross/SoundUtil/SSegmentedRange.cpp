/*
 * Cuts a time range into consecutive segments, where the current segment carries both the position
 * and the length that NextSegment reuses.
 */
#include "SSegmentedRange.h"

#include <cmath>

void SSegmentedRange::WholeRangeIfEmpty()
{
    // The negated test also catches a length that is not a number.
    if (!(m_Segment.GetLength().GetDoubleValue() > 0.0))
        m_Segment.SetRange(GetStart(), GetEnd());
}

void SSegmentedRange::SetSegmentLength(const STime& length)
{
    WholeRangeIfEmpty();
    STime end = m_Segment.GetStart() + length;
    if (end.GetDoubleValue() > GetEnd().GetDoubleValue())
        end = GetEnd();
    m_Segment.SetEnd(end);
}

const SRangeTime& SSegmentedRange::NextSegment()
{
    WholeRangeIfEmpty();
    const STime length = m_Segment.GetEnd() - m_Segment.GetStart();
    // With a range of 0 to 25 and a length of 10, the calls give 0-10, 10-20 and 20-25.
    const STime start = m_Index == 0 ? GetStart() : m_Segment.GetEnd();
    ++m_Index;
    STime end = start + length;
    if (end.GetDoubleValue() > GetEnd().GetDoubleValue())
        end = GetEnd();
    m_Segment.SetRange(start, end);
    return m_Segment;
}

int32_t SSegmentedRange::GetSegmentCount() const
{
    const double segment = m_Segment.GetLength().GetDoubleValue();
    if (!(segment > 0.0))
        return 0;
    const double count = GetLength().GetDoubleValue() / segment;
    // A quotient a hair below a whole number is that number.
    const double whole = std::floor(count + 1e-10);
    // The cap keeps the conversion within int32_t when segments are tiny.
    return whole > 2.0e9 ? INT32_MAX : int32_t(whole);
}

bool SSegmentedRange::IsLastSegment() const
{
    return GetEnd() >= m_Segment.GetStart() && GetEnd() <= m_Segment.GetEnd();
}
