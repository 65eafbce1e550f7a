/*
 * Keeps the ruler's horizontal position and that of the elements pane equal, and turns a right
 * press into a delayed marker menu. The press only arms a timer; what lies under the press point
 * and whether markers are selected is looked up when the timer fires.
 */
#include "SJuceTimelineViewElementsTitle.h"

#include "SJuceTimelineViewElements.h"
#include "SLogFile.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"

SJuceTimelineViewElementsTitle::SJuceTimelineViewElementsTitle(STimelineHostOwner* owner)
    : SJuceTimelinePaneHost(m_View, owner)
{
    SLogFile::Get()->Log("Timeline view elements title window create");
    m_View.SetView(this);
}

SJuceTimelineViewElementsTitle::~SJuceTimelineViewElementsTitle()
{
    stopTimer();
    m_View.SetView(nullptr);
}

void SJuceTimelineViewElementsTitle::SetController(STNRProjectController* controller)
{
    m_pViewController = controller != nullptr ? &controller->GetViewController() : nullptr;
    m_View.SetController(controller);
}

// An empty scale or no rows leaves the previous size in place.
void SJuceTimelineViewElementsTitle::UpdateContentSize(bool)
{
    const int32_t w = m_View.GetTotalPixelWidth();
    const int32_t h = m_View.GetTimelineHeight();
    if (w > 0 && h > 0)
        setSize(w, h);
}

void SJuceTimelineViewElementsTitle::ScrollToTime(const STime& t)
{
    ScrollToPosition({m_View.TimeToPos(t), GetScrollPosition().y});
}

void SJuceTimelineViewElementsTitle::OnDragged(const juce::MouseEvent& e)
{
    SJuceTimelineViewElements* elements = GetElementsHost();
    // The ruler has scrolled already; the elements pane takes over its column but keeps its own
    // rows.
    if (AutoScrollDrag(e, false) && elements != nullptr)
        elements->ScrollPanesTo(GetScrollPosition().x, elements->GetScrollPosition().y);
}

void SJuceTimelineViewElementsTitle::OnContextPress(const SPoint&)
{
    m_bMenuPending = true;
    startTimer(kMenuDelayMs);
}

void SJuceTimelineViewElementsTitle::timerCallback()
{
    stopTimer();
    if (!m_bMenuPending)
        return;
    m_bMenuPending = false;
    const SPoint p = GetPressPoint();
    if (m_View.GetItemKindAt(p) != kMarkerLaneKind)
        return;
    // Without a controller no marker can be selected, so the menu for adding one is used.
    const bool noMarker = m_pViewController == nullptr || m_pViewController->IsNoMarkerSelected();
    ShowMenu(noMarker ? kAddMarkerMenu : kMarkerMenu, p);
}
