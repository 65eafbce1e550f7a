/*
 * Moves the timeline's content within its viewport and keeps the panes beside it aligned. Nearly
 * all scrolling goes through ScrollPanesTo, which moves this viewport first and then hands the
 * position really reached to the ruler (x) and the headers (y). A zoom notes its anchor at the old
 * scale, changes the scale, resizes the content and only then scrolls, because the viewport limits
 * scrolling to the current content size. Wire must run before the panes can follow one another;
 * until then the neighbour pointers are null and those steps are skipped.
 */
#include "SJuceTimelineViewElements.h"

#include "SApplicationController.h"
#include "SCommandController.h"
#include "SDragDropContainer.h"
#include "SJuceTimelineViewElementsTitle.h"
#include "SJuceTimelineViewInfo.h"
#include "SJuceTimelineViewInfoTitle.h"
#include "SLogFile.h"
#include "SProjectData.h"
#include "SSoundController.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineHostOwner.h"
#include "SUserPrefs.h"

#include <algorithm>
#include <cmath>

// The base is constructed before m_View, so it may only keep the reference it gets here, not call
// into the pane. The way back, from pane to host, is set in the body, when both exist.
SJuceTimelineViewElements::SJuceTimelineViewElements(STimelineHostOwner* owner) : SJuceTimelinePaneHost(m_View, owner)
{
    SLogFile::Get()->Log("Timeline view elements window create");
    m_View.SetView(this);
}

SJuceTimelineViewElements::~SJuceTimelineViewElements()
{
    // The timer base outlives m_View during destruction, so the timer stops before the pane goes.
    stopTimer();
    // m_View is destroyed after this body, when this object is no longer a complete host; the pane
    // must not reach back to it then.
    m_View.SetView(nullptr);
}

void SJuceTimelineViewElements::SetController(STNRProjectController* controller)
{
    m_pController = controller;
    m_pViewController = controller != nullptr ? &controller->GetViewController() : nullptr;
    m_View.SetController(controller);
}

void SJuceTimelineViewElements::Wire(STNRProjectController* controller, SJuceTimelineViewElements& elements,
                                     SJuceTimelineViewElementsTitle& ruler, SJuceTimelineViewInfo& headers,
                                     SJuceTimelineViewInfoTitle& corner)
{
    elements.SetController(controller);
    ruler.SetController(controller);
    headers.SetController(controller);
    corner.SetController(controller);
    // The links run both ways: the elements host scrolls the headers and the ruler, and a drag on
    // the ruler scrolls the elements host.
    elements.SetHeaderHost(&headers);
    elements.SetRulerHost(&ruler);
    ruler.SetElementsHost(&elements);
    ruler.SetElementsView(&elements.GetView());
    headers.SetElementsHost(&elements);
    corner.SetElementsHost(&elements);
    headers.GetView().SetElementsView(&elements.GetView());
    elements.GetView().SetHeaderView(&headers.GetView());
    elements.GetView().SetRulerView(&ruler.GetView());
}

// ---- Sizing ---------------------------------------------------------------------------

void SJuceTimelineViewElements::OnAdjustSize()
{
    // The headers are sized first because the linked call below ends by scrolling them, which
    // works only within the content size they have by then.
    if (m_pHeaderHost != nullptr)
        m_pHeaderHost->UpdateContentSize(true);
    UpdateContentSize(true);
}

void SJuceTimelineViewElements::UpdateContentSize(bool linked)
{
    const juce::Viewport* viewport = GetViewport();
    if (viewport == nullptr)
        return;
    // The area left for the content once the scroll bars that show are taken off.
    const int32_t w = std::max<int32_t>(viewport->getMaximumVisibleWidth(), m_View.GetTotalPixelWidth());
    // With 600 rows of pixels visible and 250 of content the height is 600, so the pane still
    // fills the viewport; with 2000 of content it is 2000 and scrolls.
    const int32_t h = std::max<int32_t>(viewport->getMaximumVisibleHeight(), m_View.GetTimelineHeight());
    if (w <= 0 || h <= 0)
        return;
    // A changed size makes JUCE call resized(), which re-enters here linked through OnAdjustSize,
    // even from an unlinked call. The recursion ends because JUCE sends no resized() for an
    // unchanged size.
    setSize(w, h);
    if (!linked)
        return;
    if (m_pRulerHost != nullptr)
        m_pRulerHost->UpdateContentSize(true);
    if (m_pHeaderHost != nullptr)
        m_pHeaderHost->ScrollToPosition({0, GetScrollPosition().y});
}

