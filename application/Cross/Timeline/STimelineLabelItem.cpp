#include "STimelineLabelItem.h"

#include "STimelineElementItem.h"

STimelineLabelItem::~STimelineLabelItem()
{
    if (m_pElementItem != nullptr && m_pElementItem->GetHeader() == this)
        m_pElementItem->SetHeader(nullptr);
}

void STimelineLabelItem::SetHeight(int32_t height)
{
    STimelineItem::SetHeight(height);
    if (m_pElementItem != nullptr)
        m_pElementItem->SetHeight(height);
}
