// The painting of STrackItem: background, element boxes, waveforms, the
// particles of cues and files, names, frames, the volume curve, the dimming
// of a silenced track and the feedback of moves and extend drags.
#include "STrackItem.h"

#include "SDraw.h"
#include "SElementWaveDrawing.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqElementVantrel.h"
#include "SSeqTrack.h"
#include "SSeqTrackEdit.h"
#include "SSoundClip.h"
#include "SSoundFile.h"
#include "STimelineColors.h"
#include "STimelineImage.h"
#include "STimelineLabelItem.h"
#include "STimelineViewElements.h"
#include "SVolumeConv.h"
#include "SWaveDataSummary.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Elements narrower than these draw less (see DrawParticles).
constexpr int32_t kTrackItemDrawingMinLaneWidth = 21;
// The widths are compared with the content width, which is the box less its inset on both sides.
// Handles are drawn only on selected elements, whose inset is 2, so a box must be 12 pixels wide
// to give the 8 needed here.
constexpr int32_t kTrackItemDrawingMinHandleWidth = 8;
constexpr int32_t kTrackItemDrawingMinMarkWidth = 51;
constexpr int32_t kTrackItemDrawingMinVantrelMarkWidth = 16;
constexpr int32_t kTrackItemDrawingMinNameWidth = 35;
// Beats need a higher zoom than blocks and otherwise share their conditions, so beats never show
// without the blocks they divide.
constexpr uint32_t kTrackItemDrawingBlocksZoom = 50;
constexpr uint32_t kTrackItemDrawingBeatsZoom = 75;

// Whether the element's range meets the time span (either end inside it,
// or it holds the span).
bool TrackItemDrawingOverlaps(const SElementBase& element, const STime& from, const STime& to)
{
    // Both comparisons include equality, so an element that only touches the span counts: one from
    // 2 to 5 meets a span from 5 to 9. Its edge column is then still repainted.
    return element.GetStart() <= to && element.GetEnd() >= from;
}
} // namespace

// ---- Background and boxes --------------------------------------------------------------

void STrackItem::DrawBack(SDraw& d, const SRect& clip) const
{
    const STimelineLabelItem* header = GetHeader();
    if (header == nullptr)
        return;

    // A header may have no track. Such a row is painted as unselected and still gets its
    // background and lines, because the edit track is asked for only after them.
    const bool selected = header->GetTrack() && header->GetTrack()->IsSelected();
    // Only what the clip asks for: a playback tick repaints a narrow strip.
    SRect background;
    if (GetItemRect().Intersect(clip, background))
        d.DrawBox(background, STimelineColors::Entry(selected ? 43 : 42));
    STimelineViewElements::DrawHLinesInClip(d, GetTop(), GetTop() + GetHeight() - 1, clip.Left(), clip.Right(),
                                            clip.Left(), clip.Right(), clip);

    const SSeqTrackEdit* track = GetEditTrack();
    if (track == nullptr)
        return;
    // The clip's columns are turned into times once, so elements outside it are rejected by
    // comparing times, without working out a rectangle for each.
    const STime from = GetTime(clip.Left());
    const STime to = GetTime(clip.Right());
    for (const SElementPtr& element : track->GetElements())
        if (TrackItemDrawingOverlaps(*element, from, to))
            DrawElementBack(d, element, clip);
}

void STrackItem::DrawMiddle(SDraw& d, const SRect& clip) const
{
    if (GetHeader() == nullptr)
        return;
    if (const SSeqTrackEdit* track = GetEditTrack()) {
        const STime from = GetTime(clip.Left());
        const STime to = GetTime(clip.Right());
        for (const SElementPtr& element : track->GetElements())
            if (TrackItemDrawingOverlaps(*element, from, to))
                DrawElement(d, element, clip);
    }
    // The curve comes after the elements so that it lies over them. It looks up the track itself
    // and does not depend on the edit track found above.
    DrawVolumeCurve(d, clip);
}

