/*
 * Converts between times and pixels with one number, the seconds a pixel stands for, and derives
 * zoom values and ruler steps from it. The zoom setters, the width fitting and SetViewableRange
 * all end in SetScale, which clamps the number and, when it changes, has SetHashSize pick new
 * ruler steps from the division table. Positions count from the start of the maximum range and are
 * rounded down, with a tiny allowance against floating-point loss.
 */
#include "SDrawingScale.h"

#include "STimelinePixels.h"

#include <cmath>

namespace {
constexpr double kDrawingScalePixelAllowance = 1e-10;

int32_t DrawingScaleFloorToPixel(double value)
{
    return TimelineSaturatedPixel(std::floor(value));
}
} // namespace

// The table and the bounds come before the range, since SetScale clamps to the bounds and reads
// the table for the hash sizes. Virtual calls made here run this class's versions, so a derived
// class has to apply its own view width or table afterwards.
SDrawingScale::SDrawingScale()
{
    SetUpScaleDivisions();
    m_MinScale = STime(100.0 / 44100.0);
    m_MaxScale = STime(99000.0 / 44100.0);
    // Asks for 50/44100 s per pixel on the base's 1000 pixels, which the
    // minimum clamps: a new scale is at its most zoomed-in.
    SetViewableRange(STime(0.0), STime(100.0 * 500.0 / 44100.0));
    SetHashSize();
}

void SDrawingScale::SetMaxRange(const STime& start, const STime& end)
{
    m_MaxRange.SetStart(start);
    m_MaxRange.SetEnd(end);
}

bool SDrawingScale::SetScale(const STime& s)
{
    STime scale = s;
    if (scale < m_MinScale)
        scale = m_MinScale;
    if (scale > m_MaxScale)
        scale = m_MaxScale;
    if (m_Scale != scale) {
        m_Scale = scale;
        SetHashSize();
        return true;
    }
    return false;
}

bool SDrawingScale::SetZoomValue(uint32_t z)
{
    if (z > 100)
        z = 100;
    const double d = double(100 - z);
    // Dividing by 10000 (100 squared) puts zoom 0 on the maximum; zoom 50 adds 2500 steps, a
    // quarter of the way, about 0.563 s per pixel with the default bounds.
    const double step = (m_MaxScale.GetDoubleValue() - m_MinScale.GetDoubleValue()) / 10000.0;
    return SetScale(STime(m_MinScale.GetDoubleValue() + step * d * d));
}

bool SDrawingScale::IncrementZoomValue(int32_t n)
{
    int64_t sum = int64_t(GetZoomValue()) + n;
    if (sum < 0)
        sum = 0;
    if (sum > 100)
        sum = 100;
    return SetZoomValue(uint32_t(sum));
}

uint32_t SDrawingScale::CalcZoomValue(const STime& s) const
{
    const double step = (m_MaxScale.GetDoubleValue() - m_MinScale.GetDoubleValue()) / 10000.0;
    if (!(step > 0.0))
        return 100;
    // A scale may lie up to 1e-5 s below the minimum (SetScale's tolerance):
    // its distance counts as 0.
    double distance = (s.GetDoubleValue() - m_MinScale.GetDoubleValue()) / step;
    if (!(distance > 0.0))
        distance = 0.0;
    // Rounding the root down rounds the zoom value up: a scale 2 steps above the minimum has root
    // 1.41 and gives 99, whose own scale is only 1 step above.
    const double root = std::floor(std::sqrt(distance) + kDrawingScalePixelAllowance);
    if (!(root < 100.0))
        return 0;
    return 100u - uint32_t(root);
}

uint32_t SDrawingScale::CalcZoomForRange(const STime& start, const STime& end) const
{
    const int32_t dimension = GetViewDimension();
    if (dimension <= 0)
        return kNoFittingZoom;
    // The zoom value was rounded towards zoomed in, so one less makes the range fit. A value of 0
    // wraps around to 4294967295, which is kNoFittingZoom.
    return CalcZoomValue((end - start) / STime(double(dimension))) - 1u;
}

