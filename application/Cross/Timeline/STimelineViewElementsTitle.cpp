/*
 * Builds the ruler pane and forwards the view controller's notifications to its two items.
 * Initialize creates the ruler first and puts the marker lane after it when the project has a
 * master marker track. The item pointers are borrowed from the view's item list, so the removal
 * methods clear them before the base removes the items. SetController and the destructor keep the
 * view controller's ruler pointer in step with this pane, and a range change pulls the playhead up
 * to the new start.
 */
#include "STimelineViewElementsTitle.h"

#include "SElementsMarkersItem.h"
#include "SElementsRulerItem.h"
#include "SProjectData.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"

STimelineViewElementsTitle::STimelineViewElementsTitle() = default;

STimelineViewElementsTitle::~STimelineViewElementsTitle()
{
    // Unregisters just when this pane is still the registered one; another pane may have taken the
    // place since.
    if (GetViewController() != nullptr && GetViewController()->GetRulerView() == this)
        GetViewController()->SetRulerView(nullptr);
    // The items give their snap clients back while the controller is there.
    RemoveAll();
}

void STimelineViewElementsTitle::Initialize()
{
    // RemoveItem clears the member as well, so a repeated Initialize does not leave two rulers or
    // two marker lanes.
    if (m_pRulerItem != nullptr)
        RemoveItem(m_pRulerItem, true);
    if (m_pMarkersItem != nullptr)
        RemoveItem(m_pMarkersItem, true);

    STNRProjectController* controller = GetProjectController();
    auto* ruler = new SElementsRulerItem;
    ruler->SetProjectController(controller);
    AddItem(ruler);
    m_pRulerItem = ruler;
    InitializeItem(ruler);
    // The ruler raised its playhead to the range's start; a play position
    // before the range follows it there.
    if (GetViewController() != nullptr && GetViewController()->GetPlayTime() < GetMaxStartTime())
        ruler->SetPlayheadAndLocate(GetMaxStartTime());

    SProjectData* project = controller != nullptr ? controller->GetProjectData() : nullptr;
    SSeqTrackBasePtr markerTrack = project != nullptr ? project->GetMasterMarkerTrack() : SSeqTrackBasePtr();
    // Without a project or a master marker track the lane is left out and its pointer stays null,
    // which the forwarding methods test for.
    if (markerTrack != nullptr) {
        auto* lane = new SElementsMarkersItem;
        lane->SetProjectController(controller);
        lane->SetMarkerTrack(markerTrack);
        InsertAfter(ruler, lane);
        m_pMarkersItem = lane;
        InitializeItem(lane);
    }
    ArrangeItems();
    Invalidate();
}

// The members are cleared even when the item is not destroyed, because it no longer belongs to
// this view.
bool STimelineViewElementsTitle::RemoveItem(STimelineItem* item, bool destroy)
{
    if (item != nullptr && item == m_pMarkersItem)
        m_pMarkersItem = nullptr;
    if (item != nullptr && item == m_pRulerItem)
        m_pRulerItem = nullptr;
    return STimelineViewBase::RemoveItem(item, destroy);
}

void STimelineViewElementsTitle::RemoveAll()
{
    m_pMarkersItem = nullptr;
    m_pRulerItem = nullptr;
    STimelineViewBase::RemoveAll();
}

void STimelineViewElementsTitle::SetController(STNRProjectController* controller)
{
    // Runs before the base takes the new controller, since afterwards GetViewController would no
    // longer lead to the old one.
    if (GetViewController() != nullptr && GetViewController()->GetRulerView() == this)
        GetViewController()->SetRulerView(nullptr);
    STimelineViewBase::SetController(controller);
    if (GetViewController() != nullptr)
        GetViewController()->SetRulerView(this);
}

void STimelineViewElementsTitle::SetMaxRange(const STime& start, const STime& end)
{
    // The base must store the range first, as GetMaxStartTime is read next. A playhead at 1.0
    // moves to 3.0 when the range now starts at 3.0; one beyond the new end is not moved.
    STimelineViewBase::SetMaxRange(start, end);
    if (m_pRulerItem != nullptr && m_pRulerItem->GetPlayheadTime() < GetMaxStartTime())
        m_pRulerItem->SetPlayheadAndLocate(GetMaxStartTime());
}

int32_t STimelineViewElementsTitle::GetViewDimension() const
{
    return GetVisibleViewRect().Width();
}

void STimelineViewElementsTitle::EndMarkerHighlight()
{
    if (m_pRulerItem != nullptr)
        m_pRulerItem->EndGhost();
}

void STimelineViewElementsTitle::StartGhostPlayhead()
{
    if (m_pRulerItem != nullptr)
        m_pRulerItem->StartGhost();
}

void STimelineViewElementsTitle::SetPlayheadTime(const STime& t)
{
    if (m_pRulerItem != nullptr)
        m_pRulerItem->SetPlayheadTime(t);
}

bool STimelineViewElementsTitle::HasMarkerAt(const STime& t) const
{
    // Without a marker lane the answer is false.
    return m_pMarkersItem != nullptr && m_pMarkersItem->HasMarkerAt(t);
}

void STimelineViewElementsTitle::OnRefVideoChanged()
{
    if (m_pMarkersItem != nullptr)
        m_pMarkersItem->RefreshAndRedraw();
}

void STimelineViewElementsTitle::OnTrackChanged(SSeqTrackBase* track, const SBitFlags& flags)
{
    if (m_pMarkersItem != nullptr)
        m_pMarkersItem->OnTrackChanged(track, flags);
}