// ---- Zoom and scrolling ----------------------------------------------------------------

bool SJuceTimelineViewElements::SetZoom(uint32_t zoom)
{
    // Where the visible part sits now, to put it back there at the new zoom.
    double ratio = 0.0;
    int32_t placement = 0;
    const int32_t totalBefore = m_View.GetTotalPixelWidth();
    // The start is tested first, so content that fits the view completely stays at the left edge.
    if (m_View.IsStartInView()) {
        ratio = 0.0;
        placement = 0;
    } else if (m_View.IsEndInView()) {
        // The anchor is the content's end. With a new width of 4000 and 800 visible, the target is
        // 4000 - 790 = 3210, which the viewport cuts to its limit of 3200.
        ratio = 1.0;
        placement = kPlaceBeforeRightEdge;
    } else if (totalBefore > 0) {
        // Keeps the middle of the view in place. With left 600, width 800 and total 4000 the ratio
        // is 0.25; at a new total of 8000 column 2000 is centred, so the left edge becomes 1600.
        ratio = double(m_View.GetViewLeft() + m_View.GetViewWidth() / 2) / double(totalBefore);
        placement = kPlaceCentre;
    }

    if (!m_View.SetZoomValue(zoom))
        return false;
    // The ruler takes the value the pane now holds, not the one asked for, so that both use the
    // same scale.
    if (STimelineView* ruler = m_View.GetRulerView())
        ruler->SetZoomValue(m_View.GetZoomValue());
    UpdateContentSize(false);
    if (m_pRulerHost != nullptr)
        m_pRulerHost->UpdateContentSize(true);

    // -1 means that no scroll is pending. The value is cleared before use, so the next zoom does
    // not pick it up again.
    const int32_t pending = m_View.GetPendingScrollX();
    if (pending != -1) {
        // The playhead was visible: the pane keeps it at the centre.
        m_View.ClearPendingScrollX();
        ScrollPanesTo(std::max(0, pending), GetScrollPosition().y);
    } else {
        ScrollPixelTo(int32_t(double(m_View.GetTotalPixelWidth()) * ratio), placement);
    }
    repaint();
    if (m_pRulerHost != nullptr)
        m_pRulerHost->repaint();
    return true;
}

// The display is refreshed even when the pane refuses the new value, since it reads back what the
// pane holds.
void SJuceTimelineViewElements::ZoomIn()
{
    if (m_pViewController == nullptr)
        return;
    SetZoom(m_pViewController->CalcZoomIn(m_View.GetZoomValue()));
    UpdateZoomDisplay();
}

void SJuceTimelineViewElements::ZoomOut()
{
    if (m_pViewController == nullptr)
        return;
    SetZoom(m_pViewController->CalcZoomOut(m_View.GetZoomValue()));
    UpdateZoomDisplay();
}

void SJuceTimelineViewElements::ZoomToRange(const STime& start, const STime& end)
{
    // The pane picks the zoom that fits the range; the content is resized at once so that SetZoom
    // starts from a matching width.
    m_View.SetViewableRange(start, end);
    UpdateContentSize(true);
    // One step wider than the fit, so that the range has room to spare.
    const uint32_t fitted = m_View.GetZoomValue();
    // The value is unsigned, so 0 must be kept from wrapping round to the largest number.
    SetZoom(fitted > 0 ? fitted - 1 : 0);
    // The start column is computed after SetZoom because it depends on the final scale; this
    // replaces the position SetZoom chose.
    ScrollPanesTo(m_View.TimeToPos(start), GetScrollPosition().y);
    UpdateZoomDisplay();
}

void SJuceTimelineViewElements::ZoomToSelection()
{
    if (!HasSelectionRange())
        return;
    // HasSelectionRange has already ruled out a null controller and a null project.
    const SProjectData* project = m_pController->GetProjectData();
    ZoomToRange(project->GetSelectionStart(), project->GetSelectionEnd());
}