bool SDrawingScale::ImposeFixedWidthToScale(int32_t width)
{
    if (width <= 0)
        return false;
    const double pixels = double(GetTotalPixelWidth());
    return SetScale(STime(pixels * m_Scale.GetDoubleValue() / double(width)));
}

bool SDrawingScale::ImposeWidthLimitToScale(int32_t width)
{
    if (GetTotalPixelWidth() > width)
        return ImposeFixedWidthToScale(width);
    return false;
}

int32_t SDrawingScale::TimeToPos(const STime& t) const
{
    return DrawingScaleFloorToPixel((t - m_MaxRange.GetStart()).GetDoubleValue() / m_Scale.GetDoubleValue() +
                                    kDrawingScalePixelAllowance);
}

int32_t SDrawingScale::TimeToPixels(const STime& d) const
{
    return DrawingScaleFloorToPixel(d.GetDoubleValue() / m_Scale.GetDoubleValue() + kDrawingScalePixelAllowance);
}

STime SDrawingScale::GetScaleWidthInView() const
{
    const int32_t dimension = GetViewDimension();
    return dimension == 0 ? STime(0.0) : m_Scale * STime(double(dimension));
}

void SDrawingScale::SetViewableRange(const STime& start, const STime& end)
{
    const int32_t dimension = GetViewDimension();
    if (dimension != 0)
        SetScale((end - start) / STime(double(dimension)));
}

STime SDrawingScale::TimetoHash(const STime& t) const
{
    const double hash = m_HashSize.GetDoubleValue();
    if (!(hash > 0.0))
        return t;
    // The quotient of a time on a mark can land a hair below the mark's
    // number (0.9999 / 0.1 + 0.001 is 9.9999999999999982): the allowance of
    // the other floors here keeps such a time on its mark.
    return STime(std::floor(t.GetDoubleValue() / hash + 0.001 + kDrawingScalePixelAllowance) * hash);
}

bool SDrawingScale::IsBigHash(const STime& t) const
{
    // Dividing by the small hash turns times into mark numbers: with hashes of 0.1 and 1 s, b is
    // 10 and the mark at 3 s is number 30, a big one.
    const int64_t a = (t / m_HashSize).GetLongValue(STime::kSeconds);
    const int64_t b = (m_BigHashSize / m_HashSize).GetLongValue(STime::kSeconds);
    if (b == 0)
        return false;
    return a % b == 0;
}

void SDrawingScale::SetHashSize()
{
    if (m_DivisionCount < 3)
        return; // a table without three steps has no small and big hash
    // At 100/44100 s per pixel, 80 pixels span 0.181 s: the walk stops at 0.1 s because the next
    // step, 0.5 s, covers the gap, and the big hash is 1 s. The limit of count - 3 keeps index i +
    // 2 inside the standard table.
    const STime span = m_Scale * STime(double(m_MinHashGap));
    int32_t i = 0;
    if (span > m_Divisions[1]) {
        i = 1;
        while (i < m_DivisionCount - 3 && span > m_Divisions[size_t(i) + 1])
            ++i;
    }
    m_HashSize = m_Divisions[size_t(i)];
    m_BigHashSize = m_Divisions[size_t(i) + 2];
}

// Steps must go in ascending order, as SetHashSize stops before the first one that spans the gap.
void SDrawingScale::SetUpScaleDivisions()
{
    m_DivisionCount = 0;
    for (const double step : {0.005, 0.01, 0.05, 0.1, 0.5, 1.0, 5.0, 30.0, 60.0, 300.0, 1800.0, 3600.0})
        AddAHashDivision(STime(step));
}

void SDrawingScale::AddAHashDivision(const STime& step)
{
    if (m_DivisionCount >= kMaxDivisions)
        return;
    m_Divisions[size_t(m_DivisionCount++)] = step;
}
