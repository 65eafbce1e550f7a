// STimelineElementItem: the common base of the lane rows in the elements view
// (track, audio and group lanes). Each lane row is paired with the header row
// of the same track (STimelineLabelItem); both always have the same height:
// the lane takes the header's height when it is initialised and the header
// resizes both afterwards. The bare class is never shown on the timeline.
//
// Whoever creates a pair sets item.header, header.element item and both
// project controllers before the item is initialised. Destroying either one
// clears the other's pointer. Interface thread only.
#pragma once

#include "SRect.h"
#include "STimelineItemScale.h"

#include <cstdint>

class SDraw;
class STNRProjectController;
class STimelineLabelItem;

class STimelineElementItem : public STimelineItemScale {
public:
    STimelineElementItem() = default;
    ~STimelineElementItem() override;

    // Takes the header's current height; a header must be set.
    void Initialize() override;
    // Element lanes register their snap points in the derived items.
    void RefreshSnapPoints() override {}

    // A drag hovering over the item; true when the item accepted it and
    // became the drop target. The bare item refuses.
    virtual bool OnDragOver(const SPoint& point, uint32_t dragFlags);
    // Called on the previous drop target when the drag leaves it.
    virtual void InvalidateDragGhosts() {}
    // Fills the item's background where it meets the clip and draws its top
    // and bottom separator lines across the span, each only where its row
    // lies within the clip.
    virtual void DrawBackground(SDraw& d, const SRect& span, const SRect& clip, int32_t unused) const;

    // Takes the item out of its view without deleting it and inserts it again
    // at the index; false when it is in no view or the index is out of range.
    bool MoveTo(int32_t index);

    STimelineLabelItem* GetHeader() const { return m_pHeader; }
    void SetHeader(STimelineLabelItem* header) { m_pHeader = header; }
    STNRProjectController* GetProjectController() const { return m_pProjectController; }
    void SetProjectController(STNRProjectController* controller) { m_pProjectController = controller; }

private:
    STimelineLabelItem* m_pHeader = nullptr;
    STNRProjectController* m_pProjectController = nullptr;
};
