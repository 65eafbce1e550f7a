/*
 * Provides what lane rows share: pairing with a header row, taking over its height, changing
 * position in the view, and drawing the background with separator lines.
 */
#include "STimelineElementItem.h"

#include "SDraw.h"
#include "STimelineColors.h"
#include "STimelineLabelItem.h"
#include "STimelineView.h"

STimelineElementItem::~STimelineElementItem()
{
    // The header may have been paired with another lane since, and that link must survive.
    if (m_pHeader != nullptr && m_pHeader->GetElementItem() == this)
        m_pHeader->SetElementItem(nullptr);
}

void STimelineElementItem::Initialize()
{
    STimelineItemScale::Initialize();
    if (m_pHeader != nullptr)
        SetHeight(m_pHeader->GetHeight());
}

bool STimelineElementItem::OnDragOver(const SPoint& /*point*/, uint32_t /*dragFlags*/)
{
    return false;
}

bool STimelineElementItem::MoveTo(int32_t index)
{
    STimelineView* view = GetTimeline();
    if (view == nullptr)
        return false;
    // Passing false keeps the item alive for reinsertion. The index therefore applies to the list
    // without this item.
    if (!view->RemoveItem(this, false))
        return false;
    return view->InsertAt(index, this);
}

void STimelineElementItem::DrawBackground(SDraw& d, const SRect& span, const SRect& clip, int32_t /*unused*/) const
{
    DrawBack(d, clip);
    const STimelineColors* colors = STimelineColors::Get();
    if (colors == nullptr)
        return;
    // Top 100 and height 50 put the separators on rows 100 and 149, both inside the item.
    const SColor& line = colors->GetColor(18);
    // SRect's bottom is exclusive: a row lies within the clip when top <= row < bottom.
    for (int32_t row : {GetTop(), GetTop() + GetHeight() - 1}) {
        if (row >= clip.Top() && row < clip.Bottom())
            d.Line(span.Left(), row, span.Right() - 1, row, line);
    }
}
