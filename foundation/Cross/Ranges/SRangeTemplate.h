// SRangeTemplate: a span between a start and an end value.
//
// Gives editing code its operations on spans: widening to include values or spans,
// cutting a value or span away from the nearer end, sliding, snapping one span
// against another and containment tests. A range covers end - start + Spacing(),
// where Spacing is the size of one step at the end (0 for continuous values).
// A start of -1 marks a cleared range that holds nothing yet. A reversed range
// (end before start) is kept as it is; its length is 0.
//
// Every change of start, end or length goes through the virtual SetStart, SetEnd
// and SetLength, so that a derived class sees it. The tests compare with T's own
// operators: exact for float and double, tolerant for STime.
#pragma once

#include <type_traits>

template <typename T> class SRangeTemplate {
public:
    SRangeTemplate() : m_Start(0), m_End(0) {}
    SRangeTemplate(const T& start, const T& end) : m_Start(start), m_End(end) {}
    SRangeTemplate(const SRangeTemplate&) = default;
    virtual ~SRangeTemplate() = default;

    virtual void SetStart(const T& start) { m_Start = start; }
    virtual void SetEnd(const T& end) { m_End = end; }
    virtual void SetLength(const T& length) { SetEnd(m_Start + length - Spacing()); }
    // The larger of 0 and end - start + Spacing().
    virtual T GetLength() const
    {
        const T length = m_End - m_Start + Spacing();
        return length > T(0) ? length : T(0);
    }
    virtual T Spacing() const = 0;

    SRangeTemplate& operator=(const SRangeTemplate& other)
    {
        CopyRange(other);
        return *this;
    }
    void CopyRange(const SRangeTemplate& other)
    {
        SetStart(other.m_Start);
        SetEnd(other.m_End);
    }
    void SetRange(const T& start, const T& end)
    {
        SetStart(start);
        SetEnd(end);
    }

    const T& GetStart() const { return m_Start; }
    const T& GetEnd() const { return m_End; }
    T GetMidPoint() const
    {
        if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>((static_cast<double>(m_End) + static_cast<double>(m_Start)) * 0.5);
        else
            return (m_End + m_Start) * 0.5;
    }

    bool IsEqual(const SRangeTemplate& r) const { return m_Start == r.m_Start && m_End == r.m_End; }
    bool operator==(const SRangeTemplate& r) const { return IsEqual(r); }
    bool operator!=(const SRangeTemplate& r) const { return !IsEqual(r); }
    bool IsPoint() const { return m_Start == m_End; }
    bool IsRange() const { return GetLength() > T(0); }
    bool InRange(const T& value) const { return m_Start <= value && value <= m_End; }
    bool IsRangeInRange(const SRangeTemplate& r) const { return r.m_Start >= m_Start && m_End >= r.m_End; }
    bool IsContiguousTo(const SRangeTemplate& r) const { return m_End + Spacing() == r.m_Start; }

    // The value clamped into the range (for a reversed range: never beyond start).
    T ConstrainValue(const T& value) const
    {
        if (value > m_End)
            return m_Start > m_End ? m_Start : m_End;
        return m_Start > value ? m_Start : value;
    }

    void Clear()
    {
        SetStart(T(-1));
        SetEnd(T(0));
    }
    // Widens the range to hold the value; a cleared range becomes that value.
    void Include(const T& value)
    {
        if (m_Start > value || m_Start == T(-1))
            SetStart(value);
        const T wider = value > m_Start ? value : m_Start;
        if (wider > m_End)
            SetEnd(wider);
    }
    void IncludeRange(const SRangeTemplate& r)
    {
        const T start = r.m_Start, end = r.m_End; // r may be this range
        Include(start);
        Include(end);
    }
    SRangeTemplate& operator+=(const SRangeTemplate& r)
    {
        IncludeRange(r);
        return *this;
    }
    // Cuts the value away from the nearer end; a value outside changes nothing.
    void Exclude(const T& value)
    {
        if (value < m_Start || value > m_End)
            return;
        if (value <= GetMidPoint())
            SetStart(value + Spacing());
        else
            SetEnd(value - Spacing());
    }
    void ExcludeRange(const SRangeTemplate& r)
    {
        const T start = r.m_Start, end = r.m_End;
        Exclude(start);
        Exclude(end);
    }
    void ExtendLength(const T& delta) { SetLength(GetLength() + delta); }
    // Moves both ends, never the start below 0; returns the delta applied.
    T SlideRelative(T delta)
    {
        if (m_Start + delta < T(0))
            delta = -m_Start;
        SetStart(m_Start + delta);
        SetEnd(m_End + delta);
        return delta;
    }
    void SlideStartTo(const T& value)
    {
        const T length = GetLength();
        SetStart(value);
        SetLength(length);
    }
    // Directly after r, keeping the length.
    void SnapAfter(const SRangeTemplate& r)
    {
        const T length = GetLength();
        SetStart(r.m_End + Spacing());
        SetLength(length);
    }
    // Ending directly before r, keeping the length (and the start not below 0).
    void SnapBefore(const SRangeTemplate& r) { SlideRelative((r.m_Start - Spacing()) - m_End); }

protected:
    T m_Start;
    T m_End;
};
