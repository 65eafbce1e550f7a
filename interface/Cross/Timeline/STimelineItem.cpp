/*
 * Gives a timeline item its place and its drawing order. Horizontal positions come from the
 * timeline, which maps times to pixels; vertical ones come from the item's own top and height.
 * Repaint requests go through the timeline too, and do nothing without one.
 */
#include "STimelineItem.h"

#include "SDraw.h"
#include "STimelineView.h"

void STimelineItem::DrawBack(SDraw& d, const SRect& r) const
{
    // Painting only the overlap keeps the background inside the item when r reaches beyond it.
    SRect area;
    if (!GetItemRect().Intersect(r, area))
        return;
    if (m_Background.IsValid())
        d.DrawBox(area, m_Background);
    else
        d.EraseBox(area);
}

SRect STimelineItem::GetItemRect() const
{
    const int32_t left = m_pTimeline != nullptr ? m_pTimeline->GetViewLeft() : 0;
    const int32_t right = m_pTimeline != nullptr ? m_pTimeline->GetViewRight() : 0;
    // The bottom is the item's last row, not one past it: top 40 and height 20 give 59.
    return SRect(left, m_Top, right, m_Top + m_Height - 1);
}

SRect STimelineItem::GetMarginRect() const
{
    SRect r = GetItemRect();
    // Both indents are used as y positions, not as distances from the item's edges.
    r.SetTop(GetTopIndent());
    r.SetBottom(GetBottomIndent());
    return r;
}

SRect STimelineItem::RangeToRect(const SRangeTime& r) const
{
    return SRect(GetPos(r.GetStart()), m_Top, GetPos(r.GetEnd()), m_Top + m_Height - 1);
}

SRect STimelineItem::RangeToMargin(const SRangeTime& r) const
{
    return SRect(GetPos(r.GetStart()), GetTopIndent(), GetPos(r.GetEnd()), GetBottomIndent());
}

int32_t STimelineItem::GetPos(const STime& t) const
{
    return m_pTimeline != nullptr ? m_pTimeline->TimeToPos(t) : 0;
}

STime STimelineItem::GetTime(int32_t pos) const
{
    return m_pTimeline != nullptr ? m_pTimeline->PosToTime(pos) : STime();
}

void STimelineItem::Draw(SDraw& d) const
{
    if (m_bShown && m_bDrawingEnabled)
        Draw(d, GetItemRect());
}

void STimelineItem::Draw(SDraw& d, const SRect& r) const
{
    // Tested here as well, since this overload can be called directly with a partial rectangle.
    if (!m_bShown || !m_bDrawingEnabled)
        return;
    DrawBack(d, r);
    DrawMiddle(d, r);
    DrawFront(d, r);
}

void STimelineItem::Invalidate() const
{
    if (m_pTimeline != nullptr)
        m_pTimeline->InvalidateItem(this);
}

void STimelineItem::InvalidateRect(const SRect& r) const
{
    if (m_pTimeline != nullptr)
        m_pTimeline->Invalidate(r);
}

void STimelineItem::Refresh(SDraw& d) const
{
    if (m_pTimeline != nullptr)
        m_pTimeline->RefreshItem(d, this);
}
