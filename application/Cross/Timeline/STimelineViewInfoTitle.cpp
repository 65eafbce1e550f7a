/*
 * Keeps the view controller's reference to the corner pane in step with the pane's life: set when
 * a controller arrives, cleared on replacement or destruction.
 */
#include "STimelineViewInfoTitle.h"

#include "SInfoLabelItem.h"
#include "STNRViewController.h"

STimelineViewInfoTitle::STimelineViewInfoTitle() : m_pHeadingItem(new SInfoLabelItem)
{
    AddItem(m_pHeadingItem);
    InitializeItem(m_pHeadingItem);
    ArrangeItems();
}

STimelineViewInfoTitle::~STimelineViewInfoTitle()
{
    if (GetViewController() != nullptr && GetViewController()->GetHeaderTitleView() == this)
        GetViewController()->SetHeaderTitleView(nullptr);
}

void STimelineViewInfoTitle::SetController(STNRProjectController* controller)
{
    // Must precede the base call, after which GetViewController() may answer with the new
    // controller; a different pane registered meanwhile stays untouched.
    if (GetViewController() != nullptr && GetViewController()->GetHeaderTitleView() == this)
        GetViewController()->SetHeaderTitleView(nullptr);
    STimelineViewBase::SetController(controller);
    if (GetViewController() != nullptr)
        GetViewController()->SetHeaderTitleView(this);
    if (m_pHeadingItem != nullptr)
        m_pHeadingItem->SetProjectController(controller);
}
