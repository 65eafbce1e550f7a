/*
 * Tracks the mouse between calls with one inside flag, which decides whether a hit counts as
 * entering or moving within.
 */
#include "STimelineButton.h"

bool STimelineButton::HitTest(const SPoint& p, const SBitFlags& flags)
{
    if (!m_bVisible || !m_bEnabled)
        return false;
    if (m_Rect.PtInRect(p)) {
        if (m_bMouseInside) {
            MouseWithin(p, flags);
        } else {
            MouseEntered(p, flags);
            m_bMouseInside = true;
        }
        return true;
    }
    if (m_bMouseInside) {
        MouseExited(p, flags);
        m_bMouseInside = false;
    }
    return false;
}

bool STimelineButton::MouseDown(const SPoint& p, const SBitFlags& flags, bool inItem)
{
    // HitTest also runs the mouse callbacks, so a derived button hears of the entry before its
    // state flips.
    if (!inItem || !HitTest(p, flags))
        return false;
    m_bState = !m_bState;
    return true;
}

void STimelineButton::Draw(SDraw& d)
{
    if (!m_bVisible)
        return;
    DrawBack(d);
    DrawMiddle(d);
    DrawFront(d);
}