void SJuceTimelineViewElements::ZoomToProject()
{
    if (!HasProjectRange())
        return;
    const SProjectData* project = m_pController->GetProjectData();
    ZoomToRange(project->GetEarliestStart(), project->GetProjectLength());
}

bool SJuceTimelineViewElements::HasSelectionRange() const
{
    const SProjectData* project = m_pController != nullptr ? m_pController->GetProjectData() : nullptr;
    // Only the end is tested, so a selection that ends at 0 counts as none.
    return project != nullptr && project->GetSelectionEnd() > STime(0.0);
}

bool SJuceTimelineViewElements::HasProjectRange() const
{
    const SProjectData* project = m_pController != nullptr ? m_pController->GetProjectData() : nullptr;
    // A value of -1 for either end means that there is no range to show.
    return project != nullptr && project->GetEarliestStart() != STime(-1.0) &&
           project->GetProjectLength() != STime(-1.0);
}

void SJuceTimelineViewElements::ScrollPixelTo(int32_t x, int32_t placement)
{
    // Offsets go by the visible width: the component itself is as wide as
    // the whole range.
    const int32_t width = GetViewArea().getWidth();
    int32_t offset = 0;
    switch (placement) {
    case kPlaceBeforeRightEdge:
        offset = width - 10;
        break;
    case kPlaceCentre:
        offset = width / 2;
        break;
    case kPlaceCentreIfHidden: {
        const juce::Rectangle<int> area = GetViewArea();
        // Both borders count as visible; in that case no pane moves at all.
        if (x >= area.getX() && x <= area.getRight())
            return;
        offset = width / 2;
        break;
    }
    default:
        // Zero or more is taken as the offset itself; a negative value outside the enum acts as 0,
        // the left edge.
        offset = std::max(0, placement);
        break;
    }
    // The target may be negative: column 100 centred in 800 gives -300, which the viewport turns
    // into 0.
    ScrollPanesTo(x - offset, GetScrollPosition().y);
}

void SJuceTimelineViewElements::ScrollPanesTo(int32_t x, int32_t y)
{
    ScrollToPosition({x, y});
    // The viewport keeps its position within the content: follow where it went.
    const juce::Point<int> now = GetScrollPosition();
    // Passing on the requested x instead would shift the ruler against the elements whenever the
    // viewport had cut it.
    if (m_pRulerHost != nullptr)
        m_pRulerHost->ScrollToPosition({now.x, 0});
    if (m_pHeaderHost != nullptr)
        m_pHeaderHost->ScrollToPosition({0, now.y});
}

void SJuceTimelineViewElements::UpdateZoomDisplay()
{
    // Only inside the document view: a host shown elsewhere has no display.
    if (auto* owner = findParentComponentOfClass<STimelineHostOwner>())
        owner->SetZoomDisplay(m_View.GetZoomValue());
}

// ---- Keys ------------------------------------------------------------------------------

bool SJuceTimelineViewElements::HandleKey(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const juce::Point<int> at = GetScrollPosition();
    // With 500 pixels visible a page is 450, so 50 of the old rows stay in sight.
    const int32_t page = int32_t(kPageShare * double(GetViewArea().getHeight()));
    if (code == juce::KeyPress::upKey) {
        ScrollPanesTo(at.x, at.y - kLineStep);
    } else if (code == juce::KeyPress::downKey) {
        ScrollPanesTo(at.x, at.y + kLineStep);
    } else if (code == juce::KeyPress::pageUpKey) {
        ScrollPanesTo(at.x, at.y - page);
    } else if (code == juce::KeyPress::pageDownKey) {
        ScrollPanesTo(at.x, at.y + page);
    } else if (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey) {
        // Home and End move the transport position through the command controller rather than
        // scrolling; without one the key counts as unused and JUCE may offer it elsewhere.
        SCommandController* commands = m_pController != nullptr ? m_pController->GetCommandController() : nullptr;
        if (commands == nullptr)
            return false;
        if (code == juce::KeyPress::homeKey)
            commands->GotoStart();
        else
            commands->GotoEnd();
    } else {
        return false;
    }
    return true;
}

bool SJuceTimelineViewElements::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return HandleKey(key);
}

// ---- The mouse -------------------------------------------------------------------------

