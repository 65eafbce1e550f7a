// STimelineViewInfoTitle: the corner pane above the track headers, left of
// the ruler pane. It does not scroll with time; its only item is the column
// heading of the headers, made at construction and owned as its item.
// Interface thread only.
#pragma once

#include "STimelineViewBase.h"

class SInfoLabelItem;

class STimelineViewInfoTitle : public STimelineViewBase {
public:
    STimelineViewInfoTitle();
    ~STimelineViewInfoTitle() override;

    // Also registers this pane as the view controller's corner pane and
    // hands the heading the controller.
    void SetController(STNRProjectController* controller) override;

    SInfoLabelItem* GetHeadingItem() const { return m_pHeadingItem; }

private:
    SInfoLabelItem* m_pHeadingItem = nullptr;
};
