/*
 * Keeps the two controller pointers in step, so a pane holds a view controller exactly when it has
 * a project controller.
 */
#include "STimelineViewBase.h"

#include "STNRProjectController.h"

void STimelineViewBase::SetController(STNRProjectController* controller)
{
    m_pProjectController = controller;
    m_pViewController = controller != nullptr ? &controller->GetViewController() : nullptr;
}

int32_t STimelineViewBase::GetItemKindAt(const SPoint& p) const
{
    const STimelineItem* item = GetItemFromPoint(p);
    return item != nullptr ? item->GetTag() : 0;
}