void SJuceTimelineViewElements::OnDragged(const juce::MouseEvent& e)
{
    // The position passed is the current one: this pane stays put, and the call only brings the
    // ruler and the headers along after the automatic scroll.
    if (AutoScrollDrag(e, true))
        ScrollPanesTo(GetScrollPosition().x, GetScrollPosition().y);
}

void SJuceTimelineViewElements::OnContextPress(const SPoint&)
{
    m_bMenuPending = true;
    startTimer(kMenuDelayMs);
}

void SJuceTimelineViewElements::timerCallback()
{
    // A JUCE timer repeats until stopped; this makes it fire once per press.
    stopTimer();
    if (!m_bMenuPending)
        return;
    m_bMenuPending = false;
    // The drag begun by the press ends before the menu opens. The menu is then chosen by the press
    // point, not by where the mouse is now; kind 0 means no menu.
    m_View.EndDragForMenu();
    const int32_t menu = m_View.GetMenuKindAt(GetPressPoint());
    if (menu != 0)
        ShowMenu(menu, GetPressPoint());
}

// ---- Drag and drop ---------------------------------------------------------------------

bool SJuceTimelineViewElements::isInterestedInDragSource(const SourceDetails& source)
{
    return SDragDropContainer::FromVar(source.description) != nullptr;
}

void SJuceTimelineViewElements::DragOver(const SourceDetails& source)
{
    // The position is relative to this component, which is as large as the content, so no scroll
    // offset is added. The modifier keys are read live because the drag details carry none.
    if (const SDragDropContainer* container = SDragDropContainer::FromVar(source.description))
        m_View.BeginDropPreview(SPoint(source.localPosition.x, source.localPosition.y),
                                ConvertKeyFlags(juce::ModifierKeys::getCurrentModifiers()), *container);
}

void SJuceTimelineViewElements::itemDragEnter(const SourceDetails& source)
{
    DragOver(source);
}

void SJuceTimelineViewElements::itemDragMove(const SourceDetails& source)
{
    DragOver(source);
}

void SJuceTimelineViewElements::itemDragExit(const SourceDetails&)
{
    m_View.EndDrag();
}

void SJuceTimelineViewElements::itemDropped(const SourceDetails& source)
{
    if (const SDragDropContainer* container = SDragDropContainer::FromVar(source.description))
        m_View.DropAt(SPoint(source.localPosition.x, source.localPosition.y),
                      ConvertKeyFlags(juce::ModifierKeys::getCurrentModifiers()), *container);
    // JUCE sends no itemDragExit after a drop, so the preview is ended here as well.
    m_View.EndDrag();
}

// ---- Playhead follow -------------------------------------------------------------------

bool SJuceTimelineViewElements::OnPlayheadPosChanged(SProjectController* controller, const STime&)
{
    // Past this test m_pController is not null, as it equals a controller that is not null.
    if (controller == nullptr || controller != m_pController)
        return true;
    // The running application's setting takes precedence; the stored preference serves only when
    // there is no application controller.
    const bool autoScroll = SApplicationController::IsInstance() ? SApplicationController::Get()->IsAutoScroll()
                                                                 : SUserPrefs::Get()->GetAutoScroll();
    SSoundController* sound = m_pController->GetSoundController();
    if (!autoScroll || sound == nullptr || !sound->IsPlaying())
        return true;
    const int32_t x = m_View.TimeToPos(m_View.GetPlayheadTime());
    const SRect visible = m_View.GetViewRect();
    int32_t left = -1;
    // With 1000 to 1800 visible, a playhead at 1795 becomes the new left edge. One at 900 pages
    // back by 0.875 * 800 = 700, to 300; if it lies further back still, the next position message
    // pages again, down to 0 at the lowest.
    if (x > visible.Right() - 10)
        left = x; // a page forward: the playhead at the left edge
    else if (x < visible.Left())
        left = std::max(0, visible.Left() - int32_t(kFollowBackShare * double(visible.Width())));
    if (left < 0)
        return true;
    // The rows do not change, so the headers are left alone. The ruler follows the position really
    // reached, converted to a time and back by its own scale.
    ScrollToPosition({left, GetScrollPosition().y});
    if (m_pRulerHost != nullptr)
        m_pRulerHost->ScrollToTime(m_View.PosToTime(GetScrollPosition().x));
    return true;
}
