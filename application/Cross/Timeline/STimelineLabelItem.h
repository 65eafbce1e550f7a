// STimelineLabelItem: the base of every track header, the row on the left of
// the timeline that names a track. It keeps itself and its paired lane row
// (STimelineElementItem) at one height: setting the header's height sets the
// lane's too. Destroying the header clears the lane's header pointer.
// Interface thread only.
#pragma once

#include "STimelineItem.h"

#include <cstdint>

class STNRProjectController;
class STimelineElementItem;

class STimelineLabelItem : public STimelineItem {
public:
    STimelineLabelItem() = default;
    ~STimelineLabelItem() override;

    // Sets the header's height and the paired lane's.
    void SetHeight(int32_t height) override;

    // The height of a collapsed header and the largest height; 0 for a header
    // that has no such limit.
    virtual int32_t GetCollapsedHeight() const { return 0; }
    virtual int32_t GetMaxHeight() const { return 0; }

    STimelineElementItem* GetElementItem() const { return m_pElementItem; }
    void SetElementItem(STimelineElementItem* item) { m_pElementItem = item; }
    STNRProjectController* GetProjectController() const { return m_pProjectController; }
    void SetProjectController(STNRProjectController* controller) { m_pProjectController = controller; }
    STimelineLabelItem* GetParentHeader() const { return m_pParentHeader; }
    void SetParentHeader(STimelineLabelItem* parent) { m_pParentHeader = parent; }

private:
    STimelineLabelItem* m_pParentHeader = nullptr;
    STimelineElementItem* m_pElementItem = nullptr;
    STNRProjectController* m_pProjectController = nullptr;
};
