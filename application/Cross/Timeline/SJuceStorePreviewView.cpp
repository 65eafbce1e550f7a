/*
 * Hosts the clip preview's timeline and keeps the whole preview project in sight. Resizing leads
 * to ZoomToProject, which sizes the component, fits the range and scrolls to the start. Project
 * messages reach the view after a check that they concern the preview project.
 */
#include "SJuceStorePreviewView.h"

#include "SProjectController.h"
#include "SProjectData.h"
#include "SSeqTrackEdit.h"
#include "SSoundFile.h"

#include <algorithm>

namespace {
// Change bits of a track change that place or change elements.
constexpr uint32_t kJuceStorePreviewElementsChanged = 0xE;
} // namespace

// The base gets a reference to m_View before that member is constructed, so it may store it but
// not use it; SetView waits for the constructor body.
SJuceStorePreviewView::SJuceStorePreviewView(juce::Component* owner)
    : SJuceTimelinePaneHost(m_View, nullptr), m_pOwner(owner)
{
    m_View.SetView(this);
}

SJuceStorePreviewView::~SJuceStorePreviewView()
{
    m_View.SetView(nullptr);
}

void SJuceStorePreviewView::resized()
{
    ZoomToProject();
}

// A viewport of 500 by 200 with an 8 pixel scroll bar shown, and a view of 800 by 150, gives 800
// by 192. A changed size calls resized, and so ZoomToProject.
void SJuceStorePreviewView::AdjustToViewport(bool)
{
    juce::Viewport* viewport = GetViewport();
    if (viewport == nullptr)
        return;
    int width = viewport->getWidth();
    int height = viewport->getHeight();
    if (viewport->isHorizontalScrollBarShown())
        height -= viewport->getScrollBarThickness();
    width = std::max(width, int(m_View.GetTotalPixelWidth()));
    height = std::max(height, int(m_View.GetTimelineHeight()));
    if (width > 0 && height > 0)
        setBounds(0, 0, width, height);
}

void SJuceStorePreviewView::ZoomToProject()
{
    // Re-entered by the resizing below.
    if (m_bZooming)
        return;
    SProjectController* project = m_View.GetPreviewProject();
    SProjectData* data = project != nullptr ? project->GetProjectData() : nullptr;
    if (data == nullptr)
        return;
    const STime length = data->GetProjectLength();
    // A length of -1 means there is nothing to fit.
    if (length == STime(-1.0))
        return;
    m_bZooming = true;
    AdjustToViewport(false);
    m_View.SetViewableRange(STime(0.0), length);
    ScrollToPosition({m_View.TimeToPos(STime(0.0)), GetScrollPosition().y});
    const uint32_t zoom = m_View.GetZoomValue();
    // Goes one zoom step below the fitted one, 41 to 40. The value is unsigned, so 0 is kept at 0
    // instead of wrapping round. Layout and scrolling are repeated if the step was accepted.
    if (m_View.SetZoomValue(zoom > 0 ? zoom - 1 : 0)) {
        AdjustToViewport(false);
        ScrollToPosition({0, GetScrollPosition().y});
    }
    m_bZooming = false;
}

void SJuceStorePreviewView::OnDragged(const juce::MouseEvent& e)
{
    AutoScrollDrag(e, false);
}

bool SJuceStorePreviewView::OnPlayheadPosChanged(SProjectController* controller, const STime& time)
{
    if (controller != nullptr && controller == m_View.GetPreviewProject())
        m_View.SetPlayheadTime(time);
    return true;
}

bool SJuceStorePreviewView::OnTrackChanged(SProjectController* controller, SSeqTrackBase* track, SBitFlags& flags)
{
    // Mask 0xE covers bits 2, 4 and 8; a change with just bit 1 set is ignored.
    if (controller == nullptr || track == nullptr || controller != m_View.GetPreviewProject() ||
        !flags.IsAnyFlagSet(kJuceStorePreviewElementsChanged))
        return true;
    auto* edit = dynamic_cast<SSeqTrackEdit*>(track);
    if (edit == nullptr || edit->GetNumElements() == 0)
        return true;
    // The track's first element alone decides, through its source file, whether the length is
    // taken over.
    const SElementPtr element = edit->GetElement(0);
    const SSoundFile* file = element ? element->GetSourceFile() : nullptr;
    if (file == nullptr)
        return true;
    const uint32_t usage = track->GetUsage();
    if (file->IsUsageFlagSet(SSoundFileFlags::kCuePreview) || usage == SSeqTrackBase::kUsageGroup ||
        usage == SSeqTrackBase::kUsageAudio)
        if (SProjectData* data = controller->GetProjectData())
            m_View.SetProjectLength(data->GetProjectLength());
    return true;
}
