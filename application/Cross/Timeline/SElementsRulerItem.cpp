/*
 * Draws the time ruler with its playhead and ghost, and turns mouse gestures on it into play
 * positions. A press or drag goes through LocateAt, which clamps the point's time and hands it to
 * the document's view controller or, without one, to the preview's sound controller. The gesture
 * does not move the drawn playhead itself; that happens in SetPlayheadTime. m_bButtonDown,
 * m_bGrabbed and m_bAfterDoubleClick carry a gesture from one handler to the next. An owner must
 * be set before Initialize, and PreDestroy must run while the snap manager still exists.
 */
#include "SElementsRulerItem.h"

#include "SCursor.h"
#include "SDraw.h"
#include "SProjectController.h"
#include "SSoundController.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimeParser.h"
#include "STimelineColors.h"
#include "STimelineView.h"
#include "STransportInterface.h"

#include <cstdint>

namespace {
// Columns of the playhead box left and right of its column.
constexpr int32_t kRulerPlayheadLeft = 7;
// The box is lopsided around its column: a playhead at column 200 spans 193 to 208.
constexpr int32_t kRulerPlayheadRight = 8;
// Labels may start this far left of the redrawn area and still reach into it.
constexpr int32_t kRulerLabelReach = 100;
constexpr int32_t kRulerLabelWidth = 100;
constexpr int32_t kRulerLabelGap = 6;
// The first row of big and small hash marks.
constexpr int32_t kRulerBigHashTop = 5;
constexpr int32_t kRulerSmallHashTop = 10;
constexpr int16_t kRulerFontHeight = 10;

const SColor& RulerColor(int32_t entry)
{
    return STimelineColors::Get()->GetColor(entry);
}
} // namespace

SElementsRulerItem::SElementsRulerItem()
{
    SetHeight(kHeight);
    SetTopIndent(1);
    SetBottomIndent(1);
    SetBackground(RulerColor(1));
    SetTag(kKind);
}

SElementsRulerItem::~SElementsRulerItem() = default;

// ---- Owners -------------------------------------------------------------------------------

SSoundController* SElementsRulerItem::GetPreviewSound() const
{
    return m_pPreviewController != nullptr ? m_pPreviewController->GetSoundController() : nullptr;
}

// Null without a document owner. The callers use that to tell a document from the preview, so a
// document owner wins if both are set.
STNRViewController* SElementsRulerItem::GetViewController() const
{
    return m_pProjectController != nullptr ? &m_pProjectController->GetViewController() : nullptr;
}

SSnapMgr* SElementsRulerItem::GetSnapMgr() const
{
    return m_pProjectController != nullptr ? &m_pProjectController->GetSnapMgr() : nullptr;
}

// The snap client is registered while its id is still 0, so a second call does not register twice.
// The play position comes from the document if there is one, else from the preview's sound, and is
// then raised to the scale's start.
void SElementsRulerItem::Initialize()
{
    if (m_pProjectController != nullptr) {
        if (m_SnapClient == 0)
            m_SnapClient = GetSnapMgr()->Register(kSnapGlobal, SSnapMgr::ClientId(uintptr_t(this)));
        m_PlayheadTime = GetViewController()->GetPlayTime();
    } else if (SSoundController* sound = GetPreviewSound()) {
        m_PlayheadTime = sound->GetTime();
    }
    if (GetTimeline() != nullptr && m_PlayheadTime < GetTimeline()->GetMaxStartTime())
        m_PlayheadTime = GetTimeline()->GetMaxStartTime();
}

// Resetting the id to 0 makes a second call harmless and lets StartGhost and EndGhost skip the
// snap manager from here on.
bool SElementsRulerItem::PreDestroy()
{
    if (m_SnapClient != 0 && GetSnapMgr() != nullptr)
        GetSnapMgr()->Unregister(m_SnapClient);
    m_SnapClient = 0;
    return false;
}

// ---- Geometry -----------------------------------------------------------------------------

SRect SElementsRulerItem::GetPlayheadBox() const
{
    const int32_t x = GetPos(m_PlayheadTime);
    return SRect(x - kRulerPlayheadLeft, GetTopIndent(), x + kRulerPlayheadRight, GetBottomIndent());
}

SRect SElementsRulerItem::GetGhostBox() const
{
    // Column -1 stands for no ghost; the empty rectangle keeps DrawFront from painting one.
    if (m_GhostX == -1)
        return SRect();
    return SRect(m_GhostX - kRulerPlayheadLeft, GetTopIndent(), m_GhostX + kRulerPlayheadRight, GetBottomIndent());
}