// ---- Element contents ------------------------------------------------------------------

void STrackItem::DrawElementContents(SDraw& d, const SElementPtr& element, const SRect& clip) const
{
    SRect content = GetElementRect(element->GetRange());
    // DrawParticles applies the same inset to the block strip. Change both together, or blocks and
    // beats no longer line up with the content's edges.
    const int32_t inset = element->IsSelected() ? 2 : 1;
    content.SetLeft(content.Left() + inset);
    content.SetRight(content.Right() - inset);

    // The waveform: one summary frame per pixel column.
    const auto* view = dynamic_cast<const STimelineViewElements*>(GetTimeline());
    SRect area;
    // Without an elements view to ask, the waveform is drawn. Only the part inside the clip is
    // passed on, so the cost follows the repainted strip and not the element's length.
    if ((view == nullptr || view->GetShowWaveforms()) && content.Intersect(clip, area))
        DrawElementWaveform(d, *this, *element, area);

    // The particles must be drawn before the name, because they decide where it starts. With one
    // mark image 10 pixels wide at the left, the offset grows from 4 to 4 + 10 + 2 = 16.
    int32_t imageOffset = 4;
    DrawParticles(d, element, content, clip, imageOffset);

    if (content.Width() > kTrackItemDrawingMinNameWidth) {
        const SRect name(content.Left() + imageOffset, content.Top() + 3, content.Right() - 8, content.Top() + 13);
        if (name.Intersect(clip))
            d.DrawText(element->GetName(false), name, STimelineColors::Entry(element->IsSelected() ? 50 : 49), 10,
                       SDrawBase::kAlignLeft, false);
    }
}

// ---- Particles -------------------------------------------------------------------------

