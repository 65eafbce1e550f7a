/*
 * Runs what track headers share: the mute, solo and lock buttons, the background and the
 * repainting of the layer-mix icon. A click goes through NotifyChange to the view controller,
 * which is asked to change the track. In the other direction OnTrackChanged sets the buttons from
 * the track, so they also follow changes made elsewhere. Icon refreshes travel upwards, from a
 * header to the group that holds it.
 */
#include "STrackLabelItem.h"

#include "SDraw.h"
#include "SSeqTrack.h"
#include "SStringPak.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "SText.h"
#include "STimelineColors.h"
#include "STimelineElementItem.h"
#include "STimelineView.h"
#include "SViewExtras.h"

#include <memory>

namespace {
// Change flags of the track's elements, and of its volume track's points.
constexpr uint32_t kTrackLabelElementChanges = 0x1 | 0x2 | 0x4 | 0x8;
constexpr uint32_t kTrackLabelVolumeChanges = 0x80 | 0x100 | 0x200;
// The icon's size and place from the header's left and centre.
constexpr int32_t kTrackLabelMixLeft = 33;
constexpr int32_t kTrackLabelMixSize = 18;
} // namespace

void STrackLabelItem::Initialize()
{
    std::unique_ptr<SStringPak> strings;
    if (SText* text = SText::Get())
        strings = text->GetStringPak("Cross\\Timeline\\STrackLabelItem");
    const auto tooltip = [&strings](const char* key) {
        // Without a string pack the key itself serves as the tooltip.
        return strings ? strings->GetString(key) : SString::FromUTF8(key);
    };
    // Kept so that OnTrackChanged can recognise changes reported by the volume track instead of
    // the track itself. It is not set here for a track of another class.
    if (auto* seq = dynamic_cast<SSeqTrack*>(GetTrack().get()))
        m_VolumeTrack = seq->GetVolumeTrackSP();

    struct ButtonSpec {
        SStandardButton* button;
        SStandardButtonBase::eBtnType type;
        const char* images[4];
        const char* tip;
    };
    const ButtonSpec specs[] = {
        {&m_EnableButton, SStandardButtonBase::kBtnEnable,
         {"EnableBtnOff", "EnableBtnOn", "EnableBtnHotOff", "EnableBtnHotOn"}, "MUTE"},
        {&m_SoloButton, SStandardButtonBase::kBtnSolo, {"SoloBtnOff", "SoloBtnOn", "SoloBtnHotOff", "SoloBtnHotOn"},
         "SOLO"},
        {&m_LockButton, SStandardButtonBase::kBtnLock, {"LockBtnOff", "LockBtnOn", "LockBtnHotOff", "LockBtnHotOn"},
         "LOCK_TRACK"},
    };
    for (const ButtonSpec& spec : specs) {
        spec.button->Init(this, SPoint(0, 0), false, spec.type, spec.images[0], spec.images[1], spec.images[2],
                          spec.images[3]);
        // The buttons start with no real place, so they stay hidden until SetTop or SetShow makes
        // them visible.
        spec.button->SetVisible(false);
        spec.button->SetTooltip(tooltip(spec.tip));
    }

    STimelineLabelItem::Initialize();
    UpdateButtons();
}

void STrackLabelItem::UpdateButtons()
{
    // This button shows mute, so it is on when the track is not enabled.
    m_EnableButton.SetState(!IsTrackEnabled());
    m_SoloButton.SetState(IsTrackSolo());
    m_LockButton.SetState(GetTrack() && GetTrack()->IsLocked());
}

bool STrackLabelItem::PreDestroy()
{
    m_EnableButton.SetVisible(false);
    m_SoloButton.SetVisible(false);
    m_LockButton.SetVisible(false);
    return true;
}

void STrackLabelItem::SetShow(bool show)
{
    STimelineLabelItem::SetShow(show);
    m_EnableButton.SetVisible(show);
    m_SoloButton.SetVisible(show);
    m_LockButton.SetVisible(show);
}

SRect STrackLabelItem::ButtonRect(int32_t left, int32_t size) const
{
    const SRect item = GetItemRect();
    // Whole-number halving: size 12 at left 40, with the item at 0 and the middle at 50, gives
    // (40, 44, 52, 56). An odd size comes out one pixel less high than wide.
    const int32_t half = size / 2;
    return SRect(item.Left() + left, GetMiddle() - half, item.Left() + left + size, GetMiddle() + half);
}

void STrackLabelItem::SetTop(int32_t top)
{
    STimelineLabelItem::SetTop(top);
    m_SoloButton.SetRect(ButtonRect(kSoloLeft, kButtonSize));
    m_EnableButton.SetRect(ButtonRect(kEnableLeft, kButtonSize));
    m_LockButton.SetRect(ButtonRect(kLockLeft, kButtonSize));
    // Follows the header's own state, so moving a hidden header does not bring its buttons up.
    m_SoloButton.SetVisible(IsShown());
    m_EnableButton.SetVisible(IsShown());
    m_LockButton.SetVisible(IsShown());
    Invalidate();
}

