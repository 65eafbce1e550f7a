// STimelineItemScale: a timeline item with a vertical value axis, on which
// curves over time (volume and the like) are drawn.
//
// The value range (bottom to top, -1 to 1 when new) is mapped onto the item's
// rows: its start lies on the base row (top + separator when a separator is
// set, otherwise the margin's last row) and its end on the reference row
// (top + top data offset when one is set, otherwise the margin's first row).
// Values per pixel are worked out by SetValueScale and SetHeight only, in
// single precision; changing the top, the indents, the separator or the data
// offset takes effect at the next of those. An empty value range maps every
// value to the base row. Interface thread only.
#pragma once

#include "SRangeFloat.h"
#include "STimelineItem.h"

class STimelineItemScale : public STimelineItem {
public:
    STimelineItemScale();
    ~STimelineItemScale() override = default;

    // Sets the height, then works the axis out again for it.
    void SetHeight(int32_t height) override;

    // Row of a value: base - (v - start) / values per pixel, truncated toward 0.
    virtual int32_t ValueToV(float v) const;
    // Value of a row, clamped into the value range.
    virtual float VToValue(int32_t y) const;
    virtual int32_t ZeroLine() const { return ValueToV(0.0f); }
    virtual int32_t CenterLine() const { return ValueToV(m_ValueCenter); }
    // The curve's value at a time; none here.
    virtual float ValueAtTime(const STime&) { return 0.0f; }
    virtual float StartingValue() { return 0.0f; }

    // A separator above 0 puts the range's start that many rows below the top.
    void SetSeparator(int32_t separator) { m_Separator = separator; }
    int32_t GetSeparator() const { return GetTop() + m_Separator; }
    // An offset above 0 puts the range's end that many rows below the top.
    void SetTopDataOffset(int32_t offset) { m_TopDataOffset = offset; }
    int32_t GetTopDataOffset() const { return GetTop() + m_TopDataOffset; }

    int32_t TopLine() const { return ValueToV(m_ValueRange.GetEnd()); }
    int32_t BottomLine() const { return ValueToV(m_ValueRange.GetStart()); }
    float ValueAtPosition(int32_t x) { return ValueAtTime(GetTime(x)); }
    int32_t VAtPosition(int32_t x) { return ValueToV(ValueAtTime(GetTime(x))); }

    const SRangeFloat& GetValueRange() const { return m_ValueRange; }
    float GetValuesPerPixel() const { return m_ValuesPerPixel; }
    float GetValueCenter() const { return m_ValueCenter; }

protected:
    // The range start ... end, and values per pixel for the rows between the
    // base and the reference row (1.0 when they are less than a row apart).
    void SetValueScale(float start, float end);
    void SetValueCenter(float centre) { m_ValueCenter = centre; }

private:
    int32_t BaseRow() const;
    int32_t ReferenceRow() const;

    SRangeFloat m_ValueRange{-1.0f, 1.0f};
    float m_ValueCenter = 0.0f;
    float m_ValuesPerPixel = 1.0f;
    int32_t m_Separator = 0;
    int32_t m_TopDataOffset = 0;
};