void STrackItem::DrawParticles(SDraw& d, const SElementPtr& element, const SRect& content, const SRect& clip,
                               int32_t& imageOffset) const
{
    const STimelineView* view = GetTimeline();
    if (view == nullptr)
        return;
    const int32_t width = content.Width();
    const uint32_t zoom = view->GetZoomValue();
    const bool selected = element->IsSelected();

    const int32_t markTop = GetTop() + GetTopMargin() + 2;
    // Without lanes the expression reduces to the bottom indent less 2, since GetBottomMargin is
    // itself top + height - 1 - bottom indent. With lanes the shapes end just above the separator,
    // leaving the lanes free.
    const int32_t elementBottom = HasLanes() ? GetSeparator() - 1 : GetTop() + GetHeight() - GetBottomMargin() - 3;
    const int32_t centre = CenterLine();
    SRect strip = GetBlockStripRect(element->GetRange());
    const int32_t inset = selected ? 2 : 1;
    strip.SetLeft(strip.Left() + inset);
    strip.SetRight(strip.Right() - inset);
    // Blocks, downbeats and beats share the same bottom row and differ only in height: 11, 7 and 4
    // rows. All are measured from the strip's bottom, so they move with it.
    const int32_t blockTop = strip.Bottom() - 12;
    const int32_t blockBottom = strip.Bottom() - 1;
    const int32_t downbeatTop = strip.Bottom() - 8;
    const int32_t beatTop = strip.Bottom() - 5;

    auto* cue =
        element->IsType(SElementBase::kVantrelElement) ? dynamic_cast<SSeqElementVantrel*>(element.get()) : nullptr;
    // A true value implies that cue is not null. The block and section cases below use cue without
    // a test of their own and rely on this through showBlocks.
    const bool timed = cue != nullptr && cue->IsTimingControlEnabled() && width >= kTrackItemDrawingMinLaneWidth;
    const bool showBlocks = timed && zoom >= kTrackItemDrawingBlocksZoom;
    const bool showBeats = timed && zoom >= kTrackItemDrawingBeatsZoom;
    const bool fades = element->UserMayControlQuickFades() && width >= kTrackItemDrawingMinLaneWidth;

    // Both limits are exclusive, so a line that falls on an edge column of the content is left
    // out.
    const auto inside = [&](int32_t x) { return x > content.Left() && x < content.Right(); };
    // The flag gives the direction in which the triangle points, not the side of the element. The
    // left edge passes true: at column 100 the triangle runs from 101 to 105. The right edge
    // points the other way, so at 200 it runs from 199 to 195.
    const auto edgeHandle = [&](int32_t x, bool right) {
        const int32_t tip = right ? x + 1 : x - 1;
        d.DrawTriangle(SPoint(tip, centre - 4), SPoint(right ? tip + 4 : tip - 4, centre), SPoint(tip, centre + 4),
                       STimelineColors::Entry(57));
    };
    const auto markImage = [&](eMarkImage which, int32_t left, bool advance) {
        const STimelineImage* image = GetMarkImage(which);
        if (image == nullptr)
            return;
        const SRect r(left, markTop + 1, left + int32_t(image->GetWidth()), markTop + 1 + int32_t(image->GetHeight()));
        if (r.Intersect(clip))
            image->Draw(d, r);
        // The offset advances even when the image lies outside the clip. Otherwise the name would
        // shift whenever a narrow strip beside the image is repainted.
        if (advance)
            imageOffset += int32_t(image->GetWidth()) + 2;
    };

    const STime start = element->GetStart();
    const STime end = element->GetEnd();
    for (const SParticle& particle : element->GetParticles()) {
        // Particle positions are relative to the element's start. Those that lie past its end are
        // skipped, while one exactly at the end is still drawn.
        const STime time = start + particle.GetPosition();
        if (time > end)
            continue;
        switch (particle.GetType()) {
        case SParticle::kBlockStart: {
            if (!showBlocks)
                break;
            // Both ends are limited to the content, so a block that begins before it or runs
            // beyond it is cut at the edge.
            const int32_t x1 = std::max(GetPos(time), content.Left());
            const int32_t x2 = std::min(GetPos(time + particle.GetLength()), content.Right());
            if (selected) {
                // Blocks are filled only in a selected cue, and a locked block keeps the locked
                // colour even when it is active as well.
                if (cue->IsParticleLocked(particle))
                    d.DrawBox(SRect(x1, blockTop, x2, blockBottom), STimelineColors::Entry(67));
                else if (cue->IsParticleActive(particle))
                    d.DrawBox(SRect(x1, blockTop, x2, blockBottom), STimelineColors::Entry(68));
            }
            // A block cut at the left has x1 equal to the content's left, which fails the strict
            // test. A start line therefore appears only where a block really begins inside the
            // content.
            if (inside(x1))
                d.Line(x1, blockTop, x1, blockBottom, STimelineColors::Entry(69));
            break;
        }
        case SParticle::kSectionStart: {
            if (!showBlocks)
                break;
            // From zoom 50 to 74 the text stays empty, and DrawSectionLabel then draws the
            // triangle alone.
            const SString text = zoom >= kTrackItemDrawingBeatsZoom ? cue->GetParticleLabel(particle) : SString();
            // A selected section keeps its colour even while its label is dragged. The held
            // particle is an object owned by the item, so it is matched by IsSame and not by
            // address. This is the label at its old place; DrawDragFeedback draws the one that
            // follows the pointer.
            int32_t colour = 63;
            if (selected && cue->IsParticleSelected(particle))
                colour = 64;
            else if (m_bLabelDragStarted && m_pHeldParticle && m_pHeldParticle->IsSame(particle))
                colour = 65;
            DrawSectionLabel(d, time, STimelineColors::Entry(colour), content, text, cue->IsParticleLocked(particle));
            break;
        }
        case SParticle::kBeat: {
            if (!showBeats)
                break;
            const int32_t x = GetPos(time);
            if (!inside(x))
                break;
            if (particle.IsSnapPoint())
                d.Line(x, downbeatTop, x, blockBottom, STimelineColors::Entry(70));
            else
                d.Line(x, beatTop, x, blockBottom, STimelineColors::Entry(71));
            break;
        }
        case SParticle::kHitPoint:
            // Hit points need the width and the blocks' zoom but no timing control, so they also
            // appear on elements that are not cues.
            if (width >= kTrackItemDrawingMinLaneWidth && zoom >= kTrackItemDrawingBlocksZoom) {
                const int32_t x = GetPos(time);
                d.DrawTriangle(SPoint(x, centre + 6), SPoint(x + 6, centre), SPoint(x - 6, centre),
                               STimelineColors::Entry(72));
            }
            break;
        case SParticle::kCrossfade: {
            if (width < kTrackItemDrawingMinLaneWidth)
                break;
            int32_t x1 = GetPos(time);
            int32_t x2 = std::clamp(GetPos(time + particle.GetLength()), content.Left(), content.Right());
            int32_t insetTop = 0;
            // A start within 4 pixels of a content edge, or beyond it, is put on that edge and its
            // shape begins 4 rows lower. With content from 100 to 300, 103 becomes 100 and 297
            // becomes 300, while 104 and 296 stay.
            if (x1 < content.Left() + 4) {
                x1 = content.Left();
                insetTop = 4;
            } else if (x1 > content.Right() - 4) {
                x1 = content.Right();
                insetTop = 4;
            }
            const int32_t top = markTop + insetTop;
            // The two diagonals run in opposite directions between the same rows and form a cross
            // over the crossfade's length.
            d.Line(x1 - 1, top, x2 - 1, elementBottom, STimelineColors::Entry(58));
            d.Line(x1 - 2, elementBottom, x2 - 2, top, STimelineColors::Entry(58));
            d.DrawRoundRect(SRect(x1, top, x2 - 1, elementBottom), STimelineColors::Entry(60),
                            STimelineColors::Entry(59), 1.0f);
            break;
        }
        case SParticle::kFadeIn:
            if (fades) {
                // The position marks where the fade-in ends. The triangle covers the area above a
                // ramp that rises from the bottom left corner to the top at x.
                const int32_t x = std::clamp(GetPos(time), content.Left(), content.Right());
                d.DrawTriangle(SPoint(content.Left(), markTop), SPoint(x, markTop),
                               SPoint(content.Left(), elementBottom), STimelineColors::Entry(61));
            }
            break;
        case SParticle::kFadeOut:
            if (fades) {
                // A fade-out's position is counted back from the element's end, unlike the other
                // particles. With an element from 10 to 20 and a position of 3, the fade begins at
                // 17.
                const int32_t x = std::clamp(GetPos(end - particle.GetPosition()), content.Left(), content.Right());
                d.DrawTriangle(SPoint(content.Right(), markTop), SPoint(x, markTop),
                               SPoint(content.Right(), elementBottom), STimelineColors::Entry(61));
            }
            break;
        case SParticle::kLeftEdge:
        case SParticle::kRightEdge:
            if (selected && width >= kTrackItemDrawingMinHandleWidth)
                edgeHandle(GetPos(time), particle.GetType() == SParticle::kLeftEdge);
            break;
        case SParticle::kBeginning:
            if (width >= kTrackItemDrawingMinMarkWidth)
                markImage(kMarkStart, content.Left() + imageOffset, true);
            break;
        case SParticle::kEnding:
            if (width >= kTrackItemDrawingMinMarkWidth)
                markImage(kMarkEnd, content.Right() - 10, false);
            break;
        case SParticle::kLoop:
            if (width >= kTrackItemDrawingMinMarkWidth)
                markImage(kMarkLoop, content.Right() - 10, false);
            break;
        case SParticle::kZeroMark:
            if (width >= kTrackItemDrawingMinVantrelMarkWidth)
                markImage(kMarkVantrel, content.Left() + imageOffset, true);
            break;
        default:
            break;
        }
    }
}

