/*
 * Integer rectangle arithmetic in which the left and top edges belong to the rectangle and the
 * right and bottom edges do not. Intersect is the core: SubtractRect and Constrain build on its
 * overlap. Operations without a result area leave an empty rectangle, and the bool results tell
 * whether anything remains.
 */
#include "SRect.h"

#include <algorithm>
#include <utility>

void SRect::OffsetRect(int32_t dx, int32_t dy)
{
    m_R.left += dx;
    m_R.right += dx;
    m_R.top += dy;
    m_R.bottom += dy;
}

// Each side moves, so the width changes by twice dx. Negative values shrink and can cross the
// edges: 0 and 4 with dx -3 become 3 and 1, which NormalizeRect would swap.
void SRect::InflateRect(int32_t dx, int32_t dy)
{
    m_R.left -= dx;
    m_R.right += dx;
    m_R.top -= dy;
    m_R.bottom += dy;
}

void SRect::NormalizeRect()
{
    if (m_R.left > m_R.right)
        std::swap(m_R.left, m_R.right);
    if (m_R.top > m_R.bottom)
        std::swap(m_R.top, m_R.bottom);
}

bool SRect::PtInRect(const SPoint& p) const
{
    return m_R.left <= p.X() && p.X() < m_R.right && m_R.top <= p.Y() && p.Y() < m_R.bottom;
}

bool SRect::Intersect(const SRect& other, SRect& result) const
{
    // Computed in a local before result is written, so result may be either operand.
    const SRect overlap(std::max(m_R.left, other.m_R.left), std::max(m_R.top, other.m_R.top),
                        std::min(m_R.right, other.m_R.right), std::min(m_R.bottom, other.m_R.bottom));
    if (IsEmpty() || other.IsEmpty() || overlap.IsEmpty()) {
        result.Empty();
        return false;
    }
    result.SetRect(overlap);
    return true;
}

bool SRect::Intersect(const SRect& other) const
{
    SRect scratch;
    return Intersect(other, scratch);
}

bool SRect::UnionRect(const SRect& a, const SRect& b)
{
    if (a.IsEmpty() && b.IsEmpty()) {
        Empty();
        return false;
    }
    // An empty operand is skipped, or its edges would stretch the union.
    if (a.IsEmpty()) {
        SetRect(b);
        return true;
    }
    if (b.IsEmpty()) {
        SetRect(a);
        return true;
    }
    // The bounding box, gaps included: (0,0,2,2) and (5,5,8,8) give (0,0,8,8).
    Set(std::min(a.m_R.left, b.m_R.left), std::min(a.m_R.top, b.m_R.top), std::max(a.m_R.right, b.m_R.right),
        std::max(a.m_R.bottom, b.m_R.bottom));
    return true;
}

bool SRect::SubtractRect(const SRect& a, const SRect& b)
{
    SRect result(a);
    SRect cut;
    // The difference is taken only where it is still one rectangle, that is, where the cut spans a
    // full side. From (0,0,10,10), cutting (6,0,20,10) overlaps in (6,0,10,10) and leaves
    // (0,0,6,10). A cut at a corner or through the middle leaves a whole.
    if (!a.IsEmpty() && a.Intersect(b, cut)) {
        const bool fullHeight = cut.m_R.top == a.m_R.top && cut.m_R.bottom == a.m_R.bottom;
        const bool fullWidth = cut.m_R.left == a.m_R.left && cut.m_R.right == a.m_R.right;
        if (fullHeight && fullWidth) {
            result.Empty();
        } else if (fullHeight) {
            if (cut.m_R.left == a.m_R.left)
                result.m_R.left = cut.m_R.right;
            else if (cut.m_R.right == a.m_R.right)
                result.m_R.right = cut.m_R.left;
        } else if (fullWidth) {
            if (cut.m_R.top == a.m_R.top)
                result.m_R.top = cut.m_R.bottom;
            else if (cut.m_R.bottom == a.m_R.bottom)
                result.m_R.bottom = cut.m_R.top;
        }
    }
    SetRect(result);
    return !IsEmpty();
}

bool SRect::operator==(const SRect& other) const
{
    return m_R.left == other.m_R.left && m_R.top == other.m_R.top && m_R.right == other.m_R.right &&
           m_R.bottom == other.m_R.bottom;
}

// Without an overlap this rectangle becomes empty; it is not moved to the nearest edge as
// SPoint::Constrain does.
void SRect::Constrain(const SRect& other)
{
    SRect overlap;
    Intersect(other, overlap);
    SetRect(overlap);
}
