#include "STimelineLabelItem.h"

#include "SDraw.h"
#include "SJuceTimelineViewBase.h"
#include "SProjectData.h"
#include "SSeqElementVantrel.h"
#include "STNRProjectController.h"
#include "SUserPrefs.h"
#include "SViewExtras.h"
#include "STimelineColors.h"
#include "STimelineElementItem.h"
#include "STimelineView.h"

#include <algorithm>
#include <cstdlib>

STimelineLabelItem::~STimelineLabelItem()
{
    if (m_pElementItem != nullptr && m_pElementItem->GetHeader() == this)
        m_pElementItem->SetHeader(nullptr);
}

void STimelineLabelItem::Initialize()
{
    m_pViewSettings = m_Track ? dynamic_cast<SViewExtras*>(m_Track->GetViewExtras()) : nullptr;
    if (m_pViewSettings != nullptr) {
        switch (m_pViewSettings->GetExpandTrack()) {
        case 0:
            m_bExpanded = !SUserPrefs::Get()->GetCollapseTrackByDefault();
            m_pViewSettings->SetExpandTrack(m_bExpanded ? 2 : 1);
            break;
        case 1:
            m_bExpanded = false;
            break;
        default:
            m_bExpanded = true;
            break;
        }
    }
    if (m_bExpanded && m_pViewSettings != nullptr)
        SetHeight(int32_t(m_pViewSettings->GetTrackHeight()));
    else if (!m_bExpanded)
        SetHeight(GetCollapsedHeight());
    if (m_pElementItem != nullptr)
        m_pElementItem->Initialize();
}

void STimelineLabelItem::SetHeight(int32_t height)
{
    STimelineItem::SetHeight(height);
    Invalidate();
    m_bExpanded = height != GetCollapsedHeight();
    if (m_bExpanded && m_pViewSettings != nullptr)
        m_pViewSettings->SetTrackHeight(uint32_t(std::max(height, 0)));
}

void STimelineLabelItem::SetTrackSelected(bool selected)
{
    if (m_pProjectController == nullptr || !m_Track)
        return;
    if (selected)
        m_pProjectController->GetViewController().SelectTrackOnly(m_Track);
    else
        m_pProjectController->GetViewController().SelectTrack(m_Track, false);
}

bool STimelineLabelItem::IsTrackSolo() const
{
    return m_Track && m_Track->IsSolo();
}

bool STimelineLabelItem::IsTrackEnabled() const
{
    return m_Track && m_Track->IsEnabled();
}

bool STimelineLabelItem::IsTrackSilenced() const
{
    if (IsTrackSolo())
        return false;
    if (!IsTrackEnabled())
        return true;
    const SProjectData* project = m_pProjectController != nullptr ? m_pProjectController->GetProjectData() : nullptr;
    return project != nullptr && project->IsAnyTrackSolo();
}

void STimelineLabelItem::ResizeTo(int32_t height, bool /*all*/)
{
    height = std::min(height, GetMaxHeight());
    SetHeight(height);
    if (m_pElementItem != nullptr)
        m_pElementItem->SetHeight(height);
}

bool STimelineLabelItem::PressAtEdges(const SPoint& p, bool inItem)
{
    if (std::abs(p.Y() - GetBottom()) < kEdgeGrab) {
        if (IsResizable() && IsResizeEdgeOf(this, false)) {
            m_bResizeArmed = true;
            m_ResizeGuide = GetItemRect();
            m_GrabOffset = p.Y() - GetBottom();
        }
        return true;
    }
    if (std::abs(p.Y() - GetTop()) < kEdgeGrab)
        return true;
    if (inItem) {
        SetTrackSelected(true);
        return true;
    }
    return false;
}

bool STimelineLabelItem::OnLButtonDown(const SPoint& p, const SBitFlags&, bool inItem)
{
    return PressAtEdges(p, inItem);
}

bool STimelineLabelItem::OnRButtonDown(const SPoint& p, const SBitFlags&, bool inItem)
{
    m_bResizeArmed = false;
    if (m_bResizing) {
        InvalidateGuideBand();
        m_bResizing = false;
    }
    return PressAtEdges(p, inItem);
}

bool STimelineLabelItem::OnLButtonDblClk(const SPoint&, const SBitFlags& flags, bool inItem)
{
    if (!inItem || !m_Track || !m_Track->IsSelected() || m_pProjectController == nullptr)
        return false;
    STNRViewController& view = m_pProjectController->GetViewController();
    if (flags.IsBitSet(SJuceTimelineViewBase::kKeyFlagShift))
        view.SelectTrackElements(m_Track);
    else
        view.SelectTrackElementsInRange(m_Track);
    return true;
}

