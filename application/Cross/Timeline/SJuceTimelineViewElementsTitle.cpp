#include "SJuceTimelineViewElementsTitle.h"

#include "SDraw.h"
#include "SJuceTimelineViewElements.h"
#include "SLogFile.h"
#include "STNRProjectController.h"
#include "STNRViewController.h"
#include "STimelineHostOwner.h"

SJuceTimelineViewElementsTitle::SJuceTimelineViewElementsTitle(STimelineHostOwner* owner) : m_pOwner(owner)
{
    SLogFile::Get()->Log("Timeline view elements title window create");
    m_View.SetView(this);
    setWantsKeyboardFocus(true);
    addKeyListener(this);
}

SJuceTimelineViewElementsTitle::~SJuceTimelineViewElementsTitle()
{
    stopTimer();
    removeKeyListener(this);
    m_View.SetView(nullptr);
}

void SJuceTimelineViewElementsTitle::SetController(STNRProjectController* controller)
{
    m_pController = controller;
    m_pViewController = controller != nullptr ? &controller->GetViewController() : nullptr;
    m_View.SetController(controller);
}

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

void SJuceTimelineViewElementsTitle::paint(juce::Graphics& g)
{
    SDraw d(g);
    m_View.Draw(d, SDraw::SRectFromJuce(g.getClipBounds()));
}

void SJuceTimelineViewElementsTitle::mouseMove(const juce::MouseEvent& e)
{
    const SPoint p(e.x, e.y);
    m_View.AdjustCursor(p);
    m_View.OnMouseMove(p, ConvertKeyFlags(e.mods));
}

void SJuceTimelineViewElementsTitle::mouseDrag(const juce::MouseEvent& e)
{
    mouseMove(e);
    if (!m_bAutoRepeatStarted && m_View.ShouldScroll()) {
        beginDragAutoRepeat(SJuceTimelineViewElements::kAutoRepeatMs);
        m_bAutoRepeatStarted = true;
    }
    // Along the time axis only; the elements pane follows.
    juce::Viewport* viewport = GetViewport();
    if (viewport == nullptr)
        return;
    const int x = e.x - viewport->getViewPositionX();
    if (viewport->autoScroll(x, 0, SJuceTimelineViewElements::kAutoScrollBorder,
                             SJuceTimelineViewElements::kAutoScrollSpeed) &&
        m_pElementsHost != nullptr)
        m_pElementsHost->ScrollPanesTo(viewport->getViewPositionX(), m_pElementsHost->GetScrollPosition().y);
}

void SJuceTimelineViewElementsTitle::mouseDown(const juce::MouseEvent& e)
{
    m_bAutoRepeatStarted = false;
    m_PressPoint = SPoint(e.x, e.y);
    const SBitFlags flags = ConvertKeyFlags(e.mods);
    m_bContextPress = e.mods.isRightButtonDown() || (e.mods.isLeftButtonDown() && e.mods.isCtrlDown());
    if (m_bContextPress) {
        m_View.OnRButtonDown(m_PressPoint, flags);
        m_bMenuPending = true;
        startTimer(SJuceTimelineViewElements::kMenuDelayMs);
    } else if (e.mods.isLeftButtonDown()) {
        m_View.OnLButtonDown(m_PressPoint, flags);
    }
}

void SJuceTimelineViewElementsTitle::mouseUp(const juce::MouseEvent& e)
{
    // The release goes the way its press went, whatever Ctrl does meanwhile.
    const SPoint p(e.x, e.y);
    const SBitFlags flags = ConvertKeyFlags(e.mods);
    if (m_bContextPress)
        m_View.OnRButtonUp(p, flags);
    else if (e.mods.isLeftButtonDown())
        m_View.OnLButtonUp(p, flags);
    m_bContextPress = false;
}

void SJuceTimelineViewElementsTitle::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        m_View.OnLButtonDblClk(SPoint(e.x, e.y), ConvertKeyFlags(e.mods));
}

bool SJuceTimelineViewElementsTitle::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return m_pElementsHost != nullptr && m_pElementsHost->HandleKey(key);
}

void SJuceTimelineViewElementsTitle::timerCallback()
{
    stopTimer();
    if (!m_bMenuPending)
        return;
    m_bMenuPending = false;
    if (m_pOwner == nullptr || m_View.GetItemKindAt(m_PressPoint) != kMarkerLaneKind)
        return;
    const bool noMarker = m_pViewController == nullptr || m_pViewController->IsNoMarkerSelected();
    m_pOwner->ShowTimelineMenu(noMarker ? kAddMarkerMenu : kMarkerMenu, m_PressPoint, *this);
}