void STrackItem::DrawSectionLabel(SDraw& d, const STime& time, const SColor& c, const SRect& limit, const SString& text,
                                  bool locked) const
{
    if (!HasLanes())
        return;
    const SRect label = GetSectionLabelRect(time);
    const int32_t cx = label.CenterH();
    const int32_t ty = label.Top();
    // The triangle points down, with its tip 6 rows below the label's top and centred on the
    // section's column.
    const SPoint a(cx, ty + 6);
    const SPoint b(cx + 6, ty);
    const SPoint e(cx - 6, ty);
    if (locked)
        d.DrawTriangleOutline(a, b, e, c);
    else
        d.DrawTriangle(a, b, e, c);
    if (text.IsEmpty())
        return;
    SRect r(cx + 8, ty, cx + 108, ty + 10);
    // The text gets at most 100 pixels and stops 2 short of the limit. With the centre at 200 and
    // a limit of 260 it runs from 208 to 258.
    r.SetRight(std::min(r.Right(), limit.Right() - 2));
    d.DrawText(text, r, STimelineColors::Entry(49), 10, SDrawBase::kAlignLeft, false);
}

// ---- Volume curve ----------------------------------------------------------------------

int32_t STrackItem::YForValue(float gain) const
{
    // Both forms put the base row 8 rows above the bottom of the area: the separator with lanes,
    // the bottom indent without. ValueAtY uses the same expression, and the two must stay equal or
    // a dragged point would jump.
    const int32_t base = HasLanes() ? GetSeparator() - 8 : GetTop() + GetHeight() - GetBottomMargin() - 9;
    const float display = SVolumeConv::GetDisplayFromActualScale(gain);
    // Rows count upwards from the base in display units, not in gain. With a range start of 0 and
    // 0.01 per pixel, a display value of 1.0 lies 100 rows above it. The scale must not be zero.
    // The result is not limited to the range.
    return base - int32_t((display - m_VolumeRange.GetStart()) / m_VolumeValuesPerPixel);
}

