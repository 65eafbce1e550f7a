/*
 * Lays out and draws a track row as stacked bands: element bodies on top, a lane strip under a
 * separator in split mode, and a mood lane along the bottom. SetHeight places the separator by
 * counting up from the bottom, and the rect getters and hit tests take their rows from it and from
 * RowAboveBottom, so their row constants have to change together. Moods are the parameters of an
 * element's mix track: their boxes are painted with the element's background, their icons and
 * names with the element itself. One icon image is shared by the rows.
 */
#include "STrackGroup.h"

#include "SDraw.h"
#include "SElementGroup.h"
#include "SMixTrack.h"
#include "SSeqElementVantrel.h"
#include "STimelineColors.h"
#include "STimelineImage.h"
#include "STimelineLabelItem.h"
#include "STimelineView.h"

#include <memory>

namespace {
// Built on first use; the returned reference lets the constructor fill the pointer itself.
std::unique_ptr<STimelineImage>& TrackGroupMoodIcon()
{
    static std::unique_ptr<STimelineImage> s_TrackGroupMoodIcon;
    return s_TrackGroupMoodIcon;
}

// The mix track of a cue element; null for other elements.
const SMixTrack* TrackGroupMixTrack(const SElementPtr& element)
{
    // Casting a null pointer yields null, so an empty element simply has no mix track. The result
    // is borrowed and lasts only as long as something else holds the mix track.
    const auto* group = dynamic_cast<const SElementGroup*>(element.get());
    return group != nullptr ? group->GetMixTrackSPtr().get() : nullptr;
}

// Rows the split mode keeps below the separator for the lanes and the mood
// lane, and that the mood lane alone takes.
constexpr int32_t kTrackGroupSplitRows = 46;
constexpr int32_t kTrackGroupMoodRows = 22;
} // namespace

STrackGroup::STrackGroup()
{
    SetTag(kTag);
    SetValueScale(-0.8f, 0.8f);
    SetTopIndent(2);
    SetBottomIndent(2);
    SetTopDataOffset(16);
    // PurgeMoodIcon leaves the object in place, so a later constructor checks IsEmpty and sets the
    // image again instead of making a second object.
    if (!TrackGroupMoodIcon())
        TrackGroupMoodIcon() = std::make_unique<STimelineImage>("MoodIcon");
    else if (TrackGroupMoodIcon()->IsEmpty())
        TrackGroupMoodIcon()->SetImage("MoodIcon");
}

const STimelineImage* STrackGroup::GetMoodIcon()
{
    return TrackGroupMoodIcon().get();
}

void STrackGroup::PurgeMoodIcon()
{
    if (TrackGroupMoodIcon())
        TrackGroupMoodIcon()->StaticPurge();
}

// The mode is asked of the header on each call, while the separator keeps the value SetHeight gave
// it. After the header's timing lanes change, SetHeight has to run again for the two to agree.
// Without a header the row is not split.
bool STrackGroup::IsSplitMode() const
{
    const STimelineLabelItem* header = GetHeader();
    return header != nullptr && header->HasTimingLanes();
}

void STrackGroup::SetHeight(int32_t height)
{
    // With height 100 and a bottom margin of 2, the separator lands at 52 in split mode and at 76
    // otherwise. A split row of height 40 gives -8, which the geometry methods treat as no
    // separator.
    const int32_t below = IsSplitMode() ? kTrackGroupSplitRows : kTrackGroupMoodRows;
    SetSeparator(height - GetBottomMargin() - below);
    STimelineElementItem::SetHeight(height);
    SetValueRange(GetVolumeRange().GetStart(), GetVolumeRange().GetEnd());
}

bool STrackGroup::OnDragOver(const SPoint& point, uint32_t dragFlags)
{
    return AcceptDragOver(point, SBitFlags(dragFlags));
}

// Answers true only for the header's own track. Flag bits 7 to 9 (0x380) redraw the mood lane and
// refresh the snap points; bits 10 and 11 add only the redraw.
bool STrackGroup::OnTrackChanged(const SSeqTrackBase* track, uint32_t flags)
{
    const STimelineLabelItem* header = GetHeader();
    if (header == nullptr || track == nullptr || track != header->GetTrack().get()) {
        // The header's volume track is the track item's to redraw; it stays
        // on offer to the other items either way.
        STrackItem::OnTrackChanged(track, flags);
        return false;
    }
    if ((flags & 0xF80) != 0)
        InvalidateRect(GetMoodLaneRect());
    if ((flags & 0x380) != 0)
        RefreshSnapPoints();
    STrackItem::OnTrackChanged(track, flags);
    return true;
}

// Geometry --------------------------------------------------------------------