SRect SElementsRulerItem::GetPlayheadStrip(int32_t x) const
{
    return SRect(x - kRulerPlayheadLeft, GetTop(), x + kRulerPlayheadRight, GetBottom());
}

// Without a timeline the time is returned unclamped. A drag can leave the item sideways, so the
// point may well lie before the start or after the end of the scale.
STime SElementsRulerItem::TimeAtClamped(const SPoint& p) const
{
    STime t = GetTime(p);
    if (const STimelineView* view = GetTimeline()) {
        if (t < view->GetMaxStartTime())
            t = view->GetMaxStartTime();
        else if (t > view->GetMaxEndTime())
            t = view->GetMaxEndTime();
    }
    return t;
}

// ---- Drawing ------------------------------------------------------------------------------

void SElementsRulerItem::DrawBack(SDraw& d, const SRect& clip) const
{
    STimelineItem::DrawBack(d, clip);
    const STimelineView* view = GetTimeline();
    if (view == nullptr || !GetItemRect().Intersect(clip))
        return;
    // With the height of 16 the lower line lies 14 rows below the top, and the hash marks end one
    // row above it, at 13.
    const int32_t lineRow = GetTop() + GetHeight() - 1 - 1;
    d.Line(clip.Left(), GetTop(), clip.Right(), GetTop(), RulerColor(2));
    d.Line(clip.Left(), lineRow, clip.Right(), lineRow, RulerColor(2));

    // Labels are drawn right of their hash: one starting up to 100 columns
    // left of the clip reaches into it and is drawn whole.
    const int32_t x0 = clip.Left() <= kRulerLabelReach ? 0 : clip.Left() - kRulerLabelReach;
    // The loop below includes this time, so a hash exactly at the clip's right edge is still
    // drawn.
    const STime end = view->PosToTime(clip.Right());
    const int32_t hashBottom = GetTop() + GetHeight() - 1 - 2;
    // The start is first moved onto a hash, since NextHash steps from one hash to the next. With a
    // clip starting at column 340 the walk begins near 240, whose label covers 246 to 346 and so
    // reaches into the clip.
    for (STime t = view->TimetoHash(view->PosToTime(x0)); t <= end; t = view->NextHash(t)) {
        const bool big = view->IsBigHash(t);
        const int32_t x = view->TimeToPos(t);
        d.Line(x, big ? kRulerBigHashTop : kRulerSmallHashTop, x, hashBottom, RulerColor(4));
        if (big) {
            const SString label = STimeParser::GetString(t, STimeParser::kFramesDefault, false, false);
            const SRect box(x + kRulerLabelGap, GetTop() + 1, x + kRulerLabelGap + kRulerLabelWidth, hashBottom);
            d.DrawText(label, box, RulerColor(3), kRulerFontHeight, SDraw::kAlignLeft, false);
        }
    }
}

void SElementsRulerItem::DrawFront(SDraw& d, const SRect& clip) const
{
    // The ghost is painted first, so that the playhead covers it where the two overlap.
    const SRect ghost = GetGhostBox();
    if (!ghost.IsEmpty() && ghost.Intersect(clip))
        m_GhostImage.Draw(d, ghost);
    const SRect box = GetPlayheadBox();
    if (box.Intersect(clip))
        (m_bGrabbed ? m_SelectedImage : m_UnselectedImage).Draw(d, box);
}

// ---- Playhead -----------------------------------------------------------------------------

void SElementsRulerItem::SetPlayheadTime(const STime& t)
{
    if (t == m_PlayheadTime || (t < STime(0.0) && m_PlayheadTime == STime(0.0)))
        return;
    // The exact time is kept even if the column stays the same, so GetPlayheadTime is right at
    // zooms where many times share one column.
    m_PlayheadTime = t;
    const int32_t x = GetPos(t);
    if (x == m_LastPlayheadX)
        return;
    // Both strips are needed: the old one erases the image, the new one paints it.
    InvalidateRect(GetPlayheadStrip(m_LastPlayheadX));
    InvalidateRect(GetPlayheadStrip(x));
    m_LastPlayheadX = x;
}

void SElementsRulerItem::SetPlayheadAndLocate(const STime& t)
{
    SetPlayheadTime(t);
    if (STNRViewController* viewController = GetViewController())
        viewController->SetPlayTime(t, false);
}