float STrackItem::ValueAtY(int32_t y) const
{
    const int32_t base = HasLanes() ? GetSeparator() - 8 : GetTop() + GetHeight() - GetBottomMargin() - 9;
    // Rows above or below the fader's range give the value at its nearest end, so a pointer
    // outside the curve's area still yields a valid level.
    const float display =
        m_VolumeRange.ConstrainValue(m_VolumeRange.GetStart() + float(base - y) * m_VolumeValuesPerPixel);
    return SVolumeConv::GetActualFromDisplayScale(display);
}

void STrackItem::DrawVolumeCurve(SDraw& d, const SRect& clip) const
{
    const STimelineLabelItem* header = GetHeader();
    const auto* track = header != nullptr ? dynamic_cast<const SSeqTrack*>(header->GetTrack().get()) : nullptr;
    if (track == nullptr)
        return;
    // Only a volume track the track has: painting never adds one.
    const SParamTrack* volume = nullptr;
    // The first child that has the volume usage and really is a parameter track is taken; later
    // ones are ignored.
    for (const SSeqTrackBasePtr& child : track->GetChildTracks())
        if (child->GetUsage() == SSeqTrackBase::kUsageVolumeTrack && volume == nullptr)
            volume = dynamic_cast<const SParamTrack*>(child.get());
    if (volume == nullptr)
        return;
    const SColor& line = STimelineColors::Entry(79);
    const SColor& shade = STimelineColors::Entry(80);
    const auto segment = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        // Segments wholly beside the clip are not drawn.
        if (x2 < clip.Left() - 1 || x1 > clip.Right() + 1)
            return;
        // A long segment (zoomed far in) is cut to the clip widened by the
        // clip band, at the heights it has there: the renderer's cost grows
        // with the length it is given, not with what shows.
        const int32_t from = clip.Left() - STimelineViewElements::kClipBand;
        const int32_t to = clip.Right() + STimelineViewElements::kClipBand;
        // The height is interpolated along the segment as it stands now, because the lambda reads
        // the end points by reference. The callers require x2 > x1, which keeps a vertical segment
        // from dividing by zero.
        const auto heightAt = [&](int32_t x) {
            return y1 + int32_t(std::lround(double(y2 - y1) * double(x - x1) / double(x2 - x1)));
        };
        if (x1 < from && x2 > x1) {
            // The height must be taken before x1 changes, since heightAt uses x1. For a segment
            // from (0, 10) to (1000, 110) cut at 300, y1 becomes 40. A second cut at 500 then
            // gives 60, the same as on the whole line.
            y1 = heightAt(from);
            x1 = from;
        }
        if (x2 > to && x2 > x1) {
            y2 = heightAt(to);
            x2 = to;
        }
        d.Line(x1, y1 - 1, x2, y2 - 1, shade);
        d.Line(x1, y1, x2, y2, line);
        d.Line(x1, y1 + 1, x2, y2 + 1, shade);
    };

    struct Point {
        int32_t x;
        int32_t y;
        bool selected;
    };
    // The points are collected first and their diamonds drawn after all segments, so that no line
    // crosses a diamond.
    std::vector<Point> points;
    points.reserve(volume->GetParams().size());
    // With no points the loop leaves this default in place, and the flat line at the end shows it
    // across the clip.
    float previousLevel = volume->GetParamDefault();
    int32_t previousX = 0;
    for (const SParamPtr& param : volume->GetParams()) {
        const auto* point = dynamic_cast<const SParam*>(param.get());
        if (point == nullptr)
            continue;
        int32_t x = GetPos(param->GetStart(false));
        float gain = point->GetValue();
        // A held point is drawn where it is being dragged, while the parameter itself keeps its
        // old values. Both fields hold -1 when there is no drag. The dragged place is also what
        // the next segment starts from, so the lines on both sides follow.
        if (param == m_pHeldVolumePoint && m_DraggedPointX != -1 && m_DraggedPointValue != -1.0f) {
            x = m_DraggedPointX;
            gain = m_DraggedPointValue;
        }
        const int32_t y = YForValue(gain);
        if (!points.empty())
            segment(previousX, YForValue(previousLevel), x, y);
        points.push_back({x, y, param->IsSelected()});
        previousLevel = gain;
        previousX = x;
    }
    const int32_t flatY = YForValue(previousLevel);
    // The flat part starts no earlier than one column left of the clip. If the last point lies
    // well to the right of the clip, the segment is rejected as outside it.
    segment(std::max(previousX, clip.Left() - 1), flatY, clip.Right(), flatY);
    // The margin of 6 columns is wider than the diamond's size of 4, so a diamond that only partly
    // reaches into the clip is still drawn.
    for (const Point& p : points)
        if (p.x + 6 >= clip.Left() && p.x - 6 <= clip.Right())
            d.DrawDiamondSolid(p.x, p.y, 4, STimelineColors::Entry(p.selected ? 78 : 77));
}