bool STrackLabelItem::NotifyChange(uint32_t buttonType)
{
    STNRProjectController* project = GetProjectController();
    const SSeqTrackBasePtr track = GetTrack();
    switch (buttonType) {
    case SStandardButtonBase::kBtnEnable:
        // The button has already switched, and on means muted, hence the negation. Solo and lock
        // pass their state as it is.
        if (project != nullptr && track)
            project->GetViewController().SetTrackEnabled(track, !m_EnableButton.GetState());
        // The click counts as handled even without a project or a track; false is kept for button
        // types this class does not know.
        return true;
    case SStandardButtonBase::kBtnSolo:
        if (project != nullptr && track)
            project->GetViewController().SetTrackSolo(track, m_SoloButton.GetState());
        return true;
    case SStandardButtonBase::kBtnLock:
        if (project != nullptr && track)
            project->GetViewController().SetTrackLocked(track, m_LockButton.GetState());
        return true;
    default:
        return false;
    }
}

bool STrackLabelItem::OnTrackChanged(const SSeqTrackBase* track, uint32_t flags)
{
    if (track == nullptr)
        return false;
    if (track == GetTrack().get()) {
        if ((flags & kTrackEnabledOrSolo) != 0) {
            m_EnableButton.SetState(!IsTrackEnabled());
            m_SoloButton.SetState(IsTrackSolo());
            if (STimelineElementItem* lane = GetElementItem(); lane != nullptr && lane->GetTimeline() != nullptr)
                lane->GetTimeline()->Invalidate();
            if (STimelineView* view = GetTimeline())
                view->Invalidate();
        }
        if ((flags & kTrackLockedOrName) != 0) {
            Invalidate();
            if (GetElementItem() != nullptr)
                GetElementItem()->Invalidate();
            m_LockButton.SetState(GetTrack()->IsLocked());
        }
        // Passing true makes an open group refresh the icons of its shown layers too.
        if ((flags & kTrackLabelElementChanges) != 0)
            RefreshLayerMix(true);
        // Last: a detached track may take this header away.
        return STimelineLabelItem::OnTrackChanged(track, flags);
    }
    // Point changes arrive with the volume track as the sender. They are answered with true
    // whatever the flags, but only the listed ones repaint the icon.
    if (m_VolumeTrack && track == m_VolumeTrack.get()) {
        if ((flags & kTrackLabelVolumeChanges) != 0)
            RefreshLayerMix(true);
        return true;
    }
    return false;
}

bool STrackLabelItem::IsResizeEdgeOf(const STimelineLabelItem* header, bool fromLayer) const
{
    const auto* group = dynamic_cast<const STrackLabelItem*>(GetParentHeader());
    // A layer leaves the answer to its group, where only the last layer counts. A header without a
    // group, or a call that is not made for a layer, gets true.
    if (fromLayer && group != nullptr)
        return group->IsLastSubItem(header);
    return true;
}

void STrackLabelItem::DrawContent(SDraw& d, const SRect& area) const
{
    DrawLabelBackground(d, area);
}

void STrackLabelItem::DrawLabelBackground(SDraw& d, const SRect& area) const
{
    const STimelineColors* colors = STimelineColors::Get();
    if (colors == nullptr)
        return;
    // Dragging is tested before selection, so a selected track that is being dragged gets the drag
    // colour.
    int32_t entry = 29;
    if (IsBeingDragged())
        entry = 31;
    else if (GetTrack() && GetTrack()->IsSelected())
        entry = 30;
    d.DrawBox(area, colors->GetColor(entry));
}

void STrackLabelItem::GetLayerMixRect(const SRect& header, SRect& icon)
{
    // For a header at left 0 from 100 to 167 the centre is 100 + 33 = 133, and the icon is (33,
    // 124, 51, 142).
    const int32_t centre = header.Top() + (header.Bottom() - header.Top()) / 2;
    const int32_t half = kTrackLabelMixSize / 2;
    icon.Set(header.Left() + kTrackLabelMixLeft, centre - half, header.Left() + kTrackLabelMixLeft + kTrackLabelMixSize,
             centre + half);
}

void STrackLabelItem::RefreshLayerMix(bool /*all*/)
{
    SRect icon;
    GetLayerMixRect(GetItemRect(), icon);
    icon.InflateRect(1, 1);
    InvalidateRect(icon);
    // The parent group shows an icon too. A nested group passes the call on to its own parent, so
    // it climbs to the outermost group.
    if (auto* group = dynamic_cast<STrackLabelItem*>(GetParentHeader()))
        group->RefreshLayerMix(false);
}

void STrackLabelItem::SetPlayheadTime(const STime& time)
{
    // Stored before the checks, so the time is up to date even when there is no lane and nothing
    // is repainted.
    m_PlayheadTime = time;
    STimelineElementItem* lane = GetElementItem();
    if (!GetTrack() || lane == nullptr)
        return;
    const int32_t column = lane->GetPos(time);
    // Several times can fall on one pixel column. If successive calls give columns 120, 120 and
    // 121, the second one repaints nothing.
    if (column != m_LastRefreshX) {
        m_LastRefreshX = column;
        RefreshLayerMix(false);
    }
}

void STrackLabelItem::SetExpanded(bool expanded)
{
    // Without view settings the header keeps this height even when it is asked to expand.
    int32_t height = GetCollapsedHeight();
    SViewExtras* settings = GetViewSettings();
    if (expanded && settings != nullptr) {
        height = int32_t(settings->GetTrackHeight());
        // A stored height equal to the collapsed one would make expanding invisible, so 5 pixels
        // are added: a group header goes from 67 to 72.
        if (height == GetCollapsedHeight())
            height += 5;
    }
    // The setting holds 2 for expanded and 1 for collapsed, not a plain true or false.
    if (settings != nullptr)
        settings->SetExpandTrack(expanded ? 2 : 1);
    ResizeAndArrange(height, false);
}