bool STrackGroup::IsInMoodLane(const SPoint& p) const
{
    // The topmost row of this band lies above GetMoodRect, which starts at 22, so a point there is
    // in the lane but FindMoodAt finds nothing.
    return RowAboveBottom(23) <= p.Y() && p.Y() < RowAboveBottom(1);
}

SRect STrackGroup::GetMoodRect(const STime& start, const STime& end) const
{
    return SRect(GetPos(start), RowAboveBottom(22), GetPos(end), RowAboveBottom(1));
}

SRect STrackGroup::GetMoodLaneRect() const
{
    const SRect item = GetItemRect();
    return SRect(item.Left(), RowAboveBottom(23), item.Right(), GetTop() + GetHeight() - 1);
}

bool STrackGroup::IsInBlockLane(const SPoint& p) const
{
    const int32_t separator = GetSeparatorOffset();
    if (!IsSplitMode() || separator < 1)
        return false;
    // The first 10 rows under the separator do not count as a hit. GetBlockRect leaves out the
    // same rows, whereas GetBlockStripRect includes them.
    return GetTop() + separator + 10 <= p.Y() && p.Y() < RowAboveBottom(23);
}

SRect STrackGroup::GetElementAreaRect() const
{
    const SRect item = GetItemRect();
    const int32_t separator = GetSeparatorOffset();
    // Without a usable separator the element area runs down to the mood lane, so a split row that
    // is too low still gets one.
    const int32_t bottom = IsSplitMode() && separator >= 1 ? GetTop() + separator : RowAboveBottom(23);
    return SRect(item.Left(), GetTop(), item.Right(), bottom);
}

SRect STrackGroup::GetLanesRect() const
{
    const int32_t separator = GetSeparatorOffset();
    if (!IsSplitMode() || separator <= 0)
        return SRect();
    const SRect item = GetItemRect();
    return SRect(item.Left(), GetTop() + separator, item.Right(), RowAboveBottom(23));
}

SRect STrackGroup::GetElementRect(const SRangeTime& range) const
{
    const int32_t separator = GetSeparatorOffset();
    const int32_t bottom = IsSplitMode() && separator > 0 ? GetTop() + separator : RowAboveBottom(23);
    return SRect(GetPos(range.GetStart()), GetTop() + GetTopMargin(), GetPos(range.GetEnd()), bottom);
}

SRect STrackGroup::GetBlockStripRect(const SRangeTime& range) const
{
    const int32_t separator = GetSeparatorOffset();
    if (!IsSplitMode() || separator < 1)
        return SRect();
    return SRect(GetPos(range.GetStart()), GetTop() + separator, GetPos(range.GetEnd()), RowAboveBottom(23));
}

SRect STrackGroup::GetBlockRect(int32_t x1, int32_t x2) const
{
    const int32_t separator = GetSeparatorOffset();
    if (!IsSplitMode() || separator <= 0)
        return SRect();
    return SRect(x1, GetTop() + separator + 10, x2, RowAboveBottom(23));
}

boost::shared_ptr<SMixParam> STrackGroup::FindMoodAt(const SPoint& p) const
{
    const SSeqTrackEdit* track = GetEditTrack();
    if (track == nullptr)
        return {};
    // The first element whose mood rect holds the point decides: if it has no mix track or no mood
    // there, the search ends empty and later elements are not tried.
    for (const SElementPtr& element : track->GetElements()) {
        if (!GetMoodRect(element->GetStart(), element->GetEnd()).PtInRect(p))
            continue;
        const SMixTrack* mixes = TrackGroupMixTrack(element);
        if (mixes == nullptr)
            return {};
        for (const SParamPtr& point : mixes->GetParams()) {
            if (GetMoodRect(point->GetStart(), point->GetEnd()).PtInRect(p))
                return boost::dynamic_pointer_cast<SMixParam>(point);
        }
        return {};
    }
    return {};
}

// Drawing -----------------------------------------------------------------------

void STrackGroup::DrawElementBack(SDraw& d, const SElementPtr& element, const SRect& clip) const
{
    STrackItem::DrawElementBack(d, element, clip);
    DrawMoodLane(d, element, clip);
}

void STrackGroup::DrawElement(SDraw& d, const SElementPtr& element, const SRect& clip) const
{
    DrawMoodNames(d, element, clip);
    STrackItem::DrawElement(d, element, clip);
}

