/*
 * Draws the level line of an audio track's header by reading the track's volume at the playhead,
 * turning it into a fader position and splitting one pixel row between a lit and an unlit part.
 */
#include "SAudioLabelItem.h"

#include "SBitFlags.h"
#include "SDraw.h"
#include "SRect.h"
#include "SSeqTrack.h"
#include "STimelineColors.h"
#include "SVolumeConv.h"

#include <algorithm>

namespace {
// The fader position that fills the box: a gain of 2.
constexpr double kAudioLabelFullScale = 1.41;
} // namespace

SAudioLabelItem::SAudioLabelItem()
{
    SetTag(kKind);
    SetMovable(true);
}

void SAudioLabelItem::GetEdgeLineSpans(int32_t& topFrom, int32_t& topTo, int32_t& bottomFrom, int32_t& bottomTo) const
{
    const SRect r = GetItemRect();
    topFrom = bottomFrom = r.Left();
    topTo = bottomTo = r.Right();
}

void SAudioLabelItem::DrawMiddle(SDraw& d, const SRect& clip) const
{
    auto* track = dynamic_cast<SSeqTrack*>(GetTrack().get());
    const STimelineColors* colors = STimelineColors::Get();
    if (track == nullptr || colors == nullptr)
        return;
    SRect box;
    GetLayerMixRect(GetItemRect(), box);
    // A test only: the box keeps its full width, so the level is right even when just a strip is
    // repainted.
    if (!box.Intersect(clip))
        return;
    const float position = SVolumeConv::GetDisplayFromActualScale(track->GetVolumeAtTime(GetPlayheadTime()));
    SBitFlags usage;
    track->GetLayerUsageUsageAtTime(usage, GetPlayheadTime());
    const bool playing = !usage.IsBitSet(1);

    const int32_t width = box.Right() - box.Left();
    // Rounded to the nearest pixel: position 1.0 in a box 100 wide gives 70.9 + 0.5, so 71 pixels.
    // The clamp keeps a position above 1.41 inside the box.
    const int32_t lit = std::clamp(int32_t(double(position) * width / kAudioLabelFullScale + 0.5), 0, width);
    const int32_t row = box.Top() + (box.Bottom() - box.Top()) / 2;
    // Whole pixels filled, not stroked: a stroked one-pixel line only half
    // covers the pixels at its ends.
    if (lit > 0)
        d.DrawBox(SRect(box.Left(), row, box.Left() + lit, row + 1), colors->GetColor(playing ? 40 : 41));
    if (lit < width)
        d.DrawBox(SRect(box.Left() + lit, row, box.Right(), row + 1), colors->GetColor(39));
}
