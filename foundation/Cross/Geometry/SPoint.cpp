/*
 * Clamps a point to a rectangle's edges, ordering each pair first because std::clamp needs low <=
 * high.
 */
#include "SPoint.h"

#include "SRect.h"

#include <algorithm>

void SPoint::Constrain(const SRect& r)
{
    if (r.PtInRect(*this))
        return;
    m_Y = std::clamp(m_Y, std::min(r.Top(), r.Bottom()), std::max(r.Top(), r.Bottom()));
    m_X = std::clamp(m_X, std::min(r.Left(), r.Right()), std::max(r.Left(), r.Right()));
}