// ---- Front: dimming and gesture feedback -----------------------------------------------

void STrackItem::DrawFront(SDraw& d, const SRect& clip) const
{
    const STimelineLabelItem* header = GetHeader();
    if (header == nullptr)
        return;
    // The dimming lies over everything painted by the earlier passes but comes before the gesture
    // feedback, which therefore keeps its full colours.
    if (header->IsTrackSilenced())
        d.DrawAlphaOverlayBox(SRect(clip.Left(), GetTop() + 1, clip.Right(), GetTop() + GetHeight() - 2),
                              STimelineColors::Entry(17));
    const SSeqTrackBasePtr track = header->GetTrack();
    if (track && !track->IsLocked())
        DrawDragFeedback(d, clip);
}

void STrackItem::DrawDragFeedback(SDraw& d, const SRect& clip) const
{
    // The gesture time is -1 until a drag sets it, and 0 is a valid time, so the test includes 0.
    // Without a held element there is no edge to measure from.
    const bool gesture = m_GestureTime >= STime(0.0) && m_pHeldElement;
    if (m_bExtendingLeft && gesture) {
        const STime start = m_pHeldElement->GetStart();
        // Left of the start the element grows. With a start at 4, a gesture time of 3 shows 3 to 4
        // as added, and 5 shows 4 to 5 as going. The right edge below works the other way round.
        if (m_GestureTime < start)
            DrawEdgeDragRange(d, SRangeTime(m_GestureTime, start), true, clip);
        else
            DrawEdgeDragRange(d, SRangeTime(start, m_GestureTime), false, clip);
        return;
    }
    if (m_bExtendingRight && gesture) {
        const STime end = m_pHeldElement->GetEnd();
        if (m_GestureTime < end)
            DrawEdgeDragRange(d, SRangeTime(m_GestureTime, end), false, clip);
        else
            DrawEdgeDragRange(d, SRangeTime(end, m_GestureTime), true, clip);
        return;
    }

    const STime from = GetTime(clip.Left());
    const STime to = GetTime(clip.Right());
    const auto selectedOutlines = [&]() {
        const SSeqTrackEdit* track = GetEditTrack();
        if (track == nullptr)
            return;
        for (const SElementPtr& element : track->GetElements()) {
            if (!element->IsSelected() || !TrackItemDrawingOverlaps(*element, from, to))
                continue;
            // The outline stands at the element's own range, so the old place stays visible while
            // the ghosts show the new one.
            SRect r = GetElementRect(element->GetRange());
            ClipRectToView(r);
            d.DrawRoundRect(r, STimelineColors::Entry(55), STimelineColors::Entry(55), 1.0f);
        }
    };
    const auto moveGhosts = [&](const SMoveGhostQueue& ghosts) {
        for (const SMoveGhost& ghost : ghosts) {
            // The item's own flag chooses the range, also for ghosts that belong to the elements
            // view.
            const SRangeTime range = m_bGhostsMoved ? ghost.GetCurrentRange() : ghost.GetOriginalRange();
            SRect r = RangeToMargin(range);
            if (r.IsEmpty() || !r.Intersect(clip))
                continue;
            ClipRectToView(r);
            STimelineViewElements::DrawDropBox(d, r, STimelineColors::Entry(48), STimelineColors::Entry(45));
            for (const STime& align : ghost.m_AlignTimes) {
                // Align times are offsets from the ghost's start, so their lines move with it: a
                // start of 10 and an align time of 2.5 give a line at 12.5. The one that snapped
                // gets its own colour.
                const int32_t x = GetPos(range.GetStart() + align);
                const bool snapped = align == ghost.m_SnapTime;
                d.DrawAlphaOverlayBox(SRect(x - 1, r.Top(), x + 1, r.Bottom()),
                                      STimelineColors::Entry(snapped ? 74 : 73));
            }
        }
    };

    // With no ghosts of its own, the item shows either a label drag or its part in the view's
    // single-track move.
    if (m_Ghosts.empty()) {
        if (m_bLabelDragStarted && m_pHeldParticle) {
            DrawSectionLabel(d, m_GestureTime, STimelineColors::Entry(66), GetItemRect(), SString(), false);
            return;
        }
        auto* view = dynamic_cast<STimelineViewElements*>(GetTimeline());
        if (view == nullptr)
            return;
        // Source and target are tested separately, because a move within one lane makes this item
        // both. The outlines come first, so the ghosts lie on top.
        if (view->GetMoveSourceItem() == this)
            selectedOutlines();
        if (view->GetDropTargetItem() == this)
            moveGhosts(view->GetGhosts());
        return;
    }
    selectedOutlines();
    moveGhosts(m_Ghosts);
}