void SElementsRulerItem::StartGhost()
{
    // The ghost is held as a column taken once, while its snap point holds the exact time.
    m_GhostX = GetPos(m_PlayheadTime);
    if (SSnapMgr* snaps = GetSnapMgr(); snaps != nullptr && m_SnapClient != 0)
        snaps->Add(m_SnapClient, SSnapItem(kGhostSnapKind, m_PlayheadTime));
}

void SElementsRulerItem::EndGhost()
{
    // The strip is computed from m_GhostX, so it must be invalidated before the column is reset to
    // -1.
    InvalidateRect(GetPlayheadStrip(m_GhostX));
    m_GhostX = -1;
    if (SSnapMgr* snaps = GetSnapMgr(); snaps != nullptr && m_SnapClient != 0)
        snaps->RemoveAll(m_SnapClient);
}

// ---- Mouse --------------------------------------------------------------------------------

void SElementsRulerItem::SetGrabbed(bool grabbed)
{
    // A drag calls this on every move; returning early avoids a repaint when the image would not
    // change.
    if (m_bGrabbed == grabbed)
        return;
    m_bGrabbed = grabbed;
    InvalidateRect(GetPlayheadBox());
}

void SElementsRulerItem::LocateAt(const SPoint& p)
{
    const STime t = TimeAtClamped(p);
    if (STNRViewController* viewController = GetViewController()) {
        // The false marks a position that is still moving; OnLButtonUp passes true for the final
        // one.
        viewController->SetPlayTime(t, false);
    } else if (SSoundController* sound = GetPreviewSound()) {
        // The preview's sound is stopped around the jump and started again if it was playing. The
        // second IsPlaying check avoids starting it twice should it already run after SetTime.
        const bool played = sound->IsPlaying();
        if (played)
            sound->Stop();
        sound->SetTime(t, false);
        if (played && !sound->IsPlaying())
            sound->Play(false);
    }
}

bool SElementsRulerItem::AdjustCursor(const SPoint& p)
{
    // While grabbed, the hand stays even if the pointer has left the playhead box.
    if (!m_bGrabbed && !GetPlayheadBox().PtInRect(p))
        return false;
    SCursor::SetOpenHandCursor();
    return true;
}

bool SElementsRulerItem::OnLButtonDown(const SPoint& p, const SBitFlags&, bool inItem)
{
    if (!inItem)
        return false;
    // Grabbing comes before locating, so a repaint caused by the new position already shows the
    // selected image.
    SetGrabbed(true);
    LocateAt(p);
    m_bButtonDown = true;
    return true;
}

bool SElementsRulerItem::OnMouseMove(const SPoint& p, const SBitFlags&, bool)
{
    if (!m_bButtonDown)
        return false;
    // Both bounds are exclusive: for a ruler at row 0 a drag scrubs from row -99 to row 114.
    const bool inZone = p.Y() > GetTop() - kDragZoneAbove && p.Y() < GetTop() + GetHeight() + kDragZoneBelow;
    if (inZone) {
        LocateAt(p);
        SetGrabbed(true);
    } else {
        // The play position stays where the drag last put it.
        SetGrabbed(false);
    }
    return false;
}

bool SElementsRulerItem::OnLButtonUp(const SPoint& p, const SBitFlags&, bool inItem)
{
    STNRViewController* viewController = GetViewController();
    // A release outside the item still counts if the press began here. After a double click this
    // branch is skipped, so the position is not set again over the playback just started.
    if ((inItem || m_bButtonDown) && !m_bAfterDoubleClick) {
        SetGrabbed(false);
        if (viewController != nullptr)
            viewController->SetPlayTime(TimeAtClamped(p), true);
        m_bButtonDown = false;
    } else if (m_bAfterDoubleClick) {
        // The release of a double click puts nothing down, but it ends the
        // gesture: later moves without a button must not scrub.
        SetGrabbed(false);
        m_bButtonDown = false;
    }
    // A playback that the gesture paused and this release did not resume
    // stays stopped.
    if (viewController != nullptr)
        viewController->ClearPlaybackInterrupted();
    // Cleared on every release, so the next ordinary press and release set the position again.
    m_bAfterDoubleClick = false;
    return true;
}

bool SElementsRulerItem::OnLButtonDblClk(const SPoint&, const SBitFlags&, bool inItem)
{
    if (!inItem)
        return false;
    if (STNRViewController* viewController = GetViewController())
        viewController->StartPlaying(false);
    else if (m_pPreviewTransport != nullptr)
        m_pPreviewTransport->Play(false);
    // Tells the next OnLButtonUp to end the gesture without setting a play position.
    m_bAfterDoubleClick = true;
    return true;
}
