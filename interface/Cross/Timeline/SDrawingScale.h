// SDrawingScale: the mapping between time and horizontal pixels of a timeline.
//
// A scale is the number of seconds one pixel stands for. The view shows a
// maximum range of time (start to end); pixel 0 is the range's start. Users
// zoom with a value from 0 (most zoomed out, the maximum scale) to 100 (most
// zoomed in, the minimum scale); the scale grows with the square of the
// distance from 100. The ruler marks come from a table of time steps: the
// small hash is the step below the smallest step that spans at least the
// minimum gap of 80 pixels, the big (labelled) hash two steps above the small.
//
// Every timeline view is a drawing scale (STimelineView derives from it);
// a view that knows its width overrides GetViewDimension (the base answers
// 1000 pixels). Times are STime (seconds; comparisons tolerate 1e-5 s), pixel
// positions signed 32-bit. A change of the scale by 1e-5 s per pixel or less
// is refused as no change. Interface thread only; no allocation.
#pragma once

#include "SRangeTime.h"
#include "STime.h"

#include <array>
#include <cstdint>

class SDrawingScale {
public:
    // What CalcZoomForRange answers for a range that does not fit the view at
    // any zoom value (callers then step the zoom value by 10).
    static constexpr uint32_t kNoFittingZoom = 4294967295u;
    static constexpr int32_t kMaxDivisions = 20;

    SDrawingScale();
    virtual ~SDrawingScale() = default;
    SDrawingScale(const SDrawingScale&) = default;
    SDrawingScale& operator=(const SDrawingScale&) = default;

    // The range's SetStart, then SetEnd; the scale stays as it is.
    virtual void SetMaxRange(const STime& start, const STime& end);
    // Sets the scale of zoom value z (above 100 counts as 100); false when the
    // scale did not change.
    virtual bool SetZoomValue(uint32_t z);
    // Clamps s into the scale bounds and applies it; false when it differs from
    // the current scale by 1e-5 s or less (nothing changes then).
    virtual bool SetScale(const STime& s);
    // Width of the view in pixels.
    virtual int32_t GetViewDimension() const { return 1000; }
    virtual STime GetMaxStartTime() const { return m_MaxRange.GetStart(); }
    virtual STime GetMaxEndTime() const { return m_MaxRange.GetEnd(); }
    virtual int32_t GetStartPos() const { return TimeToPos(m_MaxRange.GetStart()); }
    virtual int32_t GetEndPos() const { return TimeToPos(m_MaxRange.GetEnd()); }
    // Spreads the range (cut down to whole pixels) over width pixels.
    virtual bool ImposeFixedWidthToScale(int32_t width);
    // ImposeFixedWidthToScale, only when the range is now wider than width pixels.
    virtual bool ImposeWidthLimitToScale(int32_t width);

    // Pixel of t: floor((t - range start) / scale + 1e-10); negative before the start.
    int32_t TimeToPos(const STime& t) const;
    STime PosToTime(int32_t pos) const { return m_MaxRange.GetStart() + m_Scale * STime(double(pos)); }
    // Pixel width of a duration: floor(d / scale + 1e-10).
    int32_t TimeToPixels(const STime& d) const;
    STime PixelToTime(int32_t px) const { return m_Scale * STime(double(px)); }
    int32_t GetTotalPixelWidth() const { return TimeToPixels(GetLength()); }
    // The time the view's width spans; 0 when the view has no width.
    STime GetScaleWidthInView() const;
    STime GetLength() const { return m_MaxRange.GetLength(); }
    STime GetScale() const { return m_Scale; }
    STime GetHashSize() const { return m_HashSize; }
    STime GetBigHashSize() const { return m_BigHashSize; }
    STime GetMinimumScale() const { return m_MinScale; }
    STime GetMaximumScale() const { return m_MaxScale; }

    // The bounds only: the current scale is not clamped again.
    void SetMinimumScale(const STime& s) { m_MinScale = s; }
    void SetMaximumScale(const STime& s) { m_MaxScale = s; }
    // Chooses the scale at which start to end fills the view; nothing for a
    // view without width.
    void SetViewableRange(const STime& start, const STime& end);

    uint32_t GetZoomValue() const { return CalcZoomValue(m_Scale); }
    // Moves the zoom value by n; a sum below 0 counts as 0, above 100 as 100.
    bool IncrementZoomValue(int32_t n);
    bool DecrementZoomValue(int32_t n) { return IncrementZoomValue(-n); }
    // The zoom value at which start to end fills the view, less one; a range
    // that does not fit even at the maximum scale, and a view without width,
    // give kNoFittingZoom.
    uint32_t CalcZoomForRange(const STime& start, const STime& end) const;

    // The hash mark at or just before t: floor(t / hash + 0.001 + 1e-10) * hash.
    STime TimetoHash(const STime& t) const;
    STime NextHash(const STime& t) const { return TimetoHash(t) + m_HashSize; }
    // Whether a mark at t is a big one.
    bool IsBigHash(const STime& t) const;
    // Chooses the hash sizes for the current scale.
    void SetHashSize();

    int32_t GetDivisionCount() const { return m_DivisionCount; }
    STime GetDivision(int32_t i) const { return i >= 0 && i < m_DivisionCount ? m_Divisions[size_t(i)] : STime(); }

protected:
    // Empties the division table and fills it with the standard steps.
    virtual void SetUpScaleDivisions();
    // Appends a step; ignored once the table is full.
    void AddAHashDivision(const STime& step);
    // 100 - floor(sqrt((s - min) / step)) with step = (max - min) / 10000,
    // kept within 0 to 100.
    uint32_t CalcZoomValue(const STime& s) const;

private:
    std::array<STime, kMaxDivisions> m_Divisions{};
    int32_t m_MinHashGap = 80;
    int32_t m_DivisionCount = 0;
    SRangeTime m_MaxRange;
    STime m_Scale;
    STime m_MinScale;
    STime m_MaxScale;
    STime m_HashSize;
    STime m_BigHashSize;
};