void STrackGroup::DrawMoodLane(SDraw& d, const SElementPtr& element, const SRect& clip) const
{
    if (!element)
        return;
    // Keeps the boxes clear of the element's outer edges, by one more column when it is selected.
    // Only the first and last mood are inset; inner borders stay on their exact times.
    const int32_t inset = element->IsSelected() ? 2 : 1;
    SRect lane = GetMoodRect(element->GetStart(), element->GetEnd());
    ClipRectToView(lane);
    if (lane.IsEmpty() || !lane.Intersect(clip))
        return;
    if (const auto* cue = dynamic_cast<const SSeqElementVantrel*>(element.get());
        cue != nullptr && cue->IsTimingControlEnabled())
        d.Line(lane.Left() + inset, lane.Top(), lane.Right() - inset, lane.Top(), STimelineColors::Entry(85));

    const SMixTrack* mixes = TrackGroupMixTrack(element);
    if (mixes == nullptr)
        return;
    const auto& moods = mixes->GetParams();
    size_t index = 0;
    for (const SParamPtr& point : moods) {
        const bool first = index == 0;
        // The index advances before any continue, so moods that are skipped still count. With
        // three moods the third raises it from 2 to 3 and is last; a single mood is both first and
        // last.
        const bool last = ++index == moods.size();
        SRect r = GetMoodRect(point->GetStart(), point->GetEnd());
        if (first)
            r.SetLeft(r.Left() + inset);
        if (last)
            r.SetRight(r.Right() - inset);
        ClipRectToView(r);
        if (r.IsEmpty() || !r.Intersect(clip))
            continue;
        d.DrawBox(r, STimelineColors::Entry(82));
        if (!last) {
            d.Line(r.Right() - 1, r.Top(), r.Right() - 1, r.Bottom() - 1, STimelineColors::Entry(86));
            const auto* mood = dynamic_cast<const SMixParam*>(point.get());
            const STimelineView* view = GetTimeline();
            // The wedge has its upright side on the divider and narrows to the left along the top:
            // with r.Right() at 200 and w at 30, its corners are (199, top), (199, bottom) and
            // (170, top).
            if (mood != nullptr && view != nullptr && r.Width() > 20 && mood->GetTransitionDuration() > STime(0.0)) {
                const int32_t w = view->TimeToPixels(mood->GetTransitionDuration());
                d.DrawTriangle(SPoint(r.Right() - 1, r.Top()), SPoint(r.Right() - 1, r.Bottom() - 1),
                               SPoint(r.Right() - w, r.Top()), STimelineColors::Entry(87));
            }
        }
        if (point->IsSelected())
            d.DrawFrameBox(r, STimelineColors::Entry(48));
    }
}

void STrackGroup::DrawMoodNames(SDraw& d, const SElementPtr& element, const SRect& clip) const
{
    // A null element also leaves here, so the element is dereferenced below only when it exists.
    const SMixTrack* mixes = TrackGroupMixTrack(element);
    if (mixes == nullptr)
        return;
    const int32_t inset = element->IsSelected() ? 2 : 1;
    const auto& moods = mixes->GetParams();
    size_t index = 0;
    for (const SParamPtr& point : moods) {
        const bool first = index == 0;
        const bool last = ++index == moods.size();
        const auto* mood = dynamic_cast<const SMixParam*>(point.get());
        if (mood == nullptr)
            continue;
        // Not clipped to the view, unlike in DrawMoodLane, so icon and name keep their distance
        // from the mood's start when that start is scrolled out.
        SRect r = GetMoodRect(point->GetStart(), point->GetEnd());
        if (first)
            r.SetLeft(r.Left() + inset);
        if (last)
            r.SetRight(r.Right() - inset);
        const SRect icon(r.Left() + 7, r.Top() + 2, r.Left() + 21, r.Top() + 17);
        if (TrackGroupMoodIcon() && icon.Intersect(clip))
            TrackGroupMoodIcon()->Draw(d, icon);
        // A mood from 100 to 180 gets its name between 123 and 172. At a width of 31 or less no
        // columns remain and the name is left out.
        const SRect name(r.Left() + 23, r.Top() + 3, r.Right() - 8, r.Top() + 13);
        if (!name.IsEmpty() && name.Intersect(clip))
            d.DrawText(mood->GetName(), name, STimelineColors::Entry(point->IsSelected() ? 84 : 83), 10, 0, false);
    }
}

void STrackGroup::DrawEdgeDragRange(SDraw& d, const SRangeTime& range, bool growing, const SRect& clip) const
{
    // A growing range previews the element body and its mood lane as two boxes, the lane in the
    // colour DrawMoodLane uses; otherwise one rounded box covers just the margin.
    SRect margin = RangeToMargin(range);
    if (margin.IsEmpty() || !margin.Intersect(clip))
        return;
    ClipRectToView(margin);
    if (!growing) {
        FillRoundBox(d, margin, STimelineColors::Entry(55));
        return;
    }
    SRect element = GetElementRect(range);
    ClipRectToView(element);
    element.SetLeft(element.Left() + 1);
    d.DrawBox(element, STimelineColors::Entry(45));
    SRect lane = GetMoodRect(range.GetStart(), range.GetEnd());
    ClipRectToView(lane);
    lane.SetLeft(lane.Left() + 1);
    d.DrawBox(lane, STimelineColors::Entry(82));
}
