/*
 * Keeps the header view and the lane view parallel: when a header is placed or taken out, the same
 * is done for its lane in the other view. New pairs run through Make and Place, which links the
 * two items, hands them to the views and then initialises them. Existing pairs leave through
 * Remove and return through Insert, which does not initialise them again. Restacking is a separate
 * step, Arrange, so several pairs can be changed before it runs once.
 */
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
        // Reached for kAtEnd, and also for kBefore or kAfter with a null reference, so a missing
        // reference appends the pair instead of dropping it.
        headers->AddItem(header);
        if (lane != nullptr && lanes != nullptr)
            lanes->AddItem(lane);
    }
}
} // namespace

STrackItemPairs::Pair STrackItemPairs::Make(int32_t kind)
{
    Pair pair;
    if (kind == STrackLabelGroup::kKind) {
        pair.header = std::make_unique<STrackLabelGroup>();
        pair.lane = std::make_unique<STrackGroup>();
    } else if (kind == SAudioLabelItem::kKind) {
        pair.header = std::make_unique<SAudioLabelItem>();
        pair.lane = std::make_unique<SAudioItem>();
    }
    return pair;
}

STimelineLabelItem* STrackItemPairs::Place(Pair pair, int32_t kind, const SSeqTrackBasePtr& track, eWhere where,
                                           STimelineLabelItem* reference, STimelineView* headers, STimelineView* lanes,
                                           STNRProjectController* project)
{
    // The pair was passed by value, so an early return deletes whatever it holds. A kind that Make
    // does not know ends here too, with both pointers null.
    if (!pair.header || !pair.lane || headers == nullptr)
        return nullptr;
    pair.header->SetTag(kind);
    pair.lane->SetTag(kind);
    pair.header->SetTrack(track);
    pair.header->SetProjectController(project);
    pair.header->SetElementItem(pair.lane.get());
    pair.lane->SetHeader(pair.header.get());
    pair.lane->SetProjectController(project);
    // The pair must be released before this function returns, or the unique_ptrs would delete
    // items that the views still list.
    STimelineElementItem* placedLane = pair.lane.release();
    STimelineLabelItem* placed = pair.header.release();
    TrackItemPairsPlace(placed, where, reference, headers, lanes);
    // The header initialises its lane with it (the lane takes its height).
    headers->InitializeItem(placed);
    placedLane->RefreshSnapPoints();
    return placed;
}

STimelineLabelItem* STrackItemPairs::Create(const SSeqTrackBasePtr& track, int32_t kind, eWhere where,
                                            STimelineLabelItem* reference, STimelineView* headers, STimelineView* lanes,
                                            STNRProjectController* project)
{
    if (!track || headers == nullptr || lanes == nullptr)
        return nullptr;
    return Place(Make(kind), kind, track, where, reference, headers, lanes, project);
}

void STrackItemPairs::Insert(STimelineLabelItem* header, eWhere where, STimelineLabelItem* reference,
                             STimelineView* headers, STimelineView* lanes)
{
    if (header == nullptr || headers == nullptr)
        return;
    TrackItemPairsPlace(header, where, reference, headers, lanes);
    // Unlike Place, this calls no InitializeItem: the pair was set up when it was made, and only
    // its shown state and attachment are restored.
    header->SetShow(true);
    header->OnAttach(true);
    if (STimelineElementItem* lane = header->GetElementItem())
        lane->SetShow(true);
}

void STrackItemPairs::Remove(STimelineLabelItem* header, bool hide)
{
    if (header == nullptr)
        return;
    // The header hears of the detachment while it is still in its view, the mirror of Insert,
    // where OnAttach(true) follows the placing.
    if (hide)
        header->OnAttach(false);
    STimelineElementItem* lane = header->GetElementItem();
    // Each half is removed from the view it reports itself to be in, so a pair with one half
    // placed, or neither, is handled as well.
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

void STrackItemPairs::Arrange(STimelineView* headers, STimelineView* lanes, bool resize)
{
    if (headers != nullptr)
        headers->ArrangeItems();
    if (lanes != nullptr) {
        lanes->ArrangeItems();
        if (resize) {
            lanes->AdjustSize();
            lanes->Invalidate();
        }
    }
    if (resize && headers != nullptr)
        headers->Invalidate();
}
