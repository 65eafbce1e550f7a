/*
 * Tests presses against the rectangle and paints the layers so that later ones cover earlier.
 */
#include "STimelineBaseButton.h"

bool STimelineBaseButton::MouseDown(const SPoint& p, const SBitFlags&, bool inItem)
{
    return inItem && m_Rect.PtInRect(p);
}

void STimelineBaseButton::Draw(SDraw& d, bool a, bool b)
{
    DrawBack(d, a, b);
    DrawMiddle(d, a, b);
    DrawFront(d, a, b);
}
