/*
 * Passes on only real changes: a repeated Show, Hide or text does nothing. Initalize comes first,
 * so that there is a window to show. DisplayWindow, not Show or Hide, must update m_bVisible.
 */
#include "SStatusPopupBase.h"

void SStatusPopupBase::Initalize(STimelineView* view)
{
    m_pView = view;
    CreatePopupWindow();
}

void SStatusPopupBase::Show()
{
    if (!m_bVisible)
        DisplayWindow(true);
}

void SStatusPopupBase::Hide()
{
    if (m_bVisible)
        DisplayWindow(false);
}

void SStatusPopupBase::SetTextTop(const SString& text)
{
    if (text == m_Top)
        return;
    m_Top = text;
    InvalidateArea();
}

void SStatusPopupBase::SetTextBottom(const SString& text)
{
    if (text == m_Bottom)
        return;
    m_Bottom = text;
    InvalidateArea();
}
