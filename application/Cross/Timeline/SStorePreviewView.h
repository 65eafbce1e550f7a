// SStorePreviewView: the clip preview's timeline: a ruler with the playhead
// over one lane (SStorePreviewItem) that shows the store panel's auditioned
// element. The time scale first runs from 0 to an hour; SetProjectLength
// makes it end 10 minutes after the preview project. The playhead is a line
// over the whole view in colour 19; moving it repaints 2 pixels around its
// old and new columns.
//
// The preview project is the project of the store panel's music-search
// controller, looked up in the main window when first needed (and again while
// none is found), unless one was handed over with SetPreviewProject. The
// ruler's double click plays through the preview's transport: the store
// panel of the main window, unless one was handed over with
// SetPreviewTransport. The view owns its items. Interface thread only.
#pragma once

#include "STimelineView.h"

#include <cstdint>

class SElementsRulerItem;
class SProjectController;
class SStorePreviewItem;
class STransportInterface;

class SStorePreviewView : public STimelineView {
public:
    static constexpr double kInitialMaxSeconds = 3600.0;
    static constexpr double kTailMinutes = 10.0;
    // Columns repainted on each side of the playhead.
    static constexpr int32_t kPlayheadRepaint = 2;

    SStorePreviewView();
    ~SStorePreviewView() override;

    void Initialize() override;
    void Draw(SDraw& d, const SRect& clip) const override;
    using STimelineView::Draw;
    int32_t GetViewDimension() const override;

    void SetPlayheadTime(const STime& t);
    const STime& GetPlayheadTime() const { return m_PlayheadTime; }
    int32_t GetLastPlayheadX() const { return m_LastPlayheadX; }
    void SetProjectLength(const STime& length);

    // The preview project's controller, or null while there is none.
    SProjectController* GetPreviewProject() const;
    // Also the ruler's.
    void SetPreviewProject(SProjectController* project);
    void SetPreviewTransport(STransportInterface* transport);
    SStorePreviewItem* GetLaneItem() const { return m_pLane; }
    SElementsRulerItem* GetRulerItem() const { return m_pRuler; }

private:
    void InvalidatePlayheadBand(int32_t x);

    mutable SProjectController* m_pProject = nullptr;
    SElementsRulerItem* m_pRuler = nullptr;
    SStorePreviewItem* m_pLane = nullptr;
    STime m_PlayheadTime;
    mutable int32_t m_LastPlayheadX = -1;
};
