// The track item's volume points: adding one where the user double-clicks,
// holding the point under a press, dragging it between its neighbours with a
// snap to unity gain, and the one change issued on release.
#include "STrackItem.h"

#include "SBitFlags.h"
#include "SParam.h"
#include "SParamTrack.h"
#include "SSeqTrack.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineLabelItem.h"
#include "STimelineView.h"
#include "STimelineViewElements.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Half the side of a point's hit box.
constexpr int32_t kTrackVolumeHitBox = 8;
// Rows from the unity line within which a dragged point snaps to it.
constexpr int32_t kTrackVolumeUnitySnap = 5;
// The rows above and below the item within which the drag goes on.
constexpr int32_t kTrackVolumeZoneAbove = 100;
constexpr int32_t kTrackVolumeZoneBelow = 99;
// A narrow element's margin is widened by this on each side for the click.
constexpr int32_t kTrackVolumeNarrow = 4;
constexpr int32_t kTrackVolumeWiden = 3;

// The scale's earliest and latest columns (0 and 0 without a view).
int32_t TrackVolumeEdgeX(const STrackItem& item, bool latest)
{
    const STimelineView* view = item.GetTimeline();
    if (view == nullptr)
        return 0;
    return item.GetPos(latest ? view->GetMaxEndTime() : view->GetMaxStartTime());
}

float TrackVolumeGain(const SParamPtr& point)
{
    const auto* numeric = dynamic_cast<const SParam*>(point.get());
    return numeric != nullptr ? numeric->GetValue() : 1.0f;
}
} // namespace

SParamTrack* STrackItem::GetVolumeParamTrack() const
{
    const STimelineLabelItem* header = GetHeader();
    auto* track = header != nullptr ? dynamic_cast<SSeqTrack*>(header->GetTrack().get()) : nullptr;
    return track != nullptr ? track->GetVolumeTrack() : nullptr;
}

void STrackItem::AddVolumePointAtPoint(const SPoint& p)
{
    STNRProjectController* controller = GetProjectController();
    if (GetHeader() == nullptr || controller == nullptr)
        return;
    STNRViewController& view = controller->GetViewController();
    view.AddVolumePointAt(GetVolumeParamTrack(), GetTime(p.X()), ValueAtY(p.Y()));
    if (const SSeqTrackEdit* track = GetEditTrack()) {
        // A copy: selecting sends changes that may touch the track's list.
        const SElementVector elements = track->GetElements();
        for (const SElementPtr& element : elements) {
            SRect r = RangeToMargin(element->GetRange());
            if (r.Width() < kTrackVolumeNarrow)
                r.InflateRect(kTrackVolumeWiden, 0);
            if (r.PtInRect(p)) {
                view.SelectElementExclusive(element, true);
                break;
            }
        }
    }
}

bool STrackItem::HitVolumePoint(const SPoint& p, bool beginDrag)
{
    STNRProjectController* controller = GetProjectController();
    const SParamTrack* volume = GetVolumeParamTrack();
    bool hit = false;
    if (volume != nullptr && controller != nullptr) {
        SParamPtr held;
        int32_t prevX = -1;
        int32_t nextX = -1;
        for (const SParamPtr& point : volume->GetParams()) {
            const int32_t x = GetPos(point->GetStart(false));
            if (held) {
                nextX = x;
                break;
            }
            const int32_t y = YForValue(TrackVolumeGain(point));
            const SRect box(x - kTrackVolumeHitBox, y - kTrackVolumeHitBox, x + kTrackVolumeHitBox,
                            y + kTrackVolumeHitBox);
            if (box.PtInRect(p))
                held = point;
            else
                prevX = x;
        }
        if (held) {
            hit = true;
            m_pHeldVolumePoint = held;
            controller->GetViewController().SelectParamOnly(held, true);
            if (beginDrag)
                m_bButtonDown = true;
            m_PrevPointX = prevX != -1 ? prevX : TrackVolumeEdgeX(*this, false);
            m_NextPointX = nextX != -1 ? nextX : TrackVolumeEdgeX(*this, true);
        }
    }
    if (!hit) {
        if (controller != nullptr)
            controller->GetViewController().ClearVolumeSelection(false);
        ResetMouseState();
    }
    return hit;
}

void STrackItem::DragVolumePointAt(const SPoint& p, const SBitFlags& flags)
{
    if (!m_pHeldVolumePoint)
        return;
    const STime start = m_pHeldVolumePoint->GetStart(false);
    int32_t x = 0;
    float level = 0.0f;
    const bool inZone =
        p.Y() > GetTop() - kTrackVolumeZoneAbove && p.Y() < GetTop() + GetHeight() + kTrackVolumeZoneBelow;
    if (inZone) {
        x = p.X();
        level = ValueAtY(p.Y());
        const bool snapping = STimelineViewElements::IsSnapping(flags);
        if (snapping && std::abs(p.Y() - UnityGainY()) <= kTrackVolumeUnitySnap)
            level = m_UnityGain;
    } else {
        x = GetPos(start);
        level = TrackVolumeGain(m_pHeldVolumePoint);
    }
    if (start == STime(0.0)) {
        // The point at 0 only moves up and down (its column is 0 while the
        // view starts at 0).
        x = GetPos(start);
    } else {
        const int32_t earliest = TrackVolumeEdgeX(*this, false);
        const int32_t latest = TrackVolumeEdgeX(*this, true);
        if (x < earliest)
            x = earliest;
        else if (x > latest)
            x = latest;
        else
            x = std::clamp(x, m_PrevPointX + 1, std::max(m_PrevPointX + 1, m_NextPointX - 1));
    }
    if (x == m_DraggedPointX && level == m_DraggedPointValue)
        return;
    m_DraggedPointX = x;
    m_DraggedPointValue = level;
    if (m_PrevPointX == -1 || m_NextPointX == -1)
        Invalidate();
    else
        InvalidateRect(SRect(m_PrevPointX - 1, GetTop(), m_NextPointX + 1, GetTop() + GetHeight()));
}

void STrackItem::CommitVolumePoint()
{
    STNRProjectController* controller = GetProjectController();
    const SParamPtr point = m_pHeldVolumePoint;
    const bool dragged = m_DraggedPointX != -1 || m_DraggedPointValue != -1.0f;
    if (controller != nullptr && point && dragged &&
        (m_DraggedPointX != GetPos(point->GetStart(false)) || m_DraggedPointValue != TrackVolumeGain(point))) {
        // A point moved only up or down keeps its exact time.
        const STime at =
            m_DraggedPointX == GetPos(point->GetStart(false)) ? point->GetStart(false) : GetTime(m_DraggedPointX);
        controller->GetViewController().ChangeVolumePoint(point, at, m_DraggedPointValue);
        return;
    }
    Invalidate();
}