void STimelineLabelItem::UpdateGuide(const SPoint& p)
{
    int32_t height = p.Y() - m_GrabOffset - GetTop();
    height = std::max(height, GetCollapsedHeight());
    height = std::min(height, GetMaxHeight());
    m_ResizeGuide.SetHeight(height);
}

void STimelineLabelItem::InvalidateGuideBand() const
{
    InvalidateRect(SRect(m_ResizeGuide.Left(), m_ResizeGuide.Bottom() - 2, m_ResizeGuide.Right(),
                         m_ResizeGuide.Bottom() + 3));
}

bool STimelineLabelItem::OnMouseMove(const SPoint& p, const SBitFlags&, bool)
{
    if (!m_bResizeArmed)
        return false;
    m_bResizing = true;
    InvalidateGuideBand();
    if (m_ResizeGuide.Left() - kGuideReach < p.X() && p.X() < m_ResizeGuide.Right() + kGuideReach) {
        UpdateGuide(p);
        InvalidateGuideBand();
    }
    return true;
}

bool STimelineLabelItem::OnLButtonUp(const SPoint& p, const SBitFlags& flags, bool)
{
    m_bResizeArmed = false;
    if (!m_bResizing)
        return false;
    if (m_ResizeGuide.Right() > 0)
        InvalidateGuideBand();
    UpdateGuide(p);
    ResizeTo(m_ResizeGuide.Bottom() - m_ResizeGuide.Top(),
             flags.IsBitSet(SJuceTimelineViewBase::kKeyFlagCtrlSecond));
    if (STimelineView* view = GetTimeline()) {
        view->ArrangeItems();
        Invalidate();
    }
    if (m_pElementItem != nullptr) {
        if (STimelineView* lanes = m_pElementItem->GetTimeline()) {
            lanes->ArrangeItems();
            lanes->AdjustSize();
            m_pElementItem->Invalidate();
        }
    }
    m_bResizing = false;
    return true;
}

void STimelineLabelItem::DrawFront(SDraw& d, const SRect&) const
{
    if (!m_bResizing || m_ResizeGuide.IsEmpty())
        return;
    const STimelineColors* colors = STimelineColors::Get();
    if (colors == nullptr)
        return;
    // SRect's bottom is exclusive: the guide's last row is the new bottom row.
    const int32_t row = m_ResizeGuide.Bottom() - 1;
    d.Line(m_ResizeGuide.Left(), row, m_ResizeGuide.Right() - 1, row, colors->GetColor(38));
}

const SColor& STimelineLabelItem::GetTrackColor() const
{
    static const SColor s_LabelItemUnset;
    const STimelineColors* colors = STimelineColors::Get();
    if (colors == nullptr)
        return s_LabelItemUnset;
    int32_t count = 0;
    if (const STimelineView* view = GetTimeline()) {
        const STimelineLabelItem* topLevel = m_pParentHeader != nullptr ? m_pParentHeader : this;
        for (int32_t i = 0; i < view->GetNumItems(); ++i) {
            const STimelineItem* item = view->GetItem(i);
            if (item == topLevel)
                break;
            const auto* header = dynamic_cast<const STimelineLabelItem*>(item);
            if (header == nullptr || header->GetParentHeader() == nullptr)
                ++count;
        }
    }
    return colors->GetTrackColor(count % STimelineColors::kTrackColorCount);
}

bool STimelineLabelItem::UpdateTimingLanesFlag()
{
    bool lanes = false;
    if (const auto* edit = dynamic_cast<const SSeqTrackEdit*>(m_Track.get());
        edit != nullptr && edit->IsUsage(SSeqTrackBase::kUsageGroup | SSeqTrackBase::kUsageAudio)) {
        for (const SElementPtr& element : edit->GetElements()) {
            if (!element->IsType(SElementBase::kVantrelElement))
                continue;
            const auto* cue = dynamic_cast<const SSeqElementVantrel*>(element.get());
            if (cue != nullptr && cue->IsTimingControlEnabled()) {
                lanes = true;
                break;
            }
        }
    }
    const bool changed = lanes != m_bTimingLanes;
    m_bTimingLanes = lanes;
    return changed;
}
