// SInfoLabelItem: the 31-row heading above the track headers, in the corner
// pane left of the ruler. It labels the columns of the headers' buttons with
// four small images (layers, solo, mute, lock) and reacts to nothing.
// The project controller is not owned. Interface thread only.
#pragma once

#include "STimelineImage.h"
#include "STimelineItem.h"

#include <cstdint>

class STNRProjectController;

class SInfoLabelItem : public STimelineItem {
public:
    static constexpr int32_t kKind = 0;
    static constexpr int32_t kHeight = 31;

    SInfoLabelItem();
    ~SInfoLabelItem() override;

    void SetProjectController(STNRProjectController* controller) { m_pProjectController = controller; }
    STNRProjectController* GetProjectController() const { return m_pProjectController; }

    void DrawBack(SDraw& d, const SRect& clip) const override;

    // Where each column image is drawn, in view coordinates (the heading is
    // its view's only item, at row 0): layers, solo, mute, lock.
    static SRect GetImageRect(int32_t column);
    static constexpr int32_t kNumColumns = 4;

private:
    STimelineImage m_Images[kNumColumns];
    STNRProjectController* m_pProjectController = nullptr;
};
