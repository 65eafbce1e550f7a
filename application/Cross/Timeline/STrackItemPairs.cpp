#include "STrackItemPairs.h"

#include "SAudioItem.h"
#include "SAudioLabelItem.h"
#include "STimelineView.h"
#include "STrackGroup.h"
#include "STrackLabelGroup.h"

#include <memory>

namespace {
void TrackItemPairsPlace(STimelineLabelItem* header, STrackItemPairs::eWhere where, STimelineLabelItem* reference,
                         STimelineView* headers, STimelineView* lanes)
{
    STimelineElementItem* lane = header->GetElementItem();
    STimelineElementItem* referenceLane = reference != nullptr ? reference->GetElementItem() : nullptr;
    if (where == STrackItemPairs::kBefore && reference != nullptr) {
        headers->InsertBefore(reference, header);
        if (lane != nullptr && lanes != nullptr)
            lanes->InsertBefore(referenceLane, lane);
    } else if (where == STrackItemPairs::kAfter && reference != nullptr) {
        headers->InsertAfter(reference, header);
        if (lane != nullptr && lanes != nullptr)
            lanes->InsertAfter(referenceLane, lane);
    } else {
        headers->AddItem(header);
        if (lane != nullptr && lanes != nullptr)
            lanes->AddItem(lane);
    }
}
} // namespace

STimelineLabelItem* STrackItemPairs::Create(const SSeqTrackBasePtr& track, int32_t kind, eWhere where,
                                            STimelineLabelItem* reference, STimelineView* headers,
                                            STimelineView* lanes, STNRProjectController* project)
{
    if (!track || headers == nullptr || lanes == nullptr)
        return nullptr;
    std::unique_ptr<STimelineLabelItem> header;
    std::unique_ptr<STimelineElementItem> lane;
    if (kind == STrackLabelGroup::kKind) {
        header = std::make_unique<STrackLabelGroup>();
        lane = std::make_unique<STrackGroup>();
    } else if (kind == SAudioLabelItem::kKind) {
        header = std::make_unique<SAudioLabelItem>();
        lane = std::make_unique<SAudioItem>();
    } else {
        return nullptr;
    }
    header->SetTrack(track);
    header->SetProjectController(project);
    header->SetElementItem(lane.get());
    lane->SetHeader(header.get());
    lane->SetProjectController(project);
    STimelineElementItem* placedLane = lane.release();
    STimelineLabelItem* placed = header.release();
    TrackItemPairsPlace(placed, where, reference, headers, lanes);
    // The header initialises its lane with it (the lane takes its height).
    headers->InitializeItem(placed);
    placedLane->RefreshSnapPoints();
    return placed;
}

void STrackItemPairs::Insert(STimelineLabelItem* header, eWhere where, STimelineLabelItem* reference,
                             STimelineView* headers, STimelineView* lanes)
{
    if (header == nullptr || headers == nullptr)
        return;
    TrackItemPairsPlace(header, where, reference, headers, lanes);
    header->SetShow(true);
    header->OnAttach(true);
    if (STimelineElementItem* lane = header->GetElementItem())
        lane->SetShow(true);
}

void STrackItemPairs::Remove(STimelineLabelItem* header, bool hide)
{
    if (header == nullptr)
        return;
    if (hide)
        header->OnAttach(false);
    STimelineElementItem* lane = header->GetElementItem();
    if (lane != nullptr && lane->GetTimeline() != nullptr)
        lane->GetTimeline()->RemoveItem(lane, false);
    if (header->GetTimeline() != nullptr)
        header->GetTimeline()->RemoveItem(header, false);
    if (hide) {
        header->SetShow(false);
        if (lane != nullptr)
            lane->SetShow(false);
    }
}
