/*
 * Draws a lane with a single previewed element, as a rounded span with waveform, marks and name,
 * and follows the preview project to find that element. OnTrackChanged drops the element when its
 * track goes and picks a new one from the first element of a suitable track; ShowElement stores it
 * and asks for a repaint. DrawBack is const yet records the marks and the name it drew, so those
 * members describe the last drawing pass only.
 */
#include "SStorePreviewItem.h"

#include "SCueInfo.h"
#include "SDraw.h"
#include "SElementWaveDrawing.h"
#include "SLibraryMgr.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"
#include "SStorePreviewView.h"
#include "STimelineColors.h"
#include "STimelineImage.h"
#include "STimelineViewElements.h"
#include "STrackItem.h"
#include "SUserPrefs.h"

namespace {
// Change bits of a track change: the track went or was cleared; elements
// placed or changed.
constexpr uint32_t kStorePreviewTrackGone = 0x1001;
// Shares no bit with kStorePreviewTrackGone, so one change can carry both; OnTrackChanged then
// clears the old element before it looks for a new one.
constexpr uint32_t kStorePreviewElementsChanged = 0xE;
} // namespace

SStorePreviewItem::SStorePreviewItem()
{
    // The mark pictures are shared with the document lanes.
    STrackItem::LoadMarkImages();
}

void SStorePreviewItem::Initialize()
{
    SetHeight(kHeight);
    SetTopIndent(1);
    SetBottomIndent(1);
    SetBackground(STimelineColors::Entry(42));
    SetValueScale(-0.8f, 0.8f);
    m_bShowWave = SUserPrefs::Get()->GetShowWave();
}

SProjectController* SStorePreviewItem::PreviewProject() const
{
    // Null when the item sits in another kind of view; then DrawBack leaves only the background
    // and OnTrackChanged ignores the change.
    const auto* view = dynamic_cast<const SStorePreviewView*>(GetTimeline());
    return view != nullptr ? view->GetPreviewProject() : nullptr;
}

void SStorePreviewItem::ShowElement(const SElementPtr& element)
{
    m_pElement = element;
    Invalidate();
}

void SStorePreviewItem::DrawBack(SDraw& d, const SRect& clip) const
{
    m_DrawnMarks.clear();
    m_bNameDrawn = false;
    STimelineItem::DrawBack(d, clip);
    const STimelineView* view = GetTimeline();
    if (view == nullptr || PreviewProject() == nullptr || !m_pElement)
        return;
    SRect element = STimelineViewElements::ClipRectToView(view->GetViewRect(), RangeToMargin(m_pElement->GetRange()));
    const SColor& span = STimelineColors::Entry(45);
    d.DrawRoundRect(element, span, span, 1.0f);
    // The content stays one pixel inside the span: 100 to 200 becomes 101 to 199, and marks and
    // name are placed from these edges.
    element.SetLeft(element.Left() + 1);
    element.SetRight(element.Right() - 1);

    SRect area;
    if (m_bShowWave && m_pElement->GetSourceFile() != nullptr && element.Intersect(clip, area))
        DrawElementWaveform(d, *this, *m_pElement, area);

    int32_t offset = 4;
    // offset comes back moved past the left-hand marks, so the name starts after them: one picture
    // 10 wide turns 4 into 16.
    DrawMarks(d, element, clip, offset);

    if (element.Width() > kNameMinWidth) {
        const SRect name(element.Left() + offset, element.Top() + 3, element.Right() - 8, element.Top() + 13);
        if (name.Intersect(clip)) {
            d.DrawText(m_pElement->GetName(false), name, STimelineColors::Entry(49), 10, SDrawBase::kAlignLeft, false);
            m_bNameDrawn = true;
        }
    }
}

void SStorePreviewItem::DrawMarks(SDraw& d, const SRect& element, const SRect& clip, int32_t& offset) const
{
    if (element.Width() <= kMarksMinWidth)
        return;
    const int32_t top = GetTopIndent() + 3;
    const STime start = m_pElement->GetStart();
    const STime end = m_pElement->GetEnd();
    for (const SParticle& particle : m_pElement->GetParticles()) {
        // Positions count from the element's start, and marks beyond its end are skipped: start 2
        // s plus position 5 s is past an end at 6 s.
        if (start + particle.GetPosition() > end)
            continue;
        STrackItem::eMarkImage which = STrackItem::kMarkStart;
        bool fromLeft = true;
        switch (particle.GetType()) {
        case SParticle::kBeginning:
            which = STrackItem::kMarkStart;
            break;
        case SParticle::kEnding:
            which = STrackItem::kMarkEnd;
            fromLeft = false;
            break;
        case SParticle::kLoop:
            which = STrackItem::kMarkLoop;
            fromLeft = false;
            break;
        case SParticle::kZeroMark:
            which = STrackItem::kMarkVantrel;
            break;
        default:
            continue;
        }
        const STimelineImage* image = STrackItem::GetMarkImage(which);
        if (image == nullptr)
            continue;
        // Marks are not placed by their time: left-hand ones line up by offset, right-hand ones
        // take a fixed place 10 pixels before the edge.
        const int32_t left = fromLeft ? element.Left() + offset : element.Right() - 10;
        const SRect r(left, top, left + int32_t(image->GetWidth()), top + int32_t(image->GetHeight()));
        if (r.Intersect(clip))
            image->Draw(d, r);
        // Recorded, and offset advanced, even when the clip hides the picture, so the layout does
        // not depend on which part is repainted.
        m_DrawnMarks.push_back(left);
        if (fromLeft)
            offset += int32_t(image->GetWidth()) + 2;
    }
}

bool SStorePreviewItem::OnWaveDataLoaded(SSoundFile* file)
{
    if (file != nullptr && m_pElement && m_pElement->GetSourceFile() == file)
        Invalidate();
    return true;
}

bool SStorePreviewItem::OnShowWaveData()
{
    m_bShowWave = SUserPrefs::Get()->GetShowWave();
    Invalidate();
    return true;
}

bool SStorePreviewItem::OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags)
{
    if (controller == nullptr || track == nullptr || controller != PreviewProject())
        return true;
    auto* edit = dynamic_cast<SSeqTrackEdit*>(track);
    if (flags.IsAnyFlagSet(kStorePreviewTrackGone) && m_pElement && edit != nullptr) {
        // The shown element is dropped only if the changed track holds it; the end of another
        // track leaves it in place.
        for (const SElementPtr& element : edit->GetElements())
            if (element == m_pElement) {
                ShowElement(SElementPtr());
                break;
            }
    }
    if (!flags.IsAnyFlagSet(kStorePreviewElementsChanged) || edit == nullptr || edit->GetNumElements() == 0)
        return true;
    SElementPtr element = edit->GetElement(0);
    SSoundFile* file = element ? element->GetSourceFile() : nullptr;
    if (file == nullptr)
        return true;
    if (file->IsUsageFlagSet(SSoundFileFlags::kCuePreview)) {
        ShowElement(element);
        return true;
    }
    if (!file->GetFile().IsValid())
        return true;
    SCueInfo cue;
    if (!SLibraryMgr::Get()->GetCueFromID(file->GetCueID(), cue) || cue.GetID() <= 0)
        return true;
    const uint32_t usage = track->GetUsage();
    // An MLM cue is taken from the group track and any other cue from the audio track; on a track
    // of another usage the element is ignored.
    if ((cue.IsMLM() && usage == SSeqTrackBase::kUsageGroup) || (!cue.IsMLM() && usage == SSeqTrackBase::kUsageAudio))
        ShowElement(element);
    return true;
}
