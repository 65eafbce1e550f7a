#include "SRectBase.h"

#include <algorithm>

void SRectBase::SetFromPoint(const SPoint& p, int32_t inset)
{
    Set(p.X(), p.Y(), p.X(), p.Y());
    if (inset > 0)
        InflateRect(inset, inset);
}

void SRectBase::SetFromPoints(const SPoint& a, const SPoint& b)
{
    Set(std::min(a.X(), b.X()), std::min(a.Y(), b.Y()), std::max(a.X(), b.X()), std::max(a.Y(), b.Y()));
}
